#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

class QWidget;

namespace tarvik {

// One entry of a file dialog's type list, such as {"Database files", "*.db"}.
struct FileType {
    QString name;
    QString pattern;
};

// Every message box, input dialog and file dialog of the program goes through this interface,
// so the screens never block a test on a modal window. Texts are always shown as plain text:
// card UIDs, port names and participant names come from outside and must never be read as markup.
class Prompts {
public:
    virtual ~Prompts() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for "yes".
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // An error box whose buttons, in order, are the ways on; gives the index of the one pressed.
    // Escape and closing the box press the last one.
    virtual int error_with_choices(QWidget* parent, const QString& title, const QString& text,
                                   const QStringList& buttons) = 0;
    // Nothing when the operator cancels.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                            const QString& label) = 0;
    virtual std::optional<int> ask_integer(QWidget* parent, const QString& title,
                                           const QString& label, int value, int minimum,
                                           int maximum) = 0;
    virtual std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                           const std::filesystem::path& folder,
                                                           const std::vector<FileType>& types) = 0;
    virtual std::optional<std::filesystem::path> save_file(QWidget* parent, const QString& title,
                                                           const std::filesystem::path& folder,
                                                           const QString& initial_name,
                                                           const QString& default_suffix,
                                                           const std::vector<FileType>& types) = 0;
};

// The real dialogs (QMessageBox, QInputDialog, QFileDialog).
class WidgetPrompts final : public Prompts {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    int error_with_choices(QWidget* parent, const QString& title, const QString& text,
                           const QStringList& buttons) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                    const QString& label) override;
    std::optional<int> ask_integer(QWidget* parent, const QString& title, const QString& label,
                                   int value, int minimum, int maximum) override;
    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const std::filesystem::path& folder,
                                                   const std::vector<FileType>& types) override;
    std::optional<std::filesystem::path> save_file(QWidget* parent, const QString& title,
                                                   const std::filesystem::path& folder,
                                                   const QString& initial_name,
                                                   const QString& default_suffix,
                                                   const std::vector<FileType>& types) override;
};

// The titles of the program's message boxes, by kind.
inline const QString kErrorTitle = QStringLiteral("Грешка");
inline const QString kWarningTitle = QStringLiteral("Предупреждение");
inline const QString kSuccessTitle = QStringLiteral("Успех");
inline const QString kInformationTitle = QStringLiteral("Информация");
inline const QString kConfirmTitle = QStringLiteral("Потвърждение");

// A failure the operator must see: the text goes to the console, then into an error box.
void report_failure(Prompts& prompts, QWidget* parent, const QString& text);

// The archive to restore the database from: the file dialog in `archives`, then the operator's
// confirmation of the overwrite. Nothing when either is declined.
std::optional<std::filesystem::path> choose_restore_source(Prompts& prompts, QWidget* parent,
                                                           const std::filesystem::path& archives);

// The box's text of a restore that replaced the database while the check of the result found
// damage: the earlier data are gone, and the operator must restore another archive.
QString restored_but_damaged_text(const std::filesystem::path& source, const QString& findings);

// "Database files (*.db);;All files (*.*)" for the file dialogs.
QString file_type_filter(const std::vector<FileType>& types);

} // namespace tarvik
