/*
 * A separate top-level window that shows a classification's text read-only in a monospace font.
 * Two buttons call back into the tab's classification TXT and PDF exports, and a third closes the
 * window. The tab is held through a QPointer, so once the tab is destroyed the export buttons do
 * nothing instead of calling into it. The window deletes itself when closed.
 */
#include "gui/classification/classification_preview.h"

#include "gui/classification/classification_tab.h"
#include "gui/common/guarded.h"
#include "gui/common/window_fit.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

// Qt::Window makes this its own window even though it has a parent, and the parent still owns it.
ClassificationPreview::ClassificationPreview(QWidget* parent, ClassificationTab& tab)
    : QWidget(parent, Qt::Window), tab_(&tab) {
    setObjectName(QStringLiteral("classification_preview"));
    // Each preview is freed on close, so callers create a new one every time and keep no pointer
    // to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Детайли за класирането"));
    fit_window_to_screen(this, {900, 600});

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* label = new QLabel(QStringLiteral("Експорт на класирането:"), this);
    QFont bold(QStringLiteral("Arial"), 10);
    bold.setBold(true);
    label->setFont(bold);
    top->addWidget(label);
    // Each button gets a fixed object name, its text as its accessible name, and its click wrapped
    // by guarded.
    const auto add_button = [&](QBoxLayout* row, const QString& text, const char* name,
                                auto action) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(text);
        connect(button, &QPushButton::clicked, this, guarded(action));
        row->addWidget(button);
    };
    add_button(top, QStringLiteral("📄 Експорт TXT"), "preview_txt_button", [this] {
        // The QPointer becomes null if the tab is destroyed while this window is still open.
        if (tab_) {
            tab_->export_classification_txt();
        }
    });
    add_button(top, QStringLiteral("📑 Експорт PDF"), "preview_pdf_button", [this] {
        if (tab_) {
            tab_->export_classification_pdf();
        }
    });
    top->addStretch(1);
    layout->addLayout(top);

    text_area = new QPlainTextEdit(this);
    text_area->setObjectName(QStringLiteral("preview_text"));
    text_area->setAccessibleName(QStringLiteral("Детайли за класирането"));
    QFont fixed(QStringLiteral("Courier"), 10);
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    text_area->setFont(fixed);
    // Long lines wrap at the window's width instead of needing horizontal scrolling.
    text_area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_area->setReadOnly(true);
    layout->addWidget(text_area, 1);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    add_button(bottom, QStringLiteral("❌ Затвори"), "preview_close_button", [this] { close(); });
    layout->addLayout(bottom);
}

// Replaces the whole content of the read-only text area.
void ClassificationPreview::set_text(const QString& text) {
    text_area->setPlainText(text);
}

} // namespace tarvik
