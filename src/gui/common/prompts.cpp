#include "gui/common/prompts.h"

#include "base/console.h"
#include "config.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace tarvik {

namespace {

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void report_failure(Prompts& prompts, QWidget* parent, const QString& text) {
    Console::print(text);
    prompts.error(parent, kErrorTitle, text);
}

std::optional<std::filesystem::path> choose_restore_source(Prompts& prompts, QWidget* parent,
                                                           const std::filesystem::path& archives) {
    const auto source =
        prompts.open_file(parent, QStringLiteral("Изберете резервно копие"), archives,
                          {{QStringLiteral("Database files"), QStringLiteral("*.db")},
                           {QStringLiteral("All files"), QStringLiteral("*.*")}});
    if (!source || !prompts.ask_yes_no(parent, kConfirmTitle,
                                       QStringLiteral("Сигурни ли сте, че искате да възстановите "
                                                      "базата данни?\nТова ще презапише текущите "
                                                      "данни!"))) {
        return std::nullopt;
    }
    return source;
}

QString restored_but_damaged_text(const std::filesystem::path& source, const QString& findings) {
    return QStringLiteral("Базата данни е заменена от %1, но проверката на резултата откри "
                          "повреда: %2\n\nВъзстановете друго резервно копие, преди да "
                          "продължите работа.")
        .arg(QDir::toNativeSeparators(path_to_qstring(source)), findings);
}

QString file_type_filter(const std::vector<FileType>& types) {
    QStringList parts;
    for (const FileType& type : types) {
        parts.append(QStringLiteral("%1 (%2)").arg(type.name, type.pattern));
    }
    return parts.join(QStringLiteral(";;"));
}

void WidgetPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Information, title, text);
}

void WidgetPrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Warning, title, text);
}

void WidgetPrompts::error(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Critical, title, text);
}

bool WidgetPrompts::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

int WidgetPrompts::error_with_choices(QWidget* parent, const QString& title, const QString& text,
                                      const QStringList& buttons) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> added;
    for (const QString& label : buttons) {
        added.push_back(box.addButton(label, QMessageBox::AcceptRole));
    }
    if (added.empty()) {
        return -1;
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(added.front()));
    box.setEscapeButton(added.back());
    box.exec();
    const auto pressed = std::find(added.begin(), added.end(), box.clickedButton());
    return pressed == added.end() ? static_cast<int>(added.size()) - 1
                                  : static_cast<int>(pressed - added.begin());
}

std::optional<QString> WidgetPrompts::ask_text(QWidget* parent, const QString& title,
                                               const QString& label) {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return text;
}

std::optional<int> WidgetPrompts::ask_integer(QWidget* parent, const QString& title,
                                              const QString& label, int value, int minimum,
                                              int maximum) {
    bool accepted = false;
    const int number =
        QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::filesystem::path> WidgetPrompts::open_file(QWidget* parent, const QString& title,
                                                              const std::filesystem::path& folder,
                                                              const std::vector<FileType>& types) {
    const QString chosen = QFileDialog::getOpenFileName(parent, title, path_to_qstring(folder),
                                                        file_type_filter(types));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return qstring_to_path(chosen);
}

std::optional<std::filesystem::path> WidgetPrompts::save_file(QWidget* parent, const QString& title,
                                                              const std::filesystem::path& folder,
                                                              const QString& initial_name,
                                                              const QString& default_suffix,
                                                              const std::vector<FileType>& types) {
    QFileDialog dialog(parent, title, path_to_qstring(folder), file_type_filter(types));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = default_suffix;
    if (suffix.startsWith(QLatin1Char('.'))) {
        suffix.remove(0, 1);
    }
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(initial_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return qstring_to_path(dialog.selectedFiles().constFirst());
}

} // namespace tarvik
