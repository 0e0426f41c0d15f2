#pragma once

#include <QString>

namespace tarvik {

class Prompts;

// Waits for Enter on a console where a box could not be shown, so the operator can read why the
// start ended; returns at once where standard input is no terminal (tests, CI).
void wait_for_enter();

// A start that cannot go on, said on the console and in a box of its own; the start then ends
// with 1.
void refuse_start(Prompts& prompts, const QString& text);

} // namespace tarvik
