#pragma once

#include "gui/common/prompts.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace tarvik::test {

// Prompts that never open a window: every call is recorded, and questions, inputs and file
// dialogs take the next scripted answer. The script is strict: a question, input or file dialog
// with no answer left fails the test (and is then answered "no" or cancelled), and so do
// answers still unused when the prompts go away. Message boxes are only recorded.
class ScriptedPrompts final : public Prompts {
public:
    ScriptedPrompts() = default;
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    enum class Kind {
        Information,
        Warning,
        Error,
        YesNo,
        Choice,
        Text,
        Integer,
        OpenFile,
        SaveFile
    };

    struct Call {
        Kind kind;
        QString title;
        QString text;
        // An integer input's starting value and bounds.
        int value = 0;
        int minimum = 0;
        int maximum = 0;
        // A file dialog's types, each as "name (pattern)"; an error box's choices.
        QStringList file_types = {};
    };

    struct Cancel {};
    using Answer = std::variant<Cancel, bool, int, QString, std::filesystem::path>;

    // Out of line: inlined, GCC's optimiser takes the variant's move for a read of an
    // uninitialised string (-Wmaybe-uninitialized in release builds).
    void answer(Answer next);
    // Scripted answers not yet taken.
    std::size_t unused_answers() const { return answers_.size(); }
    // The next message box throws instead of showing, like a box that cannot be displayed.
    void fail_boxes(bool fail = true) { fail_boxes_ = fail; }

    const std::vector<Call>& calls() const { return calls_; }
    // "Kind: title / text" of every call, for readable expectations.
    QStringList summary() const;
    void clear() { calls_.clear(); }
    bool has(Kind kind, const QString& title, const QString& text) const;

    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    // Answered by the text of the button to press.
    int error_with_choices(QWidget* parent, const QString& title, const QString& text,
                           const QStringList& buttons) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                    const QString& label) override;
    std::optional<int> ask_integer(QWidget* parent, const QString& title, const QString& label,
                                   int value, int minimum, int maximum) override;
    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const std::filesystem::path& folder,
                                                   const std::vector<FileType>& types) override;
    std::optional<std::filesystem::path> save_file(QWidget* parent, const QString& title,
                                                   const std::filesystem::path& folder,
                                                   const QString& initial_name,
                                                   const QString& default_suffix,
                                                   const std::vector<FileType>& types) override;

private:
    void record_box(Kind kind, const QString& title, const QString& text);
    Answer next_answer(const Call& call);
    template <typename T> std::optional<T> next_as();

    std::vector<Call> calls_;
    std::deque<Answer> answers_;
    bool fail_boxes_ = false;
};

const char* kind_name(ScriptedPrompts::Kind kind);

} // namespace tarvik::test
