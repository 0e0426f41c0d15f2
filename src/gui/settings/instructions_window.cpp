/*
 * Shows the built-in operating manual, read-only, in a monospaced, word-wrapped text area with a
 * close button, inside a top-level window that deletes itself once closed. manual_text reads the
 * manual from the Qt resource system, and the constructor loads it before making the text
 * read-only.
 */
#include "gui/settings/instructions_window.h"

#include "gui/common/window_fit.h"

#include <QFile>
#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

InstructionsWindow::InstructionsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("instructions_window"));
    // Together with the close button's close(), this frees each window as soon as it is closed,
    // rather than keeping it hidden.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("📖 Инструкция за работа - Tarvik"));
    fit_window_to_screen(this, {900, 800});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);

    text_area = new QPlainTextEdit(this);
    text_area->setObjectName(QStringLiteral("instructions_text"));
    text_area->setAccessibleName(QStringLiteral("Инструкция за работа"));
    // Courier New where it exists; elsewhere the style hint brings a monospaced face, which the
    // boxes of the manual need.
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    text_area->setFont(font);
    // Wrapping at word boundaries keeps the manual's long lines readable at any window width.
    text_area->setWordWrapMode(QTextOption::WordWrap);
    text_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_area->setPlainText(manual_text());
    text_area->setReadOnly(true);
    layout->addWidget(text_area, 1);

    auto* close_button = new QPushButton(QStringLiteral("❌ Затвори"), this);
    close_button->setObjectName(QStringLiteral("close_button"));
    close_button->setAccessibleName(close_button->text());
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close_button, 0, Qt::AlignCenter);
}

// A resource that cannot be opened gives an empty string, so the window then opens empty instead
// of failing; the bytes are decoded as UTF-8.
QString InstructionsWindow::manual_text() {
    QFile file(QStringLiteral(":/manual/instructions.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace tarvik
