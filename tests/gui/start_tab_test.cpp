/*
 * Drives the start-groups screen as an operator would and checks what it shows and what it stores.
 * The fixture builds a StartTab on a ScreenTestApp with a fixed clock and scripted prompts. It
 * writes participants and groups straight into the SQLite store, then works the screen by
 * selecting table rows and clicking buttons found by their labels. Each test reads back the
 * prompts' summary, the start model's cells and the groups as stored. Faults are set up behind the
 * store to check that failed reads are reported and leave every group unwritten: renamed columns,
 * dropped tables, raising triggers, a database held elsewhere, random bytes. The PDF subclass runs
 * only where its PDF tools and fonts are installed.
 */
#include "base/clock.h"
#include "base/console.h"
#include "gui/common/app_interface.h"
#include "gui/common/table_view.h"
#include "gui/start/group_edit_window.h"
#include "gui/start/participant_picker.h"
#include "gui/start/start_group_table_model.h"
#include "gui/start/start_tab.h"
#include "model_checks.h"
#include "pdf_test_fonts.h"
#include "pdf_tools.h"
#include "screen_test_app.h"
#include "start_groups/start_group_participant.h"
#include "start_groups/stored_start_group.h"
#include "support/printers.h"
#include "support/store_faults.h"
#include "support/widget_actions.h"
#include "utils/file_utils.h"
#include "utils/pdf_utils.h"
#include "utils/test_files.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <SQLiteCpp/Database.h>
#include <chrono>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::ScriptedPrompts;
using Kind = ScriptedPrompts::Kind;
using Column = StartGroupTableModel::Column;
using test::BrokenStore;
using test::click_named;
using test::named;
using test::StoreFault;

// The start screen on a temporary store, with scripted prompts; its buttons, fields and tables
// are found by their texts and labels, as an operator or a screen reader finds them.
class StartTabTest : public ::testing::Test {
protected:
    // Members are built in declaration order: clock, app, tab, models, console. So the app gets a
    // built clock and the tab a built app. The body then puts the start model under model checks
    // and places the tab on the start page. It clears the console last, so console checks see only
    // what the test itself caused.
    StartTabTest() : app(clock), tab(new StartTab(app.notebook, app)) {
        models.check(tab->start_model, "start_model");
        app.put_page(AppInterface::StartPageIndex, tab);
        console.clear();
    }

    ScriptedPrompts& prompts() { return app.scripted(); }

    // Buttons are looked up inside the start tab unless a window is given, so a label the tab and
    // a window share, like "💾 Запази група", reaches the right one.
    void click(const QString& text, QWidget* within = nullptr) {
        click_named(within ? within : tab, text);
    }

    // Inserts the user row directly, with an empty surname and a fixed settlement. Each call gets
    // a registration time one second later than the last, so registration order is fixed within a
    // test. For example, the first call stores 08:00:00 and the second 08:00:01. The id is still
    // returned when the insert fails, after the failed expectation is recorded.
    std::int64_t register_participant(const QString& card, const QString& name,
                                      const QString& family, const QString& gender, int age_group,
                                      std::optional<std::int64_t> start_number = std::nullopt) {
        const QString date =
            QStringLiteral("2026-06-01 08:00:%1").arg(registered_++, 2, 10, QLatin1Char('0'));
        // The bound values follow the placeholders in order. A start number left as std::nullopt
        // is passed through unchanged, which is how D gets none.
        const QueryResult inserted = app.db.execute_safe_query(
            "INSERT INTO users (card_uid, name, surname, family, gender, age_group, settlement, "
            "start_number, registration_date) VALUES (?, ?, '', ?, ?, ?, 'Троян', ?, ?)",
            {card, name, family, gender, age_group, start_number, date});
        EXPECT_TRUE(inserted.ok) << inserted.error.toStdString();
        return inserted.last_insert_id;
    }
    // Groups made together list by id; a minute's end between two inserts would list the
    // later minute first, so the tests that read the order put all groups in one minute.
    void one_creation_minute() {
        // Every group gets the same timestamp, the fixture clock's minute. The refresh is needed
        // because the tab keeps showing what it read last.
        exec_directly("UPDATE start_groups SET created_at = '2026-12-15 10:30:00'");
        tab->refresh_start_groups();
    }
    void exec_directly(const std::string& sql) {
        // Opens its own read-write connection, separate from app.db. Schema changes made here
        // therefore need app.db.reconnect before the app's reads notice them.
        SQLite::Database(app.config.DATABASE_PATH, SQLite::OPEN_READWRITE).exec(sql);
    }
    // Builds the entries from each card's stored user; value() throws if a card is not registered.
    // Every group gets start time "09:05:00" and control time "09:00", which the tests later read
    // back. Returns 0 if the store gives no id.
    std::int64_t add_group(const QString& name, const QStringList& cards) {
        StartGroupEntries entries;
        for (const QString& card : cards) {
            entries.push_back(
                StartGroupParticipant::from_user(app.db.get_user_by_card(card).value()));
        }
        const WriteResult added =
            app.db.add_start_group(name, "09:05:00", "09:00", participants_to_json(entries));
        EXPECT_TRUE(added.ok);
        tab->refresh_start_groups();
        return added.id.value_or(0);
    }
    StoredStartGroup stored(std::int64_t id) {
        // Reads the row again on every call, so each check sees the store as it is now and not a
        // cached copy.
        return StoredStartGroup::from_group_row(id, app.db.get_start_group(id).value());
    }
    static QStringList cards_of(const StoredStartGroup& group) {
        QStringList cards;
        for (const StartGroupParticipant& entry : group.participants) {
            cards.append(entry.card_uid);
        }
        return cards;
    }

    QString cell(int row, Column column) const {
        // Gives the display text, the same text the operator sees in that cell.
        return tab->start_model->index(row, column).data().toString();
    }
    // The table's line of a group's first row.
    int first_row_of(std::int64_t id) const {
        // Returns -1 when no line belongs to the id.
        for (int row = 0; row < tab->start_model->rowCount(); ++row) {
            if (tab->start_model->group_of(row) == id) {
                return row;
            }
        }
        return -1;
    }
    static void select(TableView* view, const std::vector<int>& rows) {
        // Clears first, so an empty row list leaves nothing selected; the "nothing selected"
        // checks rely on that. Each given row is selected across all its columns.
        view->clearSelection();
        for (const int row : rows) {
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Selects the picker's rows of these cards.
    static void select_cards(ParticipantPicker* picker, const QStringList& cards) {
        // Matches column 1 of the picker against "Име " plus the card. This works because every
        // registered name in these tests is built that way, for example "Име E" for card E. The
        // rows are collected in the picker's order, not the order of the cards given.
        std::vector<int> rows;
        const auto* model = picker->table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString name = model->index(row, 1).data().toString();
            for (const QString& card : cards) {
                if (name == QStringLiteral("Име ") + card) {
                    rows.push_back(row);
                }
            }
        }
        select(picker->table, rows);
    }
    // The newest open window of its kind; its table's model is checked from here on.
    template <typename Window> Window* open_window() {
        // Keeps the last match in the order open_windows lists them. Each call puts that window's
        // table model under the model checks.
        Window* found = nullptr;
        for (QWidget* window : tab->open_windows()) {
            if (auto* typed = qobject_cast<Window*>(window)) {
                found = typed;
            }
        }
        if (found != nullptr) {
            check_table_of(found);
        }
        return found;
    }
    // Overload chosen by open_window's type argument; it checks the picker's participant table.
    void check_table_of(ParticipantPicker* picker) {
        models.check(picker->table->model(), "participant picker's model");
    }
    void check_table_of(GroupEditWindow* window) {
        models.check(window->participants_tree->model(), "group members' model");
    }
    // The group's edit window, opened from its first row.
    GroupEditWindow* open_edit_window(std::int64_t id) {
        select(tab->start_tree, {first_row_of(id)});
        click("✏️ Редактирай група");
        return open_window<GroupEditWindow>();
    }
    // Renames a column behind the store, so that every read naming it fails.
    void rename_column(const std::string& table, const std::string& from, const std::string& to) {
        // The table and column names are pasted into the SQL as they are. Reconnecting makes the
        // app's later reads run through a new connection that sees the renamed column.
        exec_directly("ALTER TABLE " + table + " RENAME COLUMN " + from + " TO " + to);
        app.db.reconnect();
    }
    // Stores a participants text that cannot be read in the group; gives that text.
    std::string make_unreadable(std::int64_t id) {
        // The text opens a JSON array that never closes, so the group row stays readable while its
        // participant list does not parse. The refresh lets the tab list the group in that state.
        const std::string garbage = "[{\"card_uid\": \"A\", ";
        exec_directly("UPDATE start_groups SET participants = '" + garbage +
                      "' WHERE id = " + std::to_string(id));
        tab->refresh_start_groups();
        return garbage;
    }
    int stored_group_count() {
        // Counts through a fresh connection, so the count holds even when app.db is broken or
        // held.
        return SQLite::Database(app.config.DATABASE_PATH)
            .execAndGet("SELECT COUNT(*) FROM start_groups")
            .getInt();
    }
    // Moves the participants into the group with "✏️ Ръчно добавяне" on the main
    // screen.
    void move_on_main_screen(const QStringList& cards, std::int64_t target) {
        // The ASSERTs here return only from this helper, not from the calling test. A QPointer is
        // used because the picker may be deleted when it closes; isNull covers that case and
        // isVisible covers a picker that was only hidden.
        select(tab->start_tree, {first_row_of(target)});
        click("✏️ Ръчно добавяне");
        const QPointer<ParticipantPicker> picker = open_window<ParticipantPicker>();
        ASSERT_NE(picker, nullptr);
        select_cards(picker, cards);
        click("➕ Добави избрани", picker);
        ASSERT_TRUE(picker.isNull() || !picker->isVisible()) << "the add closes its picker";
    }
    // The first names the edit window lists.
    static QStringList shown_names(GroupEditWindow* window) {
        QStringList names;
        const auto* model = window->participants_tree->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // Column 1 holds the first name, for example "Име B".
            names.append(model->index(row, 1).data().toString());
        }
        return names;
    }
    // Four participants, "Име A" to "Име D"; D has no start number.
    void register_four() {
        // Registered A to D, so D is the newest and comes first wherever the store lists newest
        // first. Age groups are 1 to 4 and start numbers 1 to 3.
        register_participant("A", "Име A", "Фамилия", "Мъж", 1, 1);
        register_participant("B", "Име B", "Фамилия", "Жена", 2, 2);
        register_participant("C", "Име C", "Фамилия", "Мъж", 3, 3);
        register_participant("D", "Име D", "Фамилия", "Жена", 4);
    }

    // Its minute matches the created_at that one_creation_minute writes, and the TXT test expects
    // the generation time taken from it.
    ManualClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 30), Qt::LocalTime)};
    test::ScreenTestApp app;
    StartTab* tab;
    test::ModelChecks models;
    ConsoleCapture console;

private:
    // Seconds added to each registration time; only register_participant advances it.
    int registered_ = 0;
};

// Saving twice under the same name gives two groups with different ids, and the name is stored
// with its spaces. An empty group shows "Няма участници" with no position, and its start time cell
// shows the 150-second interval chosen in the form.
TEST_F(StartTabTest, FormStartsAtIAndSavesAnEmptyGroupWithItsIntervalAsStartTime) {
    EXPECT_EQ(named<QLineEdit>(tab, "Група №:")->text(), "I");
    EXPECT_EQ(named<QComboBox>(tab, "Време за старт през (секунди):")->currentText(), "300");
    EXPECT_EQ(named<QLineEdit>(tab, "Начало на контролното време:")->text(), "09:00");
    // Only the start table is offered to the app; the edit windows' tables are not.
    EXPECT_EQ(app.offered_tables(), std::vector<TableView*>{tab->start_tree});

    named<QComboBox>(tab, "Време за старт през (секунди):")->setCurrentText("150");
    named<QLineEdit>(tab, "Група №:")->setText(" I ");
    click("💾 Запази група");
    click("💾 Запази група");
    EXPECT_EQ(prompts().summary(),
              QStringList({"information: Успех / Стартовата група ' I ' е запазена!",
                           "information: Успех / Стартовата група ' I ' е запазена!"}));
    ASSERT_EQ(tab->start_model->rowCount(), 2);
    EXPECT_EQ(cell(0, Column::GroupColumn), " I ");
    EXPECT_EQ(cell(0, Column::StartTimeColumn), "150");
    EXPECT_EQ(cell(0, Column::NameColumn), "Няма участници");
    EXPECT_EQ(cell(0, Column::PositionColumn), "");
    EXPECT_NE(cell(0, Column::IdColumn), cell(1, Column::IdColumn));

    // "➕ Нов старт" puts the name and interval fields back to "I" and "300".
    click("➕ Нов старт");
    EXPECT_EQ(named<QLineEdit>(tab, "Група №:")->text(), "I");
    EXPECT_EQ(named<QComboBox>(tab, "Време за старт през (секунди):")->currentText(), "300");

    prompts().clear();
    // The empty name is refused first. Then a filled name with an empty control time is refused,
    // so each check gets exactly one warning.
    named<QLineEdit>(tab, "Група №:")->setText("");
    click("💾 Запази група");
    named<QLineEdit>(tab, "Група №:")->setText("V");
    named<QLineEdit>(tab, "Начало на контролното време:")->setText("");
    click("💾 Запази група");
    EXPECT_EQ(prompts().summary(),
              QStringList({"warning: Предупреждение / Моля, въведете име на група!",
                           "warning: Предупреждение / Моля, въведете начало на контролното "
                           "време!"}));
}

TEST_F(StartTabTest, AutomaticGroupingListsGroupsAsBlocksWithTheirLooks) {
    // With no users the run only tells so; no group is stored.
    click("👥 Автоматично групиране");
    EXPECT_EQ(prompts().summary(),
              QStringList({"information: Информация / Няма регистрирани участници!"}));

    // In the store's order the ages are 4, 3, 2, 1, 4: two groups.
    register_participant("E", "Име E", "Фамилия", "Жена", 4, 5);
    register_four();
    prompts().clear();
    click("👥 Автоматично групиране");
    EXPECT_EQ(prompts().summary(),
              QStringList({"information: Успех / Създадени са 2 автоматични групи!"}));
    one_creation_minute();
    ASSERT_EQ(tab->start_model->rowCount(), 5);
    const QStringList first = {
        cell(0, Column::GroupColumn),       cell(0, Column::StartTimeColumn),
        cell(0, Column::PositionColumn),    cell(0, Column::NameColumn),
        cell(0, Column::StartNumberColumn), cell(0, Column::SettlementColumn),
        cell(0, Column::AgeGenderColumn)};
    // D is the first line; it has no start number, so "--" is shown. "21Ж" is D's label for age
    // group 4 and a female gender.
    EXPECT_EQ(first, QStringList({"I", "09:00:00", "1", "Име D Фамилия", "--", "Троян", "21Ж"}));
    EXPECT_FALSE(cell(0, Column::IdColumn).isEmpty());
    EXPECT_FALSE(cell(0, Column::CreatedColumn).isEmpty());
    for (const Column column :
         {Column::IdColumn, Column::GroupColumn, Column::StartTimeColumn, Column::CreatedColumn}) {
        // Continuation lines of a group leave the id, group, start time and created cells empty,
        // so only first rows carry the group.
        EXPECT_EQ(cell(1, column), "") << column;
    }
    EXPECT_EQ(cell(1, Column::PositionColumn), "2");
    // Row 3 is A, whose start number is 1.
    EXPECT_EQ(cell(3, Column::StartNumberColumn), "1");
    EXPECT_EQ(cell(4, Column::GroupColumn), "II");
    // II starts 300 seconds after I, the default interval: 09:00:00 plus five minutes.
    EXPECT_EQ(cell(4, Column::StartTimeColumn), "09:05:00");
    const auto background = [&](int row) {
        return tab->start_model->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(background(0), QColor("white"));
    EXPECT_EQ(background(1), QColor("#f0f0f0"));
    EXPECT_EQ(background(4), QColor("white"));

    // A failed insert stops the run with the error; the groups stored before it are listed.
    exec_directly("CREATE TRIGGER full BEFORE INSERT ON start_groups "
                  "WHEN (SELECT COUNT(*) FROM start_groups) >= 3 "
                  "BEGIN SELECT RAISE(ABORT, 'no room'); END");
    prompts().clear();
    click("👥 Автоматично групиране");
    // Exactly one prompt is shown, the error; no success prompt follows it.
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_EQ(prompts().calls()[0].kind, Kind::Error);
    EXPECT_EQ(prompts().calls()[0].text, "Грешка при автоматично групиране: no room");
    EXPECT_EQ(tab->start_model->rowCount(), 9);
}

// A read that fails is never taken for an empty table: neither a failed read of the
// participants nor one of the groups' names (which the new names depend on) stores a group.
TEST_F(StartTabTest, AutomaticGroupingAfterAFailedReadStoresNothing) {
    register_four();
    // Renaming created_at breaks the read of the existing groups' names. The run must stop there
    // instead of naming new groups as if none existed.
    exec_directly("ALTER TABLE start_groups RENAME COLUMN created_at TO made_at");
    app.db.reconnect();
    click("👥 Автоматично групиране");
    EXPECT_EQ(prompts().summary(),
              QStringList({"error: Грешка / Грешка при автоматично групиране: no such column: "
                           "created_at"}));
    EXPECT_EQ(stored_group_count(), 0);

    // Dropping users breaks the read of the participants; the groups table still reads, but
    // nothing is stored.
    exec_directly("DROP TABLE users");
    app.db.reconnect();
    prompts().clear();
    click("👥 Автоматично групиране");
    EXPECT_EQ(prompts().summary(),
              QStringList({"error: Грешка / Грешка при автоматично групиране: no such table: "
                           "users"}));
    EXPECT_EQ(stored_group_count(), 0);
}

// With another program holding the database, the grouping stops at its first refused read and
// says it, without waiting on the store again to show a table it did not change.
TEST_F(StartTabTest, AutomaticGroupingStopsAtAHeldDatabase) {
    constexpr auto held_wait = std::chrono::milliseconds(500);
    register_four();
    tab->refresh_start_groups();
    QString error;
    std::chrono::steady_clock::duration took{};
    {
        // The hold lasts for this scope only, so the counts after it read a free store. read_error
        // gives the exact message a read of users gets while the store is held, and the prompt is
        // expected to repeat it.
        test::StoreHeldElsewhere held(app.db, held_wait);
        error = test::StoreFault::read_error(app.db, "users");
        const auto start = std::chrono::steady_clock::now();
        click("👥 Автоматично групиране");
        took = std::chrono::steady_clock::now() - start;
    }
    // Half of one wait over the hold allows a single refused read but not a second wait for a
    // table refresh.
    EXPECT_LT(took, held_wait * 3 / 2);
    EXPECT_EQ(prompts().summary(),
              QStringList{"error: Грешка / Грешка при автоматично групиране: " + error});
    EXPECT_EQ(stored_group_count(), 0);
}

TEST_F(StartTabTest, ActionsTakeTheTopmostSelectedFirstRowOrWarn) {
    register_four();
    const std::int64_t first = add_group("I", {"A", "B"});
    const std::int64_t second = add_group("II", {"C"});
    const struct {
        const char* button;
        const char* nothing_selected;
    } actions[] = {
        {"✏️ Ръчно добавяне", "Моля, изберете група!"},
        {"📊 Преглед на групи", "Моля, изберете група за преглед!"},
        {"✏️ Редактирай група", "Моля, изберете група за редактиране!"},
        {"🗑️ Изтрий група", "Моля, изберете група за изтриване!"},
    };
    // For each action, an empty selection gives the action's own warning. Then B's line, which
    // sits under I's first row, gives the shared warning about choosing a group's first row.
    // Neither opens a window.
    for (const auto& action : actions) {
        prompts().clear();
        select(tab->start_tree, {});
        click(action.button);
        select(tab->start_tree, {first_row_of(first) + 1});
        click(action.button);
        EXPECT_EQ(
            prompts().summary(),
            QStringList({QStringLiteral("warning: Предупреждение / ") + action.nothing_selected,
                         "warning: Предупреждение / Моля, изберете реда на групата (първия "
                         "ред за групата), а не участник!"}))
            << action.button;
        EXPECT_TRUE(tab->open_windows().isEmpty());
    }

    // A participant line of I above the first line of II: the view shows II.
    select(tab->start_tree, {first_row_of(second), first_row_of(first) + 1});
    click("📊 Преглед на групи");
    ASSERT_EQ(tab->open_windows().size(), 1);
    QWidget* view = tab->open_windows().front();
    EXPECT_EQ(view->windowTitle(), "Детайли за II");
    // C's line shows age group 3 with a male gender as "19М", and its start number as "№3".
    EXPECT_EQ(view->findChild<QPlainTextEdit*>()->toPlainText(),
              "Група №: II\nСтартово време: 09:05:00\nБрой участници: 1\n\n"
              "1. Име C Фамилия - 19М, Троян (№3)");
    EXPECT_TRUE(view->findChild<QPlainTextEdit*>()->isReadOnly());
}

TEST_F(StartTabTest, ManualAddMovesTwoParticipantsOutOfTheGroupThePickerShowed) {
    register_four();
    const std::int64_t first = add_group("I", {"A"});
    const std::int64_t second = add_group("II", {"B", "C", "D"});

    select(tab->start_tree, {first_row_of(first)});
    click("✏️ Ръчно добавяне");
    auto* picker = open_window<ParticipantPicker>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Ръчно добавяне на участници - I");
    const QAbstractItemModel* listed = picker->table->model();
    ASSERT_EQ(listed->rowCount(), 4); // everyone, those in the target too
    // Store order: D, C, B, A. D has no start number; A is in the target itself.
    EXPECT_EQ(listed->index(0, 3).data().toString(), "4");
    EXPECT_EQ(listed->index(0, 5).data().toString(), "");
    EXPECT_EQ(listed->index(0, 6).data().toString(), "II");
    EXPECT_EQ(listed->index(3, 6).data().toString(), "I");
    EXPECT_EQ(listed->headerData(6, Qt::Horizontal).toString(), "В група");

    // With nothing selected the add is refused and the picker stays open.
    click("➕ Добави избрани", picker);
    EXPECT_EQ(prompts().summary(),
              QStringList({"warning: Предупреждение / Моля, изберете участници!"}));
    select_cards(picker, {"B", "D"});
    prompts().clear();
    click("➕ Добави избрани", picker);
    // The picker closes after the add. The chosen cards are appended after A in the picker's
    // order, D above B, and II keeps C with its name and times unchanged.
    EXPECT_EQ(prompts().summary(), QStringList({"information: Успех / Добавени са 2 участника!"}));
    EXPECT_TRUE(tab->open_windows().isEmpty());
    EXPECT_EQ(cards_of(stored(first)), QStringList({"A", "D", "B"}));
    const StoredStartGroup left = stored(second);
    EXPECT_EQ(cards_of(left), QStringList({"C"}));
    EXPECT_EQ(QStringList({left.group_name, left.start_time, left.control_start_time}),
              QStringList({"II", "09:05:00", "09:00"}));
    EXPECT_EQ(tab->start_model->rowCount(), 4);
}

TEST_F(StartTabTest, AfterTwoRunsAMoveLeavesOnlyTheLaterGroupInStoreOrder) {
    register_four();
    // Each run stores one group of all four, so every card is in two groups. Then "Финал" is saved
    // empty, and E is registered afterwards in no group.
    click("👥 Автоматично групиране");
    click("👥 Автоматично групиране");
    named<QLineEdit>(tab, "Група №:")->setText("Финал");
    click("💾 Запази група");
    register_participant("E", "Име E", "Фамилия", "Мъж", 5);
    prompts().clear();
    one_creation_minute();
    const std::vector<StoredStartGroup> groups =
        StoredStartGroup::from_list(app.db.get_all_start_groups());
    ASSERT_EQ(groups.size(), 3u);
    // With one creation minute the list is by id, so index 2 is "Финал".
    const std::int64_t target = groups[2].id;
    select(tab->start_tree, {first_row_of(target)});
    click("✏️ Ръчно добавяне");
    auto* picker = open_window<ParticipantPicker>();
    ASSERT_NE(picker, nullptr);
    const QAbstractItemModel* listed = picker->table->model();
    EXPECT_EQ(listed->index(0, 6).data().toString(), "—"); // E, in no group
    // D is shown in the later run's group, not the first one.
    EXPECT_EQ(listed->index(1, 6).data().toString(), "II");
    select_cards(picker, {"A", "E"});
    click("➕ Добави избрани", picker);
    EXPECT_EQ(prompts().summary(), QStringList({"information: Успех / Добавени са 2 участника!"}));
    // A leaves only the later group; the earlier one keeps all four. E is added before A,
    // following the picker's order.
    EXPECT_EQ(cards_of(stored(groups[0].id)), QStringList({"D", "C", "B", "A"}));
    EXPECT_EQ(cards_of(stored(groups[1].id)), QStringList({"D", "C", "B"}));
    EXPECT_EQ(cards_of(stored(target)), QStringList({"E", "A"}));
}

TEST_F(StartTabTest, AFailedTargetWriteLeavesEveryGroupAsItWas) {
    register_four();
    const std::int64_t first = add_group("I", {"A"});
    const std::int64_t second = add_group("II", {"B", "C"});
    select(tab->start_tree, {first_row_of(first)});
    click("✏️ Ръчно добавяне");
    auto* picker = open_window<ParticipantPicker>();
    ASSERT_NE(picker, nullptr);
    // The trigger refuses only updates of the target's row.
    exec_directly("CREATE TRIGGER refuse BEFORE UPDATE ON start_groups WHEN NEW.id = " +
                  std::to_string(first) + " BEGIN SELECT RAISE(ABORT, 'target locked'); END");
    select_cards(picker, {"B"});
    click("➕ Добави избрани", picker);
    // The target write fails, so B stays in II: neither group is changed.
    EXPECT_EQ(prompts().summary(),
              QStringList({"error: Грешка / Грешка при ръчно добавяне: target locked"}));
    EXPECT_EQ(cards_of(stored(first)), QStringList({"A"}));
    EXPECT_EQ(cards_of(stored(second)), QStringList({"B", "C"}));
    // The picker stays open after the error, so the operator can try again.
    EXPECT_EQ(open_window<ParticipantPicker>(), picker);
}

TEST_F(StartTabTest, EditWindowRemovalAddAndSave) {
    register_four();
    const std::int64_t first = add_group("I", {"A", "B"});
    const std::int64_t second = add_group("II", {"C"});
    select(tab->start_tree, {first_row_of(first)});
    click("✏️ Редактирай група");
    auto* window = open_window<GroupEditWindow>();
    ASSERT_NE(window, nullptr);
    // Opened from I's first row, the window lists A and B.
    EXPECT_EQ(window->windowTitle(), "Редактиране на I");
    EXPECT_EQ(window->participants_tree->model()->rowCount(), 2);

    // A removal writes the field texts as they stand; the main table is not reloaded.
    named<QLineEdit>(window, "Група №:")->setText("Нова");
    // The first click has no selected line and only warns.
    click("🗑️ Изтрий избран участник", window);
    select(window->participants_tree, {1});
    // The scripted yes answers the confirmation that the removal asks for.
    prompts().answer(true);
    click("🗑️ Изтрий избран участник", window);
    EXPECT_EQ(prompts().summary(),
              QStringList({"warning: Предупреждение / Моля, изберете участник за изтриване!",
                           "yes/no: Потвърждение / Сигурни ли сте, че искате да изтриете "
                           "участника:\nИме B Фамилия?",
                           "information: Успех / Участникът е изтрит успешно!"}));
    // The removal stores the name typed in the field, even though save was never clicked.
    EXPECT_EQ(stored(first).group_name, "Нова");
    EXPECT_EQ(cards_of(stored(first)), QStringList({"A"}));
    // The main table still shows the name it read before the removal.
    EXPECT_EQ(cell(first_row_of(first), Column::GroupColumn), "I");

    // An empty field refuses the save.
    prompts().clear();
    named<QLineEdit>(window, "Стартово време:")->setText("");
    click("💾 Запази промени", window);
    EXPECT_EQ(prompts().summary(),
              QStringList({"warning: Предупреждение / Моля, попълнете всички полета!"}));

    // The add keeps the stored name and times, moves C out of II and closes both windows.
    named<QLineEdit>(window, "Група №:")->setText("Друга");
    // The typed "Друга" is never stored: the add takes the name from the store.
    click("➕ Добави участник", window);
    auto* picker = open_window<ParticipantPicker>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Добавяне на участник");
    // Three rows because A, in the window's list, is left out; B, C and D remain.
    EXPECT_EQ(picker->table->model()->rowCount(), 3); // not A, who is in the working list
    EXPECT_EQ(picker->table->model()->headerData(6, Qt::Horizontal).toString(), "Текуща група");
    select_cards(picker, {"C"});
    prompts().clear();
    click("➕ Добави", picker);
    EXPECT_EQ(prompts().summary(), QStringList({"information: Успех / Добавен е 1 участник!"}));
    EXPECT_TRUE(tab->open_windows().isEmpty());
    EXPECT_EQ(stored(first).group_name, "Нова");
    EXPECT_EQ(cards_of(stored(first)), QStringList({"A", "C"}));
    EXPECT_TRUE(stored(second).participants.empty());

    // A save writes the three fields with the stored array, not the window's list.
    select(tab->start_tree, {first_row_of(first)});
    click("✏️ Редактирай група");
    window = open_window<GroupEditWindow>();
    ASSERT_NE(window, nullptr);
    // The store is changed behind the open window, which still lists A and C.
    ASSERT_TRUE(app.db
                    .update_start_group(first, "Нова", "09:05:00", "09:00",
                                        participants_to_json({stored(first).participants[0]}))
                    .ok);
    named<QLineEdit>(window, "Стартово време:")->setText("10:00:00");
    prompts().clear();
    click("💾 Запази промени", window);
    EXPECT_EQ(prompts().summary(),
              QStringList({"information: Успех / Групата е актуализирана успешно!"}));
    // The save writes the typed start time but keeps the stored [A] instead of the window's list.
    EXPECT_EQ(stored(first).start_time, "10:00:00");
    EXPECT_EQ(cards_of(stored(first)), QStringList({"A"}));
}

// The edit window's removal and its picker's add start from the group as stored at the click,
// not from the list the window read when it opened: a participant moved into the group from the
// main screen meanwhile stays in it, and a participant who has left it meanwhile is not removed
// again (nothing is written, the edits in the fields neither).
TEST_F(StartTabTest, EditWindowRemovalStartsFromTheGroupAsStored) {
    register_four();
    const std::int64_t first = add_group("I", {"A", "B"});
    const std::int64_t second = add_group("II", {"C", "D"});
    select(tab->start_tree, {first_row_of(first)});
    click("✏️ Редактирай група");
    auto* window = open_window<GroupEditWindow>();
    ASSERT_NE(window, nullptr);

    move_on_main_screen({"C"}, first);
    ASSERT_EQ(cards_of(stored(first)), QStringList({"A", "B", "C"}));
    select(window->participants_tree, {0});
    prompts().clear();
    prompts().answer(true);
    click("🗑️ Изтрий избран участник", window);
    EXPECT_EQ(prompts().summary().back(), "information: Успех / Участникът е изтрит успешно!");
    // Removing the window's row 0, A, from the stored A, B, C leaves B and C. The window then
    // relists from the store.
    EXPECT_EQ(cards_of(stored(first)), QStringList({"B", "C"}));
    EXPECT_EQ(cards_of(stored(second)), QStringList({"D"}));
    EXPECT_EQ(shown_names(window), QStringList({"Име B", "Име C"}));

    // B leaves I for II; the window still lists B, and its removal writes nothing.
    move_on_main_screen({"B"}, second);
    ASSERT_EQ(shown_names(window), QStringList({"Име B", "Име C"}));
    named<QLineEdit>(window, "Група №:")->setText("Нова");
    select(window->participants_tree, {0});
    prompts().clear();
    prompts().answer(true);
    click("🗑️ Изтрий избран участник", window);
    EXPECT_EQ(prompts().summary().back(), "information: Успех / Участникът е изтрит успешно!");
    // Nothing is written: the group keeps its stored name despite the typed "Нова", and II keeps
    // B.
    EXPECT_EQ(stored(first).group_name, "I");
    EXPECT_EQ(cards_of(stored(first)), QStringList({"C"}));
    EXPECT_EQ(cards_of(stored(second)), QStringList({"D", "B"}));
    EXPECT_EQ(shown_names(window), QStringList({"Име C"}));
}

TEST_F(StartTabTest, EditWindowPickerAppendsToTheGroupAsStored) {
    register_four();
    const std::int64_t first = add_group("I", {"A"});
    const std::int64_t second = add_group("II", {"B", "C"});
    select(tab->start_tree, {first_row_of(first)});
    click("✏️ Редактирай група");
    auto* window = open_window<GroupEditWindow>();
    ASSERT_NE(window, nullptr);
    click("➕ Добави участник", window);
    auto* picker = open_window<ParticipantPicker>();
    ASSERT_NE(picker, nullptr);

    move_on_main_screen({"B"}, first);
    select_cards(picker, {"C", "D"});
    prompts().clear();
    click("➕ Добави", picker);
    // The message shows the participant count as the code writes it.
    EXPECT_EQ(prompts().summary(), QStringList({"information: Успех / Добавен е 2 участник!"}));
    // The picker lists the newest registration first: D above C.
    EXPECT_EQ(cards_of(stored(first)), QStringList({"A", "B", "D", "C"}));
    // II loses B to the main-screen move and C to the picker, so it ends up empty.
    EXPECT_TRUE(stored(second).participants.empty());
}

TEST_F(StartTabTest, WindowsOfADeletedGroupWriteNothingAndDeleteKeepsParticipants) {
    register_four();
    const std::int64_t first = add_group("I", {"A", "B"});
    select(tab->start_tree, {first_row_of(first)});
    click("✏️ Редактирай група");
    auto* window = open_window<GroupEditWindow>();
    ASSERT_NE(window, nullptr);
    // A main-screen picker for the same group is opened too, before the group is deleted.
    click("✏️ Ръчно добавяне");
    auto* picker = open_window<ParticipantPicker>();
    ASSERT_NE(picker, nullptr);

    prompts().answer(true);
    click("🗑️ Изтрий група");
    EXPECT_EQ(prompts().summary(),
              QStringList({"yes/no: Потвърждение / Сигурни ли сте, че искате да изтриете група "
                           "'I'?",
                           "information: Успех / Групата е изтрита успешно!"}));
    // The group's two lines go; the users themselves stay, all four of them.
    EXPECT_EQ(tab->start_model->rowCount(), 0);
    EXPECT_EQ(app.db.get_all_users().size(), 4u);

    prompts().clear();
    select_cards(picker, {"C"});
    click("➕ Добави избрани", picker);
    click("💾 Запази промени", window);
    // The picker's add and the window's save both do nothing once their group is gone, and show no
    // prompt.
    EXPECT_TRUE(prompts().summary().isEmpty());
    // A removal says that the group is gone; only the window's own list changes.
    select(window->participants_tree, {0});
    prompts().answer(true);
    click("🗑️ Изтрий избран участник", window);
    EXPECT_EQ(prompts().summary().back(), "warning: Предупреждение / Групата вече не съществува.");
    // Of the window's two lines, one is left after the removal, while the store still has no
    // groups.
    EXPECT_EQ(window->participants_tree->model()->rowCount(), 1);
    EXPECT_EQ(app.db.get_all_start_groups().size(), 0u);

    // Closing the edit windows leaves no window open, including the picker opened from the main
    // screen.
    tab->close_edit_windows();
    EXPECT_TRUE(tab->open_windows().isEmpty());
}

TEST_F(StartTabTest, AnUnreadableGroupIsListedButNeverRewritten) {
    register_four();
    // An empty group is stored first, then its participants text is replaced with the unreadable
    // one.
    const std::int64_t broken = add_group("I", {});
    const std::int64_t other = add_group("II", {"A"});
    const std::string garbage = make_unreadable(broken);
    // The unreadable group is reported on the console by its quoted name.
    EXPECT_TRUE(console.contains("'I'"));
    ASSERT_EQ(tab->start_model->rowCount(), 2);
    const int row = first_row_of(broken);
    EXPECT_EQ(cell(row, Column::GroupColumn), "I");
    // The group shows one line, whose name cell says the list cannot be read.
    EXPECT_TRUE(cell(row, Column::NameColumn).contains("не може да бъде прочетен"));

    // The view does not count an unreadable list as empty, as the start lists do not.
    select(tab->start_tree, {row});
    click("📊 Преглед на групи");
    ASSERT_EQ(tab->open_windows().size(), 1);
    QWidget* view = tab->open_windows().front();
    // Found by its object name, which the details window gives its text field.
    auto* shown = view->findChild<QPlainTextEdit*>(QStringLiteral("group_details_text"));
    ASSERT_NE(shown, nullptr);
    const QString details = shown->toPlainText();
    // The count reads "?" where a readable list would give a number.
    EXPECT_TRUE(details.startsWith("Група №: I\nСтартово време: 09:05:00\nБрой участници: "
                                   "?\n\n⚠️ Списъкът с участници"))
        << details.toStdString();
    view->close();

    // I's first row is still selected. Manual add reports an error and opens no picker, since
    // moving cards needs the target's list.
    click("✏️ Ръчно добавяне");
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_EQ(prompts().calls()[0].kind, Kind::Error);
    EXPECT_TRUE(prompts().calls()[0].text.startsWith("Грешка при ръчно добавяне: "));
    EXPECT_TRUE(tab->open_windows().isEmpty());

    prompts().clear();
    // The edit window does open, but its picker's add reports the error too.
    click("✏️ Редактирай група");
    auto* window = open_window<GroupEditWindow>();
    ASSERT_NE(window, nullptr);
    click("➕ Добави участник", window);
    EXPECT_TRUE(prompts().calls().at(0).text.startsWith("Грешка при добавяне: "));
    named<QLineEdit>(window, "Група №:")->setText("Поправена");
    click("💾 Запази промени", window);
    // The save writes the typed name and leaves the stored participants text byte for byte as it
    // was.
    EXPECT_EQ(app.db.get_start_group(broken)->value("participants").to_text(),
              QString::fromStdString(garbage));
    EXPECT_EQ(app.db.get_start_group(broken)->value("group_name").to_text(), "Поправена");
    // The readable group next to it is untouched.
    EXPECT_EQ(cards_of(stored(other)), QStringList({"A"}));
}

// A failed read of the groups is never taken for a store without groups: the table keeps its
// lines and says so once for a run of failed refreshes (the console each time); "➕ Нов старт"
// proposes no name it cannot know to be free; the pickers, which list the groups holding each
// card, and which list the participants, do not open on a failed read of either.
TEST_F(StartTabTest, AFailedReadOfGroupsOrParticipantsIsShownAndNeverTakenForNone) {
    register_four();
    const std::int64_t first = add_group("I", {"A", "B"});
    auto* window = open_edit_window(first);
    ASSERT_NE(window, nullptr);

    rename_column("start_groups", "created_at", "made_at");
    const QString refresh_error =
        "error: Грешка / Грешка при обновяване на стартовите групи: no such column: created_at";
    console.clear();
    // Two clicks and the app-wide refresh make three failed refreshes. They give one prompt and
    // three console lines.
    click("🔄 Обнови групи");
    click("🔄 Обнови групи");
    app.refresh_all_data();
    EXPECT_EQ(prompts().summary(), QStringList{refresh_error});
    EXPECT_EQ(console.lines().filter("Грешка при обновяване на стартовите групи").size(), 3);
    // The table keeps the two lines it last read instead of being emptied.
    EXPECT_EQ(tab->start_model->rowCount(), 2);
    EXPECT_EQ(cell(0, Column::GroupColumn), "I");
    // A refresh that works ends the run: the next failure is shown again.
    rename_column("start_groups", "made_at", "created_at");
    click("🔄 Обнови групи");
    rename_column("start_groups", "created_at", "made_at");
    click("🔄 Обнови групи");
    EXPECT_EQ(prompts().summary(), (QStringList{refresh_error, refresh_error}));

    prompts().clear();
    named<QLineEdit>(tab, "Група №:")->setText("Моя");
    named<QComboBox>(tab, "Време за старт през (секунди):")->setCurrentText("60");
    // With the group names unreadable, the form keeps the operator's typed name and interval
    // instead of proposing new ones.
    click("➕ Нов старт");
    EXPECT_EQ(prompts().summary(),
              QStringList{"error: Грешка / Грешка при нов старт: no such column: created_at"});
    EXPECT_EQ(named<QLineEdit>(tab, "Група №:")->text(), "Моя");
    EXPECT_EQ(named<QComboBox>(tab, "Време за старт през (секунди):")->currentText(), "60");

    const struct {
        const char* table;
        const char* column;
        const char* error;
    } faults[] = {
        {"start_groups", "created_at", "no such column: created_at"},
        {"users", "registration_date", "no such column: registration_date"},
    };
    // The previous section left the column renamed, so it is restored before each fault breaks one
    // table in turn.
    rename_column("start_groups", "made_at", "created_at");
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.table);
        rename_column(fault.table, fault.column, "made_at");
        prompts().clear();
        select(tab->start_tree, {first_row_of(first)});
        // Both pickers need both reads: the main screen's "✏️ Ръчно добавяне" and the edit
        // window's "➕ Добави участник".
        click("✏️ Ръчно добавяне");
        click("➕ Добави участник", window);
        const QString error = QString::fromUtf8(fault.error);
        EXPECT_EQ(prompts().summary(),
                  (QStringList{"error: Грешка / Грешка при ръчно добавяне: " + error,
                               "error: Грешка / Грешка при добавяне: " + error}));
        // Neither picker opens while a read is failing.
        EXPECT_EQ(open_window<ParticipantPicker>(), nullptr);
        // The column is restored before the next fault, so only one read fails at a time.
        rename_column(fault.table, "made_at", fault.column);
    }
}

// A group that cannot be read is not a group deleted meanwhile: the view, the edit window, both
// pickers' adds and the edit window's save each show their own error instead of doing nothing.
TEST_F(StartTabTest, AFailedReadOfTheGroupIsShownByEveryActionOnIt) {
    register_four();
    const std::int64_t first = add_group("I", {"A"});
    const QPointer<GroupEditWindow> window = open_edit_window(first);
    ASSERT_NE(window, nullptr);
    click("➕ Добави участник", window);
    const QPointer<ParticipantPicker> edit_picker = open_window<ParticipantPicker>();
    ASSERT_NE(edit_picker, nullptr);
    click("✏️ Ръчно добавяне");
    const QPointer<ParticipantPicker> main_picker = open_window<ParticipantPicker>();
    ASSERT_NE(main_picker, nullptr);
    // Two distinct pickers: one from the edit window and one from the main screen.
    ASSERT_NE(main_picker, edit_picker);
    // Only the read of one group takes the control start time.
    rename_column("start_groups", "control_start_time", "control");
    const QString error = "no such column: control_start_time";

    prompts().clear();
    // The row selected by open_edit_window is still selected for the view and the edit clicks.
    click("📊 Преглед на групи");
    click("✏️ Редактирай група");
    select_cards(main_picker, {"B"});
    click("➕ Добави избрани", main_picker);
    select_cards(edit_picker, {"C"});
    click("➕ Добави", edit_picker);
    click("💾 Запази промени", window);
    EXPECT_EQ(prompts().summary(),
              (QStringList{"error: Грешка / Грешка при преглед: " + error,
                           "error: Грешка / Грешка при редактиране: " + error,
                           "error: Грешка / Грешка при ръчно добавяне: " + error,
                           "error: Грешка / Грешка при добавяне: " + error,
                           "error: Грешка / Грешка при редактиране: " + error}));
    // No window opens or closes: the edit window and both pickers stay open.
    EXPECT_EQ(tab->open_windows().size(), 3);
    EXPECT_TRUE(console.contains("Грешка при преглед: " + error));
}

TEST_F(StartTabTest, TxtStartListThroughTheSaveDialog) {
    register_four();
    add_group("I", {"A", "D"});
    // Cancelling the save dialog is the only prompt, and nothing is written to the export folder.
    prompts().answer(ScriptedPrompts::Cancel{});
    click("📄 Експорт в TXT");
    EXPECT_EQ(prompts().calls().size(), 1u); // the dialog alone
    EXPECT_TRUE(FileUtils::list_files(app.config.TXT_EXPORTS_DIR).empty());

    const std::filesystem::path file = app.folder() / "lists/start.txt";
    // The surrounding spaces are dropped in the written text.
    app.additional_info_var.set("  Пролетен крос ");
    prompts().clear();
    prompts().answer(file);
    click("📄 Експорт в TXT");
    EXPECT_EQ(prompts().calls().back().text,
              QStringLiteral("Стартовите групи са експортирани във файл: %1")
                  .arg(QString::fromStdString(file.string())));
    const QString text = QString::fromUtf8(test::read_bytes(file));
    // The generation time comes from the fixture clock, so the expected text is made with the same
    // formatting.
    EXPECT_TRUE(text.contains("Генерирано на: " + FileUtils::get_formatted_datetime(clock)));
    EXPECT_TRUE(text.contains("ℹ️ Пролетен крос\n"));
    EXPECT_TRUE(text.contains("ГРУПА №: I | Стартово време: 09:05:00 | Брой участници: 2"));
    // D is second in the group, with the age label "21Ж" and an empty start number column. The
    // columns are padded to fixed widths.
    EXPECT_TRUE(
        text.contains("2    Име D Фамилия                  21Ж          Троян                "
                      "          \n"));
}

TEST_F(StartTabTest, TxtStartListFlagsAnUnreadableGroup) {
    register_four();
    make_unreadable(add_group("I", {}));
    add_group("II", {"A"});
    const std::filesystem::path file = app.folder() / "start.txt";
    prompts().answer(file);
    click("📄 Експорт в TXT");
    EXPECT_EQ(prompts().calls().back().kind, Kind::Information);
    const QString text = QString::fromUtf8(test::read_bytes(file));
    // A horizontal rule of 100 box-drawing characters encloses the warning line.
    const QString rule(100, QChar(0x2500));
    EXPECT_TRUE(text.contains(
        "ГРУПА №: I | Стартово време: 09:05:00 | Брой участници: ?\n" + rule +
        "\n  ⚠️ Списъкът с участници не може да бъде "
        "прочетен\n" +
        rule + "\n"))
        << text.toStdString();
    // An unreadable list is never written out as an empty group.
    EXPECT_FALSE(text.contains("Няма участници в тази група"));
    EXPECT_TRUE(text.contains("ГРУПА №: II | Стартово време: 09:05:00 | Брой участници: 1"));
}

// A failed read of the groups is never written as a list without groups, nor one of the control
// times as lists with age numbers for their labels ("4Ж" for "21Ж").
TEST_F(StartTabTest, StartListsOfAFailedReadShowTheErrorAndWriteNothing) {
    register_four();
    add_group("I", {"A", "D"});
    const struct {
        const char* button;
        const char* file;
        const char* error;
    } exports[] = {
        {"📄 Експорт в TXT", "start.txt", "Грешка при експорт: "},
        {"📄 Експорт в PDF", "start.pdf", "Грешка при експорт в PDF: "},
    };
    // Each fault applies for one pass while BrokenStore is in scope. read is the table whose read
    // fails: the dropped table, or start_groups for a held store and for random bytes. The
    // expected error is that read's own message.
    for (const StoreFault& fault :
         {StoreFault::dropped("start_groups"), StoreFault::dropped("control_times"),
          StoreFault::held(), StoreFault::random_bytes()}) {
        SCOPED_TRACE(fault.name());
        BrokenStore broken(app.db, fault);
        const std::string read =
            fault.kind == StoreFault::Kind::DroppedTable ? fault.table : "start_groups";
        const QString error = StoreFault::read_error(app.db, read);
        for (const auto& e : exports) {
            prompts().clear();
            prompts().answer(app.folder() / e.file);
            click(e.button);
            // Two prompts each time: the save dialog answered with the file, then the error. The
            // file must not exist afterwards.
            ASSERT_EQ(prompts().calls().size(), 2u) << e.button;
            EXPECT_EQ(prompts().calls()[1].kind, Kind::Error);
            EXPECT_EQ(prompts().calls()[1].text, QString::fromUtf8(e.error) + error);
            EXPECT_FALSE(std::filesystem::exists(app.folder() / e.file)) << e.button;
        }
    }
}

// Control times that cannot be read are no control times: the groups table keeps its lines,
// the group view and the edit window do not open with age numbers for labels, and an edit
// window whose lines can no longer be labelled closes after its removal is stored (a line picked
// in it could name another participant).
TEST_F(StartTabTest, UnreadableControlTimesAreSaidAndNeverShownAsAgeNumbers) {
    register_four();
    // D is included so its label "21Ж" can be told apart from an age number; B's is "16Ж" and A's
    // "14М".
    const std::int64_t first = add_group("I", {"A", "B", "D"});
    const auto labels = [this] {
        QStringList shown;
        for (int row = 0; row < tab->start_model->rowCount(); ++row) {
            shown << cell(row, Column::AgeGenderColumn);
        }
        return shown;
    };
    ASSERT_EQ(labels(), (QStringList{"14М", "16Ж", "21Ж"}));
    const QPointer<GroupEditWindow> window = open_edit_window(first);
    ASSERT_NE(window, nullptr);
    // The line count before the fault; the failed refresh must keep it.
    const int shown_rows = tab->start_model->rowCount();
    rename_column("control_times", "description", "label");
    const QString error = "no such column: description";

    prompts().clear();
    click("🔄 Обнови групи");
    select(tab->start_tree, {first_row_of(first)});
    click("📊 Преглед на групи");
    // Each of the three actions reports the control-times error. Only the window opened before the
    // fault stays open.
    click("✏️ Редактирай група");
    EXPECT_EQ(prompts().summary(),
              (QStringList{"error: Грешка / Грешка при обновяване на стартовите групи: " + error,
                           "error: Грешка / Грешка при преглед: " + error,
                           "error: Грешка / Грешка при редактиране: " + error}));
    EXPECT_EQ(tab->start_model->rowCount(), shown_rows);
    // The labels read before the fault stay; they are not replaced by age numbers.
    EXPECT_EQ(labels(), (QStringList{"14М", "16Ж", "21Ж"}));
    EXPECT_EQ(tab->open_windows().size(), 1);

    prompts().clear();
    select(window->participants_tree, {0});
    prompts().answer(true);
    // The removal of A is confirmed and stored, leaving B and D. Then the window reports the error
    // and closes, since its remaining lines cannot be labelled.
    click("🗑️ Изтрий избран участник", window);
    ASSERT_EQ(prompts().calls().size(), 2u);
    EXPECT_EQ(prompts().calls()[0].kind, Kind::YesNo);
    EXPECT_EQ(prompts().summary()[1], "error: Грешка / Грешка при редактиране: " + error);
    EXPECT_EQ(cards_of(stored(first)), (QStringList{"B", "D"}));
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

class StartListPdfTest : public StartTabTest {
protected:
    // SetUp runs after the fixture's constructor, so the app and tab already exist when a test is
    // skipped. The fonts are registered with the PDF writer only when both checks pass.
    void SetUp() override {
        if (!test::PdfTools::available()) {
            GTEST_SKIP() << "poppler-utils not installed";
        }
        if (!test::install_report_fonts()) {
            GTEST_SKIP() << "DejaVu Sans not installed";
        }
        PDFUtils::register_cyrillic_fonts();
    }
};

TEST_F(StartListPdfTest, OnePagePerGroupWithNamesPrintedLiterally) {
    register_four();
    // The name contains "<" and "&" so that the text read back shows them unchanged.
    add_group("A<B&C", {"A", "B"});
    add_group("II", {"C"});
    add_group("III", {});
    const std::filesystem::path file = app.folder() / "start.pdf";
    prompts().answer(file);
    click("📄 Експорт в PDF");
    EXPECT_EQ(prompts().calls().back().kind, Kind::Information);
    // One page for each of the three groups, including the empty III.
    EXPECT_EQ(test::PdfTools::pages(file), 3);
    const QString text = test::PdfTools::text(file);
    EXPECT_TRUE(text.contains("Група №: A<B&C")) << text.toStdString();
    EXPECT_TRUE(text.contains("СТАРТОВИ ГРУПИ"));
    EXPECT_TRUE(text.contains("Име A Фамилия"));
    bool cyrillic_embedded = false;
    // A DejaVu font must be both present and embedded in the file.
    for (const test::PdfTools::Font& font : test::PdfTools::fonts(file)) {
        cyrillic_embedded = cyrillic_embedded || (font.name.contains("DejaVu") && font.embedded);
    }
    EXPECT_TRUE(cyrillic_embedded);

    // An entry without a gender makes the start list fail, as the writer requires one.
    register_participant("E", "Име E", "Фамилия", "", 4);
    add_group("IV", {"E"});
    prompts().clear();
    prompts().answer(app.folder() / "second.pdf");
    click("📄 Експорт в PDF");
    ASSERT_EQ(prompts().calls().back().kind, Kind::Error);
    EXPECT_TRUE(prompts().calls().back().text.startsWith("Грешка при експорт в PDF: "));
}

TEST_F(StartListPdfTest, AnUnreadableGroupIsFlaggedWithAnUnknownCount) {
    register_four();
    make_unreadable(add_group("I", {}));
    const std::filesystem::path file = app.folder() / "start.pdf";
    prompts().answer(file);
    click("📄 Експорт в PDF");
    EXPECT_EQ(prompts().calls().back().kind, Kind::Information);
    const QString text = test::PdfTools::text(file);
    // The unreadable group's count reads "?" and is followed by the warning, never by the text for
    // an empty group.
    EXPECT_TRUE(text.contains("Участници (?):")) << text.toStdString();
    EXPECT_TRUE(text.contains("⚠"));
    EXPECT_TRUE(text.contains("Списъкът с участници не може да бъде прочетен"));
    EXPECT_FALSE(text.contains("Няма участници в тази група"));
}

} // namespace
} // namespace tarvik
