#pragma once

#include <QString>

class QWidget;

namespace tarvik {

class Prompts;

// The failures of a read that runs often (after every save, on every card) while the store is
// held or damaged: each failure prints its console line, and only the first of a run of failures
// (the first after a read that worked) shows the error box, so a held store does not flood the
// operator with boxes.
class RefreshFailures {
public:
    // Prints the text; shows it in an error box unless this run of failures has shown one, or
    // when `box_allowed` is false because the action has shown its own failure already.
    void failed(Prompts& prompts, QWidget* parent, const QString& text, bool box_allowed = true);
    // A read that worked ends the run: the next failure shows its box again.
    void succeeded() { box_shown_ = false; }

private:
    bool box_shown_ = false;
};

} // namespace tarvik
