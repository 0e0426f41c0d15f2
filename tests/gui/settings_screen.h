#pragma once

#include "gui/common/table_view.h"
#include "gui/settings/control_times_page.h"
#include "gui/settings/routes_page.h"
#include "gui/settings/settings_tab.h"
#include "gui/settings/settlements_page.h"
#include "gui/settings/system_page.h"
#include "model_checks.h"
#include "screen_test_app.h"
#include "support/printers.h"
#include "support/widget_actions.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace tarvik::test {

using Kind = ScriptedPrompts::Kind;

// The settings screen over a temporary store with scripted prompts, put in place as the
// notebook's settings page.
class SettingsScreenTest : public ::testing::Test {
public:
    SettingsScreenTest() : app(std::make_unique<ScreenTestApp>()) {
        tab = new SettingsTab(app->notebook, *app);
        app->put_page(AppInterface::SettingsPageIndex, tab);
        for (TableView* view : {tab->routes->route_view_tree, tab->control_times->control_time_tree,
                                tab->settlements->settlement_tree}) {
            models.check(view->model(), view->objectName() + " model");
        }
    }

    ScriptedPrompts& prompts() { return app->scripted(); }

    void click(const char* name) { test::click(tab, name); }

    static QString cell(const TableView* view, int row, int column) {
        return view->model()->index(row, column).data().toString();
    }

    static QStringList row_cells(const TableView* view, int row) {
        QStringList cells;
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            cells << cell(view, row, column);
        }
        return cells;
    }

    // The first row whose cells at the columns hold the texts, or -1.
    static int find_row(const TableView* view, const std::vector<std::pair<int, QString>>& match) {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            bool all = true;
            for (const auto& [column, text] : match) {
                all = all && cell(view, row, column) == text;
            }
            if (all) {
                return row;
            }
        }
        return -1;
    }

    static void select(TableView* view, int row) {
        ASSERT_GE(row, 0);
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
    }

    std::unique_ptr<ScreenTestApp> app;
    SettingsTab* tab = nullptr;
    ModelChecks models;
};

} // namespace tarvik::test
