#include "app/start_refusal.h"

#include "base/console.h"
#include "gui/common/prompts.h"

#include <iostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvik {

void wait_for_enter() {
    Console::print(QStringLiteral("Натиснете Enter за изход..."));
    // Tests and CI have no terminal on standard input: nothing could ever press Enter there.
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stdin)) != 0;
#else
    const bool terminal = isatty(STDIN_FILENO) != 0;
#endif
    if (terminal) {
        std::string ignored;
        std::getline(std::cin, ignored);
    }
}

void refuse_start(Prompts& prompts, const QString& text) {
    Console::print(QStringLiteral("❌ %1").arg(text));
    try {
        prompts.error(nullptr, kErrorTitle, text);
    } catch (...) {
        wait_for_enter();
    }
}

} // namespace tarvik
