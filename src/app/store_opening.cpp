#include "app/store_opening.h"

#include "app/folder_problem.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "database/store_error.h"
#include "gui/common/prompts.h"

#include <optional>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

const QString kRestoreChoice = QStringLiteral("Възстановяване от архив…");
const QString kRetryChoice = QStringLiteral("Опитай отново");
const QString kExitChoice = QStringLiteral("Изход");

// A hold of another program ends by itself or when that program is closed; an archive would
// replace sound data. True to try again.
bool retry_chosen(Prompts& prompts, const DatabaseError& problem) {
    const QString text =
        QStringLiteral("Базата данни е заета от друга програма. Затворете програмата, която я "
                       "използва, и опитайте отново.");
    Console::print(QStringLiteral("❌ %1 (%2)").arg(text, native_path(problem.file())));
    return prompts.error_with_choices(nullptr, kErrorTitle, text, {kRetryChoice, kExitChoice}) == 0;
}

// A file that reads but cannot take the program's tables (a full disk, a folder without the
// right to write): no archive mends that, the operator must. True to try again.
bool retry_after_fault_chosen(Prompts& prompts, const DatabaseError& problem) {
    Console::print(
        QStringLiteral("❌ Базата данни не може да бъде подготвена: %1").arg(problem.text()));
    const QString text =
        QStringLiteral("Базата данни не може да бъде подготвена: %1\n\nФайл: %2\n\n"
                       "Отстранете причината и опитайте отново.")
            .arg(problem.reason(), native_path(problem.file()));
    return prompts.error_with_choices(nullptr, kErrorTitle, text, {kRetryChoice, kExitChoice}) == 0;
}

// The one remedy the program has for a database it cannot read. True to go on with it.
bool restore_chosen(Prompts& prompts, const DatabaseError& problem) {
    Console::print(
        QStringLiteral("❌ Базата данни не може да бъде прочетена: %1").arg(problem.text()));
    const QString text = QStringLiteral("Базата данни не може да бъде прочетена: %1\n\nФайл: %2\n\n"
                                        "Можете да я възстановите от архивно копие.")
                             .arg(problem.reason(), native_path(problem.file()));
    return prompts.error_with_choices(nullptr, kErrorTitle, text, {kRestoreChoice, kExitChoice}) ==
           0;
}

// The restore of the settings page with all its checks, from the archive the operator picks
// and confirms; the store may be unconnected (its file does not open), which the restore
// replaces by a checked copy. A refused one is said; the start then opens the database again
// either way.
void restore_at_start(const Config& config, Prompts& prompts, DatabaseManager& store) {
    const auto source = choose_restore_source(prompts, nullptr, config.ARCHIVES_DIR);
    if (!source) {
        return;
    }
    const RestoreResult result = store.restore_from(*source);
    if (!result.replaced_database()) {
        report_failure(prompts, nullptr,
                       QStringLiteral("Грешка при възстановяване: %1").arg(result.error));
        return;
    }
    if (!result) {
        // The earlier data are gone; the start opens what the archive brought, as it is.
        report_failure(prompts, nullptr, restored_but_damaged_text(*source, result.error));
        return;
    }
    Console::print(QStringLiteral("✅ Базата данни е възстановена от %1").arg(native_path(*source)));
}

} // namespace

std::unique_ptr<DatabaseManager> open_readable_store(const Config& config, Prompts& prompts) {
    for (;;) {
        auto store = std::make_unique<DatabaseManager>(config, DatabaseManager::Unopened{});
        const std::optional<OpenProblem> problem = store->open_checked();
        if (!problem) {
            return store;
        }
        if (is_busy_store_error(problem->error.reason())) {
            if (!retry_chosen(prompts, problem->error)) {
                return nullptr;
            }
            continue;
        }
        if (problem->stage == OpenProblem::Stage::Initialising) {
            if (!retry_after_fault_chosen(prompts, problem->error)) {
                return nullptr;
            }
            continue;
        }
        if (!restore_chosen(prompts, problem->error)) {
            return nullptr;
        }
        restore_at_start(config, prompts, *store);
    }
}

} // namespace tarvik
