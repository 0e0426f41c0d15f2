#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace tarvik {

// The operating manual in a window of its own: not modal, several may be open at once, each
// deleted when closed and with the main window. A plain window, not a dialog: it lives until the
// operator closes it, so Return and Escape do not close it.
class InstructionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit InstructionsWindow(QWidget* parent);

    // The manual as built into the program.
    static QString manual_text();

    QPlainTextEdit* text_area = nullptr;
};

} // namespace tarvik
