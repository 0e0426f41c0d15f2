#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace tarvik {

// The operating manual in a window of its own: not modal, several may be open at once, each
// deleted when closed and with the main window.
class InstructionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit InstructionsWindow(QWidget* parent);

    // The manual as built into the program.
    static QString manual_text();

    QPlainTextEdit* text_area = nullptr;
};

} // namespace tarvik
