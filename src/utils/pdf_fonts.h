#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace tarvik {

// A TrueType face that may carry Cyrillic letters: its regular file, the name it is known by in
// the reports and its bold file (empty when there is none to try).
struct FontCandidate {
    QString regular_file;
    QString face_name;
    QString bold_file;

    bool operator==(const FontCandidate&) const = default;
};

// The face the reports use: the face name ("DejaVu Sans", or "Helvetica" when no candidate
// served) and the font family to draw with. Bold text uses the bold weight only when the bold
// file was registered; otherwise it is drawn in the regular face.
struct FontChoice {
    QString face_name = QStringLiteral("Helvetica");
    QString family = QStringLiteral("Helvetica");
    bool has_bold = false;

    // The name of the face a text is drawn in: "<face>-Bold" for bold text with a bold face.
    QString face_for(bool bold) const;
};

// Where the candidate files are looked for. The program uses the system's own folders; tests
// point them at folders of their own.
struct FontSource {
    QString system; // "windows", "linux", ... (lower case)
    std::filesystem::path windows_folder = "C:/Windows/Fonts";
    std::filesystem::path linux_root = "/usr/share/fonts/truetype";

    // The running system with its standard folders.
    static FontSource current();
};

// The search for a Cyrillic face: candidates in their fixed order, each registered with the
// font database, with a console line per step.
class PdfFonts {
public:
    // Registers a font file; gives the family it provides, or nothing with the reason in error.
    using Registrar =
        std::function<std::optional<QString>(const std::filesystem::path& file, QString& error)>;
    using Exists = std::function<bool(const std::filesystem::path& file)>;

    static std::vector<FontCandidate> candidates_for(const FontSource& source,
                                                     const Exists& exists);
    static FontChoice choose(const FontSource& source, const Registrar& registrar,
                             const Exists& exists);
    // Registration with the application's font database (needs a QGuiApplication).
    static std::optional<QString> register_with_qt(const std::filesystem::path& file,
                                                   QString& error);
};

} // namespace tarvik
