#pragma once

#include "base/console.h"
#include "base/error_text.h"

#include <QString>
#include <exception>
#include <utility>

namespace tarvik {

// Wraps a widget callback or a deferred call: an error inside it is printed on the console and
// goes no further, so it never unwinds through the event loop.
template <typename Function> auto guarded(Function function) {
    return [function = std::move(function)]() mutable {
        try {
            function();
        } catch (const std::exception& error) {
            Console::print(error_text(error));
        } catch (...) {
            Console::print(QStringLiteral("неизвестна грешка"));
        }
    };
}

} // namespace tarvik
