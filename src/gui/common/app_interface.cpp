/*
 * Builds the shared state the screens reach and keeps the table views that follow the table-size
 * preference. Views are held through QPointer, so a destroyed view drops out of offered_tables()
 * and resize_offered_tables() without ever being erased from the list.
 */
#include "gui/common/app_interface.h"

#include "gui/common/table_view.h"

namespace tarvik {

AppInterface::AppInterface(QMainWindow* root_window, const Config& config_, Prompts& prompts_,
                           DatabaseManager& db_, DeferredCalls& deferred_, const Clock& clock)
    : root(root_window), config(config_), prompts(prompts_), db(db_), deferred(deferred_),
      time_utils(Config::DEFAULT_TIMEZONE_OFFSET, clock), clock_(clock) {
    // Anchors time_utils to the clock's time at construction.
    time_utils.set_reference_date(clock.now());
}

AppInterface::~AppInterface() = default;

void AppInterface::offer_sized_table(TableView* view) {
    // A null view is ignored and never stored.
    if (view != nullptr) {
        sized_tables_.emplace_back(view);
    }
}

void AppInterface::resize_offered_tables(int rows) {
    for (TableView* view : offered_tables()) {
        view->set_visible_rows(rows);
    }
}

std::vector<TableView*> AppInterface::offered_tables() const {
    std::vector<TableView*> live;
    for (const QPointer<TableView>& view : sized_tables_) {
        if (!view.isNull()) {
            live.push_back(view.data());
        }
    }
    return live;
}

} // namespace tarvik
