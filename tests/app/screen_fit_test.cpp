// The screens of the running program at the window sizes it allows, on screens of the sizes it
// meets (the offscreen platform's screen comes from the configuration file that ctest names).

#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "classification/classification_data.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/common/column_fit.h"
#include "gui/common/registration_page.h"
#include "gui/common/table_model.h"
#include "gui/common/table_splitter.h"
#include "gui/common/table_view.h"
#include "prompts_script.h"
#include "sample_event.h"
#include "start_groups/start_group_participant.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace tarvik {
namespace {

using test::ScriptedPrompts;

// What the classification page's room gives the results and the team table, in the order the
// room goes to them.
enum class ResultsRoom {
    // The results scroll sideways beside the team table at its least.
    Scrolls,
    // The results fit beside the team table at its least, their texts giving way.
    Least,
    // The results' texts at their layout widths (or their cells), the team's names whole.
    Layout,
    // Besides, every whole cell of the results whole, statuses past their limit too.
    Whole,
};

// A window size on a screen; an empty size is the window maximised.
struct FitCase {
    QSize screen;
    QSize window;
    ResultsRoom room = ResultsRoom::Least;

    bool maximised() const { return window.isEmpty(); }
    QSize expected_window() const { return maximised() ? screen : window; }
};

void PrintTo(const FitCase& c, std::ostream* out) {
    if (c.maximised()) {
        *out << "maximised";
    } else {
        *out << c.window.width() << "x" << c.window.height();
    }
    *out << " on a " << c.screen.width() << "x" << c.screen.height() << " screen";
}

std::string case_name(const ::testing::TestParamInfo<FitCase>& info) {
    const FitCase& c = info.param;
    const QString screen = QStringLiteral("on%1x%2_").arg(c.screen.width()).arg(c.screen.height());
    if (c.maximised()) {
        return (screen + QStringLiteral("maximised")).toStdString();
    }
    return (screen + QStringLiteral("at%1x%2").arg(c.window.width()).arg(c.window.height()))
        .toStdString();
}

// Words repeated up to exactly `length` characters.
QString text_of_length(const QString& words, int length) {
    QString text;
    while (text.size() < length) {
        text += words;
    }
    text.truncate(length);
    return text;
}

const QString kLongSettlement = text_of_length(QStringLiteral("Горна Оряховица "), 300);
const QString kLongRoute =
    text_of_length(QStringLiteral("Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал "), 741);
const QString kLongName = QStringLiteral("Мария-Магдалена");
const QString kLongFamily = text_of_length(QStringLiteral("Константинова-"), 61 - 1 - 15);

void store_participant(DatabaseManager& db, int number, const QString& name, const QString& family,
                       const QString& settlement) {
    User user(QStringLiteral("F1%1").arg(number, 6, 10, QLatin1Char('0')), name);
    user.family = family;
    user.gender = number % 2 == 0 ? QStringLiteral("Мъж") : QStringLiteral("Жена");
    user.age_group = number % 12 + 1;
    user.settlement = settlement;
    user.start_number = 100 + number;
    ASSERT_TRUE(db.add_user(user).ok);
}

// The sample event of 300 participants with every status, and the long texts that used to push
// columns and controls out of sight: a 61-character name and a 300-character settlement in a
// group of their own, and a route of 741 characters.
void store_event(DatabaseManager& db) {
    ASSERT_TRUE(test::fill_sample_event(db, 300));
    store_participant(db, 1000, kLongName, kLongFamily, QStringLiteral("Ловеч"));
    store_participant(db, 1001, QStringLiteral("Петя"), QStringLiteral("Стоева"), kLongSettlement);
    ASSERT_TRUE(db.add_settlement(kLongSettlement).ok);
    ASSERT_TRUE(db.save_route_setting(1, QStringLiteral("Мъж"), 0, kLongRoute,
                                      QStringLiteral("13,1,2,3,4,5,14,6,7,8,9,10,15"), QString())
                    .ok);
    StartGroupEntries entries;
    for (const QString& card : {QStringLiteral("F1001000"), QStringLiteral("F1001001")}) {
        entries.push_back(StartGroupParticipant::from_user(db.get_user_by_card(card).value()));
    }
    ASSERT_TRUE(db.add_start_group(QStringLiteral("XI"), QStringLiteral("10:00:00"),
                                   QStringLiteral("09:00"), participants_to_json(entries))
                    .ok);
}

// Every page of the notebook, and each page of a notebook inside one, as the operator opens it.
void for_each_page(RFIDMainInterface& app, const std::function<void(QWidget* page)>& check) {
    for (int index = 0; index < app.notebook->count(); ++index) {
        app.notebook->setCurrentIndex(index);
        QWidget* page = app.notebook->widget(index);
        const QList<QTabWidget*> inner = page->findChildren<QTabWidget*>();
        if (inner.isEmpty()) {
            test::pump_events(std::chrono::milliseconds(50));
            check(page);
            continue;
        }
        for (int tab = 0; tab < inner.front()->count(); ++tab) {
            inner.front()->setCurrentIndex(tab);
            test::pump_events(std::chrono::milliseconds(50));
            check(page);
        }
        inner.front()->setCurrentIndex(0);
    }
}

template <typename Widget> QList<Widget*> shown(QWidget* page) {
    QList<Widget*> widgets;
    for (Widget* widget : page->findChildren<Widget*>()) {
        if (widget->isVisible()) {
            widgets.append(widget);
        }
    }
    return widgets;
}

std::string described(const QWidget* widget) {
    const QString name =
        widget->accessibleName().isEmpty() ? widget->objectName() : widget->accessibleName();
    return QStringLiteral("%1 '%2'")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name)
        .toStdString();
}

// Pixels between the widget's bottom and what its parent has below it: the next widget, or the
// end of the parent's layout.
int room_below(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    const QRect area =
        parent->layout() != nullptr ? parent->layout()->contentsRect() : parent->contentsRect();
    int next = area.bottom() + 1;
    for (const QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (sibling != widget && sibling->isVisible() && !sibling->isWindow() &&
            sibling->geometry().top() > widget->geometry().bottom()) {
            next = std::min(next, sibling->geometry().top());
        }
    }
    const int spacing = parent->layout() != nullptr ? std::max(parent->layout()->spacing(), 0) : 0;
    return next - widget->geometry().bottom() - 1 - (next <= area.bottom() ? spacing : 0);
}

// Pixels between the lowest of the parent's widgets and the end of its layout.
int room_at_foot(const QWidget* parent) {
    const QRect area =
        parent->layout() != nullptr ? parent->layout()->contentsRect() : parent->contentsRect();
    int lowest = area.top() - 1;
    for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow()) {
            lowest = std::max(lowest, child->geometry().bottom());
        }
    }
    return area.bottom() - lowest;
}

// The widget a page scrolls.
bool is_page_content(const QWidget* widget) {
    const QWidget* viewport = widget->parentWidget();
    const auto* scroll =
        viewport != nullptr ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return scroll != nullptr && scroll->widget() == widget;
}

const QString kCheckinsPanel = QStringLiteral("📋 Чеквания за избрана карта");
const QString kTeamTable = QStringLiteral("Отборна статистика");

// The widest status read whole where a view lacks the room; a longer one (a list of missing
// devices) may be cut there.
const QString kWidestWholeStatus = QStringLiteral("Извън контролно време (+00:00:00)");

QString header_of(const TableView* table, int column) {
    return table->model()->headerData(column, Qt::Horizontal).toString();
}

const ColumnSpec& column_of(const TableView* table, int column) {
    const auto* model = qobject_cast<const TableModel*>(table->model());
    return model->columns().at(static_cast<std::size_t>(column));
}

// Places, start numbers, times, counts, ids, dates, age/gender labels and statuses, as each
// table's model marks them: none of those cells may be cut.
bool is_whole_column(const TableView* table, int column) {
    return column_of(table, column).kind == ColumnKind::Whole;
}

// Whether the cell's text is wider than its column (the view elides it).
bool is_cut(const TableView* table, int row, int column) {
    return !table->cell_tool_tip(table->model()->index(row, column)).isEmpty();
}

int widest_cell(const TableView* table, int column) {
    int widest = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        widest = std::max(widest, table->fontMetrics().horizontalAdvance(
                                      table->model()->index(row, column).data().toString()));
    }
    return widest;
}

bool scrolls_sideways(const TableView* table) {
    return table->horizontalScrollBar()->maximum() > 0;
}

int columns_width(const TableView* table) {
    int width = 0;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        width += table->columnWidth(column);
    }
    return width;
}

// The header of the first whole column that the table cuts; empty for none.
std::string cut_whole_header(const TableView* table) {
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        if (is_whole_column(table, column) && !table->header_tool_tip(column).isEmpty()) {
            return header_of(table, column).toStdString();
        }
    }
    return {};
}

// The rule of every table: no number, time or status is cut, nor the header above it (the table
// scrolls sideways sooner instead) unless the table lets those headers elide first (the team
// table, whose names say which row it is); a cut text keeps about twelve characters (eight for a
// team) unless the table scrolls; width the table leaves empty is only left where no cell is cut;
// and a table that does not scroll shows every column.
void expect_table_follows_the_column_rule(const TableView* table) {
    const QAbstractItemModel* model = table->model();
    const int least_letters = table->accessibleName() == kTeamTable ? 7 : 10;
    const int least_text =
        table->fontMetrics().horizontalAdvance(QString(least_letters, QChar(0x043E)));
    const int status_limit = table->fontMetrics().horizontalAdvance(kWidestWholeStatus);
    bool any_cut = false;
    for (int column = 0; column < model->columnCount(); ++column) {
        const bool whole = is_whole_column(table, column);
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!is_cut(table, row, column)) {
                continue;
            }
            any_cut = true;
            const QString text = model->index(row, column).data().toString();
            if (whole && table->fontMetrics().horizontalAdvance(text) <= status_limit) {
                ADD_FAILURE() << described(table) << " cuts "
                              << header_of(table, column).toStdString() << " of row " << row << ": "
                              << text.toStdString();
            }
        }
        if (!whole && !scrolls_sideways(table) &&
            widest_cell(table, column) > table->columnWidth(column)) {
            EXPECT_GE(table->columnWidth(column), least_text)
                << described(table) << " " << header_of(table, column).toStdString();
        }
    }
    if (table->fit_order() != FitOrder::TextsBeforeHeaders) {
        EXPECT_EQ(cut_whole_header(table), "") << described(table);
    }
    if (any_cut) {
        EXPECT_GE(columns_width(table), table->viewport()->width())
            << described(table) << " leaves width empty beside a cut cell";
    }
    if (!scrolls_sideways(table)) {
        EXPECT_LE(columns_width(table), table->viewport()->width()) << described(table);
    }
}

// The program's start on a folder of its own, its boxes scripted.
struct ProgramOnAFolder {
    ProgramOnAFolder() : config(folder / "base") {
        options.platform.system = QStringLiteral("linux");
        options.platform.environment = [](const char*) { return std::optional<QString>(); };
        options.platform.home = folder / "home";
        options.platform.working_folder = folder / "work";
        options.prompts = &prompts;
        options.screens = default_screens();
        options.config = &config;
    }

    test::TempFolder folder;
    Config config;
    ScriptedPrompts prompts;
    StartupOptions options;
};

class ScreenFitTest : public ::testing::TestWithParam<FitCase>, protected ProgramOnAFolder {
protected:
    // Starts the program with the event stored and a classification run, sizes its window as
    // the case says and runs the check.
    void run_at_case_size(const std::function<void(RFIDMainInterface&, MainWindow&)>& check) {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        ASSERT_EQ(screen, GetParam().screen)
            << "run with QT_QPA_PLATFORM=offscreen:configfile= naming a screen of that size";
        bool ran = false;
        options.on_running = [&](RFIDMainInterface& app, MainWindow& window) {
            ran = true;
            store_event(app.db);
            app.refresh_all_data();
            app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
            app.notebook->currentWidget()->findChild<QPushButton*>("run_button")->click();
            if (GetParam().maximised()) {
                window.showMaximized();
            } else {
                window.resize(GetParam().window);
            }
            test::pump_events(std::chrono::milliseconds(100));
            EXPECT_EQ(window.size(), GetParam().expected_window());
            check(app, window);
            window.close();
        };
        EXPECT_EQ(run_application(options), 0);
        EXPECT_TRUE(ran);
    }
    void run_at_case_size(const std::function<void(RFIDMainInterface&)>& check) {
        run_at_case_size([&](RFIDMainInterface& app, MainWindow&) { check(app); });
    }
};

TEST_P(ScreenFitTest, FieldsDropDownsAndButtonsKeepTheirNaturalHeight) {
    run_at_case_size([](RFIDMainInterface& app) {
        // The registration form at its tallest: the custom-settlement row open.
        auto* settlement = app.registration_tab->findChild<QComboBox*>();
        for (QComboBox* combo : app.registration_tab->findChildren<QComboBox*>()) {
            if (combo->accessibleName() == QStringLiteral("Селище:")) {
                settlement = combo;
            }
        }
        const int other = settlement->findText(QStringLiteral("Друг"));
        settlement->setCurrentIndex(other);
        emit settlement->activated(other);

        for_each_page(app, [](QWidget* page) {
            QList<QWidget*> fields;
            for (QLineEdit* entry : shown<QLineEdit>(page)) {
                // The line inside an editable drop-down is the drop-down's.
                if (qobject_cast<QComboBox*>(entry->parentWidget()) == nullptr) {
                    fields.append(entry);
                }
            }
            for (QComboBox* combo : shown<QComboBox>(page)) {
                fields.append(combo);
            }
            for (QPushButton* button : shown<QPushButton>(page)) {
                fields.append(button);
            }
            ASSERT_FALSE(fields.isEmpty());
            for (const QWidget* field : fields) {
                EXPECT_EQ(field->height(), field->sizeHint().height()) << described(field);
            }
        });
    });
}

TEST_P(ScreenFitTest, TablesFillTheHeightTheirFramesAreGiven) {
    run_at_case_size([](RFIDMainInterface& app) {
        int tables = 0;
        for_each_page(app, [&](QWidget* page) {
            for (TableView* table : shown<TableView>(page)) {
                ++tables;
                const int rows_shown = table->viewport()->height() / table->row_height();
                EXPECT_GE(rows_shown, std::min(table->visible_rows(), 3)) << described(table);
                if (GetParam().window.height() >= 1000) {
                    EXPECT_GE(rows_shown, table->visible_rows()) << described(table);
                }
                if (table->accessibleName() == kCheckinsPanel) {
                    continue; // a panel of four rows under the form, which does not grow
                }
                // From the table up to the page's content, nothing leaves room for another row.
                for (const QWidget* level = table;; level = level->parentWidget()) {
                    const QWidget* parent = level->parentWidget();
                    EXPECT_LT(room_below(level), table->row_height()) << described(level);
                    EXPECT_LT(room_at_foot(parent), table->row_height()) << described(parent);
                    if (parent == page || is_page_content(parent)) {
                        break;
                    }
                }
            }
        });
        EXPECT_GE(tables, 8);
    });
}

TEST_P(ScreenFitTest, LongTextsLeaveButtonsInSightAndNoTableCutsANumberTimeOrStatus) {
    run_at_case_size([](RFIDMainInterface& app) {
        int tables = 0;
        for_each_page(app, [&](QWidget* page) {
            for (QScrollArea* scroll : shown<QScrollArea>(page)) {
                EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << described(scroll);
                const int width = scroll->viewport()->width();
                for (QPushButton* button : shown<QPushButton>(scroll->widget())) {
                    const QRect place(button->mapTo(scroll->viewport(), QPoint(0, 0)),
                                      button->size());
                    EXPECT_GE(place.left(), 0) << described(button);
                    EXPECT_LE(place.right(), width) << described(button);
                }
            }
            for (TableView* table : shown<TableView>(page)) {
                ++tables;
                expect_table_follows_the_column_rule(table);
            }
        });
        EXPECT_GE(tables, 8);
    });
}

// The first cell that a whole column of the table cuts, as "header: text"; empty for none.
std::string cut_whole_cell(const TableView* table) {
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        for (int row = 0; is_whole_column(table, column) && row < table->model()->rowCount();
             ++row) {
            if (is_cut(table, row, column)) {
                return (header_of(table, column) + QStringLiteral(": ") +
                        table->model()->index(row, column).data().toString())
                    .toStdString();
            }
        }
    }
    return {};
}

// The room of a vertical scroll bar the table does not show, which goes to its columns.
int room_of_a_hidden_scroll_bar(const TableView* table) {
    const QScrollBar* bar = table->verticalScrollBar();
    return bar->isVisible() ? 0 : bar->sizeHint().width();
}

int header_width(const TableView* table, int column) {
    return table->horizontalHeader()->fontMetrics().horizontalAdvance(header_of(table, column)) +
           kHeaderPadding;
}

// The team table at its least: its numbers and times whole and about eight characters of a
// team's name, no more (its headers are cut first); a pixel of rounding a column.
int team_least_width(const TableView* team) {
    int least = room_of_a_hidden_scroll_bar(team);
    const int eight_letters = team->fontMetrics().horizontalAdvance(QString(9, QChar(0x043E)));
    for (int column = 0; column < team->model()->columnCount(); ++column) {
        least += is_whole_column(team, column)
                     ? std::max(widest_cell(team, column) + kCellPadding, 30) + 1
                     : eight_letters + kCellPadding;
    }
    return least;
}

// The team table at its natural width: no column wider than its header, its cells or its given
// width (a name no wider than twice that); a pixel of rounding a column.
int team_natural_width(const TableView* team) {
    int natural = room_of_a_hidden_scroll_bar(team);
    for (int column = 0; column < team->model()->columnCount(); ++column) {
        const int given = column_of(team, column).width;
        const int header = header_width(team, column);
        const int cells = widest_cell(team, column) + kCellPadding;
        natural += std::max({header, given,
                             is_whole_column(team, column) ? cells : std::min(cells, 2 * given)}) +
                   1;
    }
    return natural;
}

// At its natural width the team table shows every header and number whole, and team names of
// twenty characters.
void expect_team_shown_whole(const TableView* team) {
    EXPECT_EQ(cut_whole_cell(team), "");
    for (int column = 0; column < team->model()->columnCount(); ++column) {
        EXPECT_EQ(team->header_tool_tip(column), QString())
            << header_of(team, column).toStdString();
        for (int row = 0; !is_whole_column(team, column) && row < team->model()->rowCount();
             ++row) {
            const QString name = team->model()->index(row, column).data().toString();
            EXPECT_TRUE(name.size() > 20 || !is_cut(team, row, column)) << name.toStdString();
        }
    }
}

// Team names of up to fourteen characters ("Велико Търново") whole.
void expect_team_names_whole(const TableView* team) {
    int names = 0;
    for (int row = 0; row < team->model()->rowCount(); ++row) {
        const QString name = team->model()->index(row, TeamNameColumn).data().toString();
        if (name.size() <= 14) {
            ++names;
            EXPECT_FALSE(is_cut(team, row, TeamNameColumn)) << name.toStdString();
        }
    }
    EXPECT_GT(names, 5);
}

// A status past its limit (the list of missing devices) elides in a column no wider than the
// limit: losing the limit would show it whole and cut the texts or push columns out of sight.
void expect_status_at_its_limit(const TableView* results) {
    const int limit = results->fontMetrics().horizontalAdvance(kWidestWholeStatus) + kCellPadding;
    EXPECT_LE(results->columnWidth(StatusColumn), limit + 1);
    int cut = 0;
    for (int row = 0; row < results->model()->rowCount(); ++row) {
        cut += is_cut(results, row, StatusColumn) ? 1 : 0;
    }
    EXPECT_GT(cut, 0) << "the sample event has a status past the limit";
}

// The results' texts at least at their layout widths, or their widest cell where that is
// narrower: names 250, settlements and devices 180, the time pairs 170.
void expect_texts_at_their_layout_widths(const TableView* results) {
    for (int column = 0; column < results->model()->columnCount(); ++column) {
        if (is_whole_column(results, column)) {
            continue;
        }
        const int layout = column_of(results, column).width;
        EXPECT_GE(results->columnWidth(column),
                  std::min(layout, widest_cell(results, column) + kCellPadding))
            << header_of(results, column).toStdString();
    }
    for (const int pair : {RelativeColumn, RealColumn}) {
        for (int row = 0; row < results->model()->rowCount(); ++row) {
            ASSERT_FALSE(is_cut(results, row, pair)) << header_of(results, pair).toStdString();
        }
    }
}

// The header of the first whole column that reaches past the view's right edge while the view
// shows its left end; empty for none.
std::string whole_column_out_of_sight(const TableView* table) {
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const int right = table->columnViewportPosition(column) + table->columnWidth(column);
        if (is_whole_column(table, column) && right > table->viewport()->width()) {
            return header_of(table, column).toStdString();
        }
    }
    return {};
}

TEST_P(ScreenFitTest, TheResultsTableHasTheRoomFirst) {
    run_at_case_size([](RFIDMainInterface& app) {
        app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
        test::pump_events(std::chrono::milliseconds(50));
        QWidget* page = app.notebook->currentWidget();
        const auto* results = page->findChild<TableView*>(QStringLiteral("class_tree"));
        const auto* team = page->findChild<TableView*>(QStringLiteral("team_stats_tree"));
        ASSERT_GT(results->model()->rowCount(), 300);
        ASSERT_GT(team->model()->rowCount(), 5);
        EXPECT_FALSE(scrolls_sideways(team));
        const ResultsRoom room = GetParam().room;
        EXPECT_EQ(scrolls_sideways(results), room == ResultsRoom::Scrolls);
        if (room == ResultsRoom::Scrolls || room == ResultsRoom::Least) {
            // What the operator reads first (a status up to its limit) is whole, and the results'
            // texts widen before the team table has more than its least.
            expect_status_at_its_limit(results);
            EXPECT_LE(columns_width(team), team_least_width(team));
            // The team's headers give way there: a cut one shows whole under the pointer.
            for (int column = 0; column < team->model()->columnCount(); ++column) {
                const QString tip = team->header_tool_tip(column);
                EXPECT_TRUE(tip.isEmpty() || tip == header_of(team, column)) << tip.toStdString();
            }
            if (GetParam().maximised()) {
                // Maximised, only texts lie beyond the right edge: every place, number, time and
                // status is in sight before the operator scrolls.
                EXPECT_EQ(whole_column_out_of_sight(results), "");
            }
            return;
        }
        expect_texts_at_their_layout_widths(results);
        expect_team_names_whole(team);
        EXPECT_LE(columns_width(team), team_natural_width(team));
        if (room == ResultsRoom::Layout) {
            return;
        }
        EXPECT_EQ(cut_whole_cell(results), "");
        EXPECT_GE(columns_width(results), results->viewport()->width());
        expect_team_shown_whole(team);
    });
}

// Drags the divider of the splitter by `pixels`, as the operator's mouse does.
void drag_divider(QSplitter* splitter, int pixels) {
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(pixels, 0);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

double first_share(const QSplitter* splitter) {
    const QList<int> sizes = splitter->sizes();
    return static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]);
}

TEST_P(ScreenFitTest, TheDividerKeepsItsShareThroughARunARefreshAndAResize) {
    run_at_case_size([this](RFIDMainInterface& app, MainWindow& window) {
        app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
        test::pump_events(std::chrono::milliseconds(50));
        QWidget* page = app.notebook->currentWidget();
        auto* splitter = page->findChild<TableSplitter*>();
        ASSERT_NE(splitter, nullptr);
        const int before = splitter->sizes()[0];
        // The wider part gives the pixels: it has them above its least.
        const int drag = before > splitter->sizes()[1] ? -120 : 120;
        drag_divider(splitter, drag);
        ASSERT_NEAR(splitter->sizes()[0], before + drag, 1);
        const double share = first_share(splitter);
        // One pixel of rounding either way.
        const double pixel = 1.0 / splitter->width();

        page->findChild<QPushButton*>(QStringLiteral("run_button"))->click();
        test::pump_events(std::chrono::milliseconds(50));
        EXPECT_NEAR(first_share(splitter), share, pixel) << "after a run";
        page->findChild<QPushButton*>(QStringLiteral("refresh_button"))->click();
        test::pump_events(std::chrono::milliseconds(50));
        EXPECT_NEAR(first_share(splitter), share, pixel) << "after a refresh";

        const QSize other =
            GetParam().maximised() ? window.minimumSize() : window.size() + QSize(60, 40);
        window.showNormal();
        window.resize(other);
        test::pump_events(std::chrono::milliseconds(100));
        ASSERT_EQ(window.size(), other);
        EXPECT_NEAR(first_share(splitter), share, 1.0 / splitter->width()) << "after a resize";
        // Another page and back again.
        app.notebook->setCurrentIndex(AppInterface::StartPageIndex);
        test::pump_events(std::chrono::milliseconds(50));
        app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
        test::pump_events(std::chrono::milliseconds(50));
        EXPECT_NEAR(first_share(splitter), share, 1.0 / splitter->width()) << "after a page change";
    });
}

// The widths of the classification page's two tables.
struct PageColumns {
    std::vector<int> results;
    std::vector<int> team;
    bool operator==(const PageColumns&) const = default;
};

std::vector<int> column_widths(const TableView* table) {
    std::vector<int> widths;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        widths.push_back(table->columnWidth(column));
    }
    return widths;
}

PageColumns page_columns(const QWidget* page) {
    return {column_widths(page->findChild<TableView*>(QStringLiteral("class_tree"))),
            column_widths(page->findChild<TableView*>(QStringLiteral("team_stats_tree")))};
}

void PrintTo(const PageColumns& columns, std::ostream* out) {
    *out << "results " << ::testing::PrintToString(columns.results) << ", team "
         << ::testing::PrintToString(columns.team);
}

// Whether no column of `wider` is narrower than in `narrower`.
bool never_narrower(const PageColumns& narrower, const PageColumns& wider) {
    const auto each_wider = [](const std::vector<int>& before, const std::vector<int>& after) {
        return std::equal(before.begin(), before.end(), after.begin(),
                          [](int a, int b) { return a <= b; });
    };
    return each_wider(narrower.results, wider.results) && each_wider(narrower.team, wider.team);
}

// The window widened a step at a time from the smallest the program allows to the whole width of
// the screen, then narrowed again.
class WindowWidthTest : public ScreenFitTest {};

TEST_P(WindowWidthTest, AWiderWindowNeverNarrowsAColumnAndAWidthGivesTheSameColumnsEveryWay) {
    run_at_case_size([](RFIDMainInterface& app, MainWindow& window) {
        app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
        test::pump_events(std::chrono::milliseconds(50));
        const QWidget* page = app.notebook->currentWidget();
        const PageColumns maximised = page_columns(page);
        window.showNormal();
        ASSERT_TRUE(test::wait_until([&] { return !window.isMaximized(); }));
        test::pump_events(std::chrono::milliseconds(100));
        const auto at_size = [&](QSize size) {
            window.resize(size);
            EXPECT_TRUE(test::wait_until([&] { return window.size() == size; }));
            test::pump_events(std::chrono::milliseconds(30));
            return page_columns(page);
        };
        EXPECT_EQ(at_size(GetParam().screen), maximised) << "the screen's size, not maximised";
        const auto at_width = [&](int width) {
            return at_size(QSize(width, window.minimumHeight()));
        };
        std::vector<int> widths;
        for (int width = window.minimumWidth(); width < GetParam().screen.width(); width += 13) {
            widths.push_back(width);
        }
        widths.push_back(GetParam().screen.width());
        const auto* results = page->findChild<TableView*>(QStringLiteral("class_tree"));
        std::map<int, PageColumns> widening;
        PageColumns before = at_width(widths.front());
        for (const int width : widths) {
            const PageColumns columns = at_width(width);
            EXPECT_EQ(cut_whole_header(results), "") << "results at " << width;
            EXPECT_TRUE(never_narrower(before, columns))
                << "at " << width << ": " << ::testing::PrintToString(before) << " then "
                << ::testing::PrintToString(columns);
            widening[width] = columns;
            before = columns;
        }
        for (auto width = widths.rbegin(); width != widths.rend(); ++width) {
            EXPECT_EQ(at_width(*width), widening[*width]) << "narrowed to " << *width;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Widths, WindowWidthTest,
                         ::testing::Values(FitCase{QSize(1366, 768), QSize(), ResultsRoom::Least},
                                           FitCase{QSize(1920, 1080), QSize(), ResultsRoom::Layout},
                                           FitCase{QSize(2560, 1440), QSize(), ResultsRoom::Whole}),
                         case_name);

TEST_P(ScreenFitTest, TheGroupEditWindowFollowsTheColumnRule) {
    run_at_case_size([](RFIDMainInterface& app) {
        app.notebook->setCurrentIndex(AppInterface::StartPageIndex);
        test::pump_events(std::chrono::milliseconds(50));
        QWidget* page = app.notebook->currentWidget();
        page->findChild<TableView*>(QStringLiteral("start_tree"))->selectRow(0);
        page->findChild<QPushButton*>(QStringLiteral("edit_button"))->click();
        test::pump_events(std::chrono::milliseconds(100));
        QWidget* window = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() &&
                widget->objectName() == QStringLiteral("group_edit_window")) {
                window = widget;
            }
        }
        ASSERT_NE(window, nullptr);
        const auto* members = window->findChild<TableView*>(QStringLiteral("participants_tree"));
        ASSERT_EQ(members->model()->rowCount(), 30);
        expect_table_follows_the_column_rule(members);
        window->close();
    });
}

// A screen and the size the main window opens at on it.
struct OpeningCase {
    QSize screen;
    QSize window;
};

void PrintTo(const OpeningCase& c, std::ostream* out) {
    *out << "opening on a " << c.screen.width() << "x" << c.screen.height() << " screen";
}

class OpeningWindowTest : public ::testing::TestWithParam<OpeningCase>,
                          protected ProgramOnAFolder {};

TEST_P(OpeningWindowTest, OpensCentredInTheAvailableAreaWithTheButtonsUnderTheTablesInSight) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), GetParam().screen)
        << "run with QT_QPA_PLATFORM=offscreen:configfile= naming a screen of that size";
    bool ran = false;
    options.on_running = [&](RFIDMainInterface& app, MainWindow& window) {
        ran = true;
        test::pump_events(std::chrono::milliseconds(50));
        const QRect area = window.screen()->availableGeometry();
        const QRect outer = window.frameGeometry();
        EXPECT_EQ(window.size(), GetParam().window);
        const std::string where =
            ::testing::PrintToString(outer) + " in " + ::testing::PrintToString(area);
        EXPECT_TRUE(area.contains(outer)) << where;
        const QPoint off_centre = outer.center() - area.center();
        EXPECT_LE(std::abs(off_centre.x()), 1) << where;
        EXPECT_LE(std::abs(off_centre.y()), 1) << where;
        app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
        test::pump_events(std::chrono::milliseconds(50));
        const QList<QPushButton*> buttons = shown<QPushButton>(app.notebook->currentWidget());
        EXPECT_GE(buttons.size(), 4);
        for (const QPushButton* button : buttons) {
            const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(area.contains(place))
                << described(button) << " at " << ::testing::PrintToString(place);
        }
        window.close();
    };
    EXPECT_EQ(run_application(options), 0);
    EXPECT_TRUE(ran);
}

// 1000 x 600 where the minimum of the screen's scale allows it, else that minimum; on a wide
// screen too low for the minimum (scale 2.0 from its width), as high as the area less its frame
// (2 pixels on every side there).
INSTANTIATE_TEST_SUITE_P(Screens, OpeningWindowTest,
                         ::testing::Values(OpeningCase{QSize(1366, 768), QSize(1000, 600)},
                                           OpeningCase{QSize(1920, 1080), QSize(1350, 825)},
                                           OpeningCase{QSize(2560, 1440), QSize(1800, 1100)},
                                           OpeningCase{QSize(2560, 1080), QSize(1800, 1076)}),
                         [](const ::testing::TestParamInfo<OpeningCase>& info) {
                             const QSize screen = info.param.screen;
                             return QStringLiteral("on%1x%2_opening")
                                 .arg(screen.width())
                                 .arg(screen.height())
                                 .toStdString();
                         });

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScreenFitTest,
    ::testing::Values(FitCase{QSize(1366, 768), QSize(900, 550), ResultsRoom::Scrolls},
                      FitCase{QSize(1366, 768), QSize(1000, 600), ResultsRoom::Scrolls},
                      FitCase{QSize(1366, 768), QSize(), ResultsRoom::Least},
                      FitCase{QSize(1920, 1080), QSize(1600, 1000), ResultsRoom::Least},
                      FitCase{QSize(1920, 1080), QSize(), ResultsRoom::Layout},
                      FitCase{QSize(2560, 1440), QSize(), ResultsRoom::Whole}),
    case_name);

} // namespace
} // namespace tarvik
