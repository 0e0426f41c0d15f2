#pragma once

#include "base/clock.h"
#include "base/console.h"
#include "classification_fixture.h"
#include "gui/classification/classification_tab.h"
#include "gui/classification/results_table_model.h"
#include "gui/classification/team_table_model.h"
#include "gui/common/table_view.h"
#include "model_checks.h"
#include "screen_test_app.h"
#include "support/printers.h"
#include "support/widget_actions.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace tarvik::test {

using Kind = ScriptedPrompts::Kind;

// The classification screen over a temporary store holding the fixture event, its clock at
// 14.03.2026 10:15:00 local time.
class ClassificationScreenTest : public ::testing::Test {
protected:
    ClassificationScreenTest()
        : clock(QDateTime(QDate(2026, 3, 14), QTime(10, 15))),
          app(std::make_unique<ScreenTestApp>(clock)) {
        ClassificationFixture::event().store_in(app->db);
        build_tab();
    }

    void build_tab() {
        tab = new ClassificationTab(app->notebook, *app);
        app->put_page(AppInterface::ClassificationPageIndex, tab);
        models.check(tab->results_model, "results_model");
        models.check(tab->team_model, "team_model");
    }

    ScriptedPrompts& prompts() { return app->scripted(); }

    void click(const char* name) { test::click(tab, name); }

    // Runs the classification with the given mode and takes its summary box.
    void run(const QString& mode = QStringLiteral("Общо класиране")) {
        choose(tab->classification_by, mode);
        prompts().clear();
        click("run_button");
    }

    // The results table as the view shows it: per line its kind (P, H or T from its identity and
    // look), then its ten cells joined by "¦", as the fixture writes them.
    QStringList results_cells() const {
        QStringList lines;
        const QAbstractItemModel* model = tab->class_tree->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString kind = model->index(row, 0).data(IdentityRole).isValid() ? "P"
                                 : model->index(row, 0).data(BoldRole).toBool()    ? "H"
                                                                                   : "T";
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells << model->index(row, column).data().toString();
            }
            lines << kind + ": " + cells.join("¦");
        }
        return lines;
    }

    QStringList team_cells() const {
        QStringList lines;
        const QAbstractItemModel* model = tab->team_stats_tree->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells << model->index(row, column).data().toString();
            }
            lines << cells.join("¦");
        }
        return lines;
    }

    // Selects a line of the results table as a click would.
    void select_line(int row) {
        tab->class_tree->selectRow(row);
        ASSERT_EQ(tab->class_tree->selected_rows(), std::vector<int>{row});
    }

    // The row of a participant's line in the results table.
    int line_of(const QString& name) const {
        const auto& rows = tab->results_model->rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].kind == ResultLineKind::Participant && rows[i].cells[NameColumn] == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    ManualClock clock;
    ConsoleCapture console;
    std::unique_ptr<ScreenTestApp> app;
    ClassificationTab* tab = nullptr;
    ModelChecks models;
};

} // namespace tarvik::test
