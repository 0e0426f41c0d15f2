#pragma once

#include <QString>
#include <exception>

namespace tarvik {

class Prompts;
struct PlatformInfo;

// The global hook: appends the error's block to error.log in the per-user folder and tells the
// operator. Uses the platform and prompts given to setup_exception_handling.
void show_exception(const QString& kind, const QString& error, const QString& trace);
void setup_exception_handling(const PlatformInfo& platform, Prompts& prompts);
// Forgets the prompts given to setup_exception_handling before they go: a later error reaches
// the console only.
void release_hook_prompts();

// "std::runtime_error" for an exception object.
QString error_kind(const std::exception& error);

} // namespace tarvik
