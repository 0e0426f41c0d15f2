#include "utils/pdf_fonts.h"

#include "base/console.h"
#include "base/file_error.h"
#include "config.h"

#include <QFile>
#include <QFontDatabase>
#include <QSysInfo>
#include <array>
#include <cerrno>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

struct CandidateRule {
    const char* file; // in the Windows folder, or under the Linux root
    const char* face;
    const char* bold_from; // Windows: the bold file; Linux: the part of the file name replaced
    const char* bold_to;   // Linux only: its replacement
    // Linux only: the names the family itself gives its bold file in the same folder, tried
    // when the derived name does not exist (the derived names of DejaVu and Arial are no
    // family's).
    std::array<const char*, 2> own_bold{};
};

const CandidateRule kWindows[] = {
    {"arial.ttf", "Arial", "arialbd.ttf", nullptr},
    {"times.ttf", "Times New Roman", "timesbd.ttf", nullptr},
    {"tahoma.ttf", "Tahoma", "tahomabd.ttf", nullptr},
    {"verdana.ttf", "Verdana", "verdanab.ttf", nullptr},
    {"cour.ttf", "Courier New", "courbd.ttf", nullptr},
};

const CandidateRule kLinux[] = {
    {"msttcorefonts/Arial.ttf", "Arial", ".ttf", "bd.ttf", {"Arial_Bold.ttf", "arialbd.ttf"}},
    {"liberation/LiberationSans-Regular.ttf", "Liberation Sans", "Regular", "Bold"},
    {"dejavu/DejaVuSans.ttf", "DejaVu Sans", ".ttf", "Bold.ttf", {"DejaVuSans-Bold.ttf"}},
    {"ubuntu/Ubuntu-R.ttf", "Ubuntu", "-R.ttf", "-B.ttf"},
};

// With forward slashes on every system, as the candidate table writes them.
QString text_of(const fs::path& file) {
    return QString::fromStdU16String(file.generic_u16string());
}

fs::path derived_bold_file(const fs::path& regular, const CandidateRule& rule) {
    QString name = text_of(regular.filename());
    name.replace(QString::fromUtf8(rule.bold_from), QString::fromUtf8(rule.bold_to));
    return regular.parent_path() / qstring_to_path(name);
}

// The first bold file of the candidate that exists: at the derived name, else at one of the
// family's own; nothing when there is none.
std::optional<fs::path> linux_bold_file(const fs::path& regular, const CandidateRule& rule,
                                        const PdfFonts::Exists& exists) {
    std::vector<fs::path> names = {derived_bold_file(regular, rule)};
    for (const char* own : rule.own_bold) {
        if (own != nullptr) {
            names.push_back(regular.parent_path() / own);
        }
    }
    for (const fs::path& name : names) {
        if (exists(name)) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace

QString FontChoice::face_for(bool bold) const {
    return bold && has_bold ? face_name + QStringLiteral("-Bold") : face_name;
}

FontSource FontSource::current() {
    QString system = QSysInfo::kernelType().toLower();
    if (system == QStringLiteral("winnt")) {
        system = QStringLiteral("windows");
    }
    return FontSource{system};
}

std::vector<FontCandidate> PdfFonts::candidates_for(const FontSource& source,
                                                    const Exists& exists) {
    std::vector<FontCandidate> candidates;
    if (source.system == QStringLiteral("windows")) {
        for (const CandidateRule& rule : kWindows) {
            candidates.push_back({text_of(source.windows_folder / rule.file),
                                  QString::fromUtf8(rule.face),
                                  text_of(source.windows_folder / rule.bold_from)});
        }
    } else if (source.system == QStringLiteral("linux")) {
        for (const CandidateRule& rule : kLinux) {
            const fs::path regular = source.linux_root / rule.file;
            if (!exists(regular)) {
                continue;
            }
            const std::optional<fs::path> bold = linux_bold_file(regular, rule, exists);
            candidates.push_back({text_of(regular), QString::fromUtf8(rule.face),
                                  bold ? text_of(*bold) : QString()});
        }
    }
    return candidates;
}

FontChoice PdfFonts::choose(const FontSource& source, const Registrar& registrar,
                            const Exists& exists) {
    Console::print(QStringLiteral("📄 PDF: Регистриране на шрифтове за %1").arg(source.system));
    for (const FontCandidate& candidate : candidates_for(source, exists)) {
        const fs::path regular = qstring_to_path(candidate.regular_file);
        if (!exists(regular)) {
            continue;
        }
        QString error;
        auto report_failure = [&] {
            Console::print(
                QStringLiteral(
                    "⚠️ PDF: Грешка при регистриране на %1: %2")
                    .arg(candidate.face_name, error));
        };
        const std::optional<QString> family = registrar(regular, error);
        if (!family) {
            report_failure();
            continue;
        }
        Console::print(QStringLiteral("✅ PDF: Регистриран %1").arg(candidate.face_name));
        const fs::path bold = qstring_to_path(candidate.bold_file);
        const bool try_bold = !candidate.bold_file.isEmpty() && exists(bold);
        if (try_bold) {
            if (!registrar(bold, error)) {
                report_failure();
                continue;
            }
            Console::print(QStringLiteral("✅ PDF: Регистриран %1-Bold").arg(candidate.face_name));
        }
        return FontChoice{candidate.face_name, *family, try_bold};
    }
    Console::print(QStringLiteral("⚠️ PDF: Използва се Helvetica"));
    return FontChoice{};
}

std::optional<QString> PdfFonts::register_with_qt(const fs::path& file, QString& error) {
    // The file is read whole, so the face stays usable even if the file goes away later.
    QFile font_file(path_to_qstring(file));
    errno = 0;
    if (!font_file.open(QIODevice::ReadOnly)) {
        error = file_read_error_text(errno, font_file.errorString());
        return std::nullopt;
    }
    const int id = QFontDatabase::addApplicationFontFromData(font_file.readAll());
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        error = QStringLiteral("файлът не е използваем TrueType шрифт");
        return std::nullopt;
    }
    return families.first();
}

} // namespace tarvik
