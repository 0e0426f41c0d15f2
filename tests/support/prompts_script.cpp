/*
 * Implements prompts that never show a window. Every prompt method appends a Call to calls_. Those
 * that need an answer take the front of the answers_ queue through next_as, which yields a value
 * only when the answer holds the expected type. A missing answer adds a GoogleTest failure and is
 * treated as a cancel, and answers left over fail the test when the object is destroyed.
 */
#include "prompts_script.h"

#include "config.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tarvik::test {

namespace {

// The types keep their order, so an expectation must list them in the order the dialog was given.
QStringList type_texts(const std::vector<FileType>& types) {
    QStringList texts;
    for (const FileType& type : types) {
        texts << QStringLiteral("%1 (%2)").arg(type.name, type.pattern);
    }
    return texts;
}

} // namespace

// These names appear in failure messages and summaries; the fallback covers a value outside the
// enumerators.
const char* kind_name(ScriptedPrompts::Kind kind) {
    switch (kind) {
    case ScriptedPrompts::Kind::Information:
        return "information";
    case ScriptedPrompts::Kind::Warning:
        return "warning";
    case ScriptedPrompts::Kind::Error:
        return "error";
    case ScriptedPrompts::Kind::YesNo:
        return "yes/no";
    case ScriptedPrompts::Kind::Choice:
        return "choice";
    case ScriptedPrompts::Kind::Text:
        return "text";
    case ScriptedPrompts::Kind::Integer:
        return "integer";
    case ScriptedPrompts::Kind::OpenFile:
        return "open file";
    case ScriptedPrompts::Kind::SaveFile:
        return "save file";
    }
    return "?";
}

// Leftover answers mean the code under test asked fewer questions than the script expected; the
// recorded calls are listed to show which ones did come.
ScriptedPrompts::~ScriptedPrompts() {
    if (!answers_.empty()) {
        ADD_FAILURE() << answers_.size() << " scripted answer(s) unused; the calls were:\n"
                      << summary().join(QLatin1Char('\n')).toStdString();
    }
}

QStringList ScriptedPrompts::summary() const {
    QStringList lines;
    for (const Call& call : calls_) {
        lines.append(QStringLiteral("%1: %2 / %3")
                         .arg(QString::fromLatin1(kind_name(call.kind)), call.title, call.text));
    }
    return lines;
}

bool ScriptedPrompts::has(Kind kind, const QString& title, const QString& text) const {
    for (const Call& call : calls_) {
        if (call.kind == kind && call.title == title && call.text == text) {
            return true;
        }
    }
    return false;
}

void ScriptedPrompts::record_box(Kind kind, const QString& title, const QString& text) {
    if (fail_boxes_) {
        // The exception is thrown before recording, so a box that failed does not appear in
        // calls().
        throw std::runtime_error("the message box cannot be shown");
    }
    calls_.push_back({kind, title, text});
}

void ScriptedPrompts::answer(Answer next) {
    answers_.push_back(std::move(next));
}

ScriptedPrompts::Answer ScriptedPrompts::next_answer(const Call& call) {
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted " << kind_name(call.kind) << ": " << call.title.toStdString()
                      << " / " << call.text.toStdString();
        // Cancel matches no typed alternative, so next_as returns nullopt and each caller falls
        // back: no for a yes/no question, the last button for a choice, nothing for inputs and
        // file dialogs.
        return Cancel{};
    }
    Answer next = std::move(answers_.front());
    answers_.pop_front();
    return next;
}

template <typename T> std::optional<T> ScriptedPrompts::next_as() {
    // calls_.back() must be the call the caller has just recorded. An answer of the wrong type is
    // still consumed and reads as a cancel; for example, a scripted int given to ask_yes_no yields
    // false.
    Answer next = next_answer(calls_.back());
    if (auto* value = std::get_if<T>(&next)) {
        return *value;
    }
    return std::nullopt;
}

void ScriptedPrompts::information(QWidget*, const QString& title, const QString& text) {
    record_box(Kind::Information, title, text);
}

void ScriptedPrompts::warning(QWidget*, const QString& title, const QString& text) {
    record_box(Kind::Warning, title, text);
}

void ScriptedPrompts::error(QWidget*, const QString& title, const QString& text) {
    record_box(Kind::Error, title, text);
}

bool ScriptedPrompts::ask_yes_no(QWidget*, const QString& title, const QString& text) {
    record_box(Kind::YesNo, title, text);
    return next_as<bool>().value_or(false);
}

int ScriptedPrompts::error_with_choices(QWidget*, const QString& title, const QString& text,
                                        const QStringList& buttons) {
    if (fail_boxes_) {
        throw std::runtime_error("the message box cannot be shown");
    }
    calls_.push_back({Kind::Choice, title, text, 0, 0, 0, buttons});
    const std::optional<QString> pressed = next_as<QString>();
    // indexOf matches the button text exactly. For example, with buttons {Retry, Ignore, Close},
    // the answer "Ignore" returns 1 and a missing answer returns 2. With no buttons at all, the
    // fallback is -1.
    const int index = pressed ? static_cast<int>(buttons.indexOf(*pressed)) : -1;
    // A scripted text that matches no button fails the test, then falls back like a missing
    // answer.
    if (pressed && index < 0) {
        ADD_FAILURE() << "no button \"" << pressed->toStdString()
                      << "\" in: " << title.toStdString() << " / " << text.toStdString();
    }
    // Unanswered, the box is closed: the last button.
    return index < 0 ? static_cast<int>(buttons.size()) - 1 : index;
}

std::optional<QString> ScriptedPrompts::ask_text(QWidget*, const QString& title,
                                                 const QString& label) {
    // Text and number inputs and file dialogs are recorded even while fail_boxes_ is set; only
    // message and choice boxes throw.
    calls_.push_back({Kind::Text, title, label});
    return next_as<QString>();
}

std::optional<int> ScriptedPrompts::ask_integer(QWidget*, const QString& title,
                                                const QString& label, int value, int minimum,
                                                int maximum) {
    calls_.push_back({Kind::Integer, title, label, value, minimum, maximum});
    // For example, the answer 5 with bounds 1 to 3 returns nullopt, as if cancelled, and the
    // answer is still used up.
    const std::optional<int> number = next_as<int>();
    // The real dialog accepts only a number within its bounds.
    if (number && (*number < minimum || *number > maximum)) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::filesystem::path>
ScriptedPrompts::open_file(QWidget*, const QString& title, const std::filesystem::path& folder,
                           const std::vector<FileType>& types) {
    // The folder is recorded in the text field, so an expectation on an open dialog compares the
    // folder path there.
    calls_.push_back({Kind::OpenFile, title, path_to_qstring(folder), 0, 0, 0, type_texts(types)});
    return next_as<std::filesystem::path>();
}

std::optional<std::filesystem::path>
ScriptedPrompts::save_file(QWidget*, const QString& title, const std::filesystem::path& folder,
                           const QString& initial_name, const QString&,
                           const std::vector<FileType>& types) {
    calls_.push_back({Kind::SaveFile, title,
                      path_to_qstring(folder / qstring_to_path(initial_name)), 0, 0, 0,
                      type_texts(types)});
    return next_as<std::filesystem::path>();
}

} // namespace tarvik::test
