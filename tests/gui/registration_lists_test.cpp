#include "registration_fixture.h"
#include "support/file_size_limit.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"
#include "support/time_zone.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

namespace tarvik::test {
namespace {

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class RegistrationListsTest : public RegistrationTest {
protected:
    // Two participants: one with a quote, a backslash and a tab in the surname, one without a
    // start number or a date.
    void store_two() {
        store_user("AB12CD34", "Иван", "Петров", "2026-12-02 08:05:09", 7, "\"Ваньо\" \\\t");
        store_user("0000FFFF", "Мария", "Иванова", DbValue(), DbValue(), "", 12, "Жена", "Ловеч");
    }

    DbRows users_without_ids() {
        DbRows rows = app.db.get_all_users();
        for (DbRow& row : rows) {
            row.set("id", DbValue());
        }
        return rows;
    }

    void save_list_named(const QString& name) {
        prompts().answer(name);
        click("💾 Запис на списък");
    }

    // Opens the picker and presses its button with the line of that list name selected (none
    // selected for an empty name).
    void load_list_named(const QString& name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (tab->list_picker.isNull()) {
            click("📖 Четене на списък");
        }
        ASSERT_FALSE(tab->list_picker.isNull());
        QListWidget* box = tab->list_picker_box;
        box->clearSelection();
        for (int i = 0; i < box->count(); ++i) {
            if (!name.isEmpty() && box->item(i)->text().startsWith(name + " (")) {
                box->setCurrentRow(i);
            }
        }
        click("📖 Зареди списък", tab->list_picker);
    }

    bool picker_open() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !tab->list_picker.isNull() && !tab->list_picker->isHidden();
    }

    void store_list(const QString& name, const QString& data) {
        ASSERT_TRUE(app.db.save_list(name, data).ok);
    }

    static QString question(int participants, int checkins) {
        return QStringLiteral("yes/no: Потвърждение / Зареждането на списъка ще изтрие всички %1 "
                              "участници и %2 чеквания на техните карти. Продължаване?")
            .arg(participants)
            .arg(checkins);
    }
    static QString refusal(const QString& reason) {
        return "error: Грешка / Грешка при четене на списъка: " + reason;
    }
};

TEST_F(RegistrationListsTest, ASavedListHoldsEveryParticipantInTheStoredLayout) {
    store_two();
    save_list_named("Пролет 2026");
    EXPECT_EQ(take_boxes(),
              (QStringList{"text: Запис на списък / Въведете име на списъка:",
                           "information: Успех / Списъкът 'Пролет 2026' е запазен успешно!"}));
    const QString stored = app.db.execute_safe_query("SELECT list_data FROM saved_lists", {}, true)
                               .row.value()[0]
                               .to_text();
    EXPECT_EQ(stored,
              R"([{"id": 1, "card_uid": "AB12CD34", "name": "Иван", "surname": "\"Ваньо\" \\\t", )"
              R"("family": "Петров", "gender": "Мъж", "age_group": 4, "settlement": "Троян", )"
              R"("start_number": 7, "registration_date": "2026-12-02 08:05:09"}, {"id": 2, )"
              R"("card_uid": "0000FFFF", "name": "Мария", "surname": "", "family": "Иванова", )"
              R"("gender": "Жена", "age_group": 12, "settlement": "Ловеч", "start_number": null, )"
              R"("registration_date": null}])");

    // The name is kept as typed and may repeat; cancel and an empty name save nothing.
    save_list_named("  Пролет 2026");
    save_list_named("  Пролет 2026");
    prompts().answer(ScriptedPrompts::Cancel{});
    click("💾 Запис на списък");
    save_list_named("");
    EXPECT_EQ(count("SELECT COUNT(*) FROM saved_lists WHERE list_name = '  Пролет 2026'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM saved_lists"), 3);

    // A store that refuses the list says so instead of the success box.
    fail_writes("CREATE TRIGGER no_lists BEFORE INSERT ON saved_lists "
                "BEGIN SELECT RAISE(ABORT, 'no lists'); END");
    take_boxes();
    save_list_named("отказан");
    EXPECT_EQ(take_boxes(),
              (QStringList{"text: Запис на списък / Въведете име на списъка:",
                           "error: Грешка / Грешка при запазване на списъка: no lists"}));
    fail_writes("DROP TRIGGER no_lists");

    // No participants: the list is "[]".
    app.db.execute_safe_query("DELETE FROM users");
    save_list_named("празен");
    EXPECT_EQ(app.db
                  .execute_safe_query("SELECT list_data FROM saved_lists WHERE list_name = ?",
                                      {"празен"}, true)
                  .row.value()[0]
                  .to_text(),
              "[]");
}

TEST_F(RegistrationListsTest, LoadingAListGivesBackItsParticipantsInPlaceOfAllOthers) {
    store_two();
    tab->refresh_users();
    const DbRows saved = users_without_ids();
    save_list_named("А");
    take_boxes();

    store_user("CCCC0003", "Ана", "Колева", "2026-12-03 10:00:00");
    store_checkin("AB12CD34", 1, 100);
    store_checkin("CCCC0003", 1, 100);
    store_checkin("EEEE0005", 1, 100); // a card nobody holds
    ASSERT_TRUE(app.db.add_sync_record(SyncHistory("CCCC0003", 1, 5, 6, 7)).ok);
    app.card_sync_cache["EEEE0005"] = CardSyncEntry{};
    tab->refresh_users();
    tab->edit_user(0);
    take_boxes();

    prompts().answer(true);
    load_list_named("А");
    EXPECT_EQ(take_boxes(),
              (QStringList{question(3, 2), "information: Успех / Списъкът е зареден успешно!"}));
    EXPECT_EQ(users_without_ids(), saved);
    EXPECT_TRUE(app.db.get_checkins_by_card("AB12CD34").empty());
    EXPECT_TRUE(app.db.get_checkins_by_card("CCCC0003").empty());
    EXPECT_TRUE(app.db.get_sync_history("CCCC0003").empty());
    EXPECT_EQ(app.db.get_checkins_by_card("EEEE0005").size(), 1u);
    EXPECT_TRUE(app.card_sync_cache.empty());
    EXPECT_FALSE(picker_open());
    ASSERT_EQ(tab->users_model->rowCount(), 2);
    EXPECT_EQ(user_cell(1, UsersTableModel::Date), "");
    // The form and its mode are the operator's: a load leaves them.
    EXPECT_TRUE(tab->edit_mode);
    EXPECT_EQ(field("Card UID:"), "CCCC0003");

    // The participant being edited went with the load: its save says so and changes nobody.
    click("💾 Запази");
    EXPECT_EQ(take_boxes(),
              QStringList{"error: Грешка / Грешка при запазване: Потребителят не е намерен!"});
    EXPECT_EQ(users_without_ids(), saved);
}

TEST_F(RegistrationListsTest, ABadListIsRefusedBeforeAnythingChanges) {
    store_two();
    tab->refresh_users();
    const DbRows before = app.db.get_all_users();
    store_checkin("AB12CD34", 1, 100);
    // Each refusal is shown and printed, asks nothing and leaves the picker open.
    const struct {
        const char* name;
        const char* data;
        const char* reason;
    } cases[] = {
        {"не е JSON", "[{\"card_uid\": ", "списъкът не е валиден JSON: ред 1, знак 15"},
        {"твърде голямо", R"([{"card_uid": "AA11", "age_group": 1e400}])",
         "списъкът не е валиден JSON: ред 1, знак 36 (твърде голямо число)"},
        {"обект", "{}", "списъкът не е JSON масив"},
        {"числа", "[1, 2]", "запис 1 не е JSON обект"},
        {"повторена карта", R"([{"card_uid": "AA11"}, {"card_uid": "AA11"}])",
         "запис 2: картата AA11 се повтаря"},
        {"число за име", R"([{"card_uid": "AA11", "name": 5}])",
         "запис 1: полето name трябва да е текст"},
        {"празен текст", "", "списъкът е празен"},
    };
    for (const auto& c : cases) {
        store_list(c.name, c.data);
    }
    // A list deleted while the picker shows it has no text either.
    store_list("изтрит", "[]");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        load_list_named(c.name);
        const QStringList boxes = take_boxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], refusal(c.reason));
        EXPECT_TRUE(console.contains(boxes[0].mid(QStringLiteral("error: Грешка / ").size())))
            << console.lines().join('\n').toStdString();
        EXPECT_TRUE(picker_open());
        EXPECT_EQ(app.db.get_all_users(), before);
        EXPECT_EQ(app.db.get_checkins_by_card("AB12CD34").size(), 1u);
    }
    app.db.execute_safe_query("DELETE FROM saved_lists WHERE list_name = 'изтрит'");
    load_list_named("изтрит");
    EXPECT_EQ(take_boxes(), QStringList{refusal("списъкът е празен")});
    EXPECT_TRUE(picker_open());

    load_list_named("");
    EXPECT_EQ(take_boxes(), QStringList{"warning: Предупреждение / Моля, изберете списък!"});
    EXPECT_TRUE(picker_open());

    // A store that refuses the inserts changes nothing and says so.
    store_list("добър", R"([{"card_uid": "BEEF"}])");
    tab->list_picker->close();
    fail_writes("CREATE TRIGGER no_insert BEFORE INSERT ON users "
                "BEGIN SELECT RAISE(ABORT, 'full'); END");
    prompts().answer(true);
    load_list_named("добър");
    EXPECT_EQ(take_boxes(), (QStringList{question(2, 1), "error: Грешка / Грешка при зареждане "
                                                         "на списъка: full"}));
    EXPECT_TRUE(picker_open());
    EXPECT_EQ(app.db.get_all_users(), before);
    EXPECT_EQ(app.db.get_checkins_by_card("AB12CD34").size(), 1u);
}

TEST_F(RegistrationListsTest, ALoadOverStoredParticipantsAsksFirst) {
    store_two();
    store_checkin("AB12CD34", 1, 100);
    store_checkin("AB12CD34", 2, 200, "C", 2); // every route option goes
    store_checkin("0000FFFF", 1, 100);
    store_checkin("EEEE0005", 1, 100); // a card nobody holds stays
    store_list("нов", R"([{"card_uid": "BEEF", "name": "Ана"}])");
    const DbRows before = app.db.get_all_users();

    // "No" changes nothing and keeps the picker.
    prompts().answer(false);
    load_list_named("нов");
    EXPECT_EQ(take_boxes(), QStringList{question(2, 3)});
    EXPECT_EQ(app.db.get_all_users(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM checkins"), 4);
    EXPECT_TRUE(picker_open());

    prompts().answer(true);
    load_list_named("нов");
    EXPECT_EQ(take_boxes(),
              (QStringList{question(2, 3), "information: Успех / Списъкът е зареден успешно!"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE card_uid = 'BEEF'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM checkins"), 1);
    EXPECT_FALSE(picker_open());

    // Nobody stored: nothing to lose, nothing asked.
    store_list("празен", "[]");
    app.db.execute_safe_query("DELETE FROM users");
    load_list_named("празен");
    EXPECT_EQ(take_boxes(), QStringList{"information: Успех / Списъкът е зареден успешно!"});

    // A count that cannot be read asks nothing and loads nothing.
    store_user("AB12CD34", "Иван", "Петров", "2026-12-02 08:05:09");
    drop_table_behind_the_store(app.db, "checkins");
    load_list_named("нов");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Грешка при зареждане на списъка: no such "
                                        "table: checkins"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE card_uid = 'AB12CD34'"), 1);
    EXPECT_TRUE(picker_open());
}

// A registration date stays when it is a real date and time of day, whatever the local clock
// does at that hour; only a text of another form or an impossible date becomes the load's time.
TEST_F(RegistrationListsTest, ALoadKeepsEveryRealRegistrationDateInAnyTimeZone) {
    const struct {
        const char* date;
        bool kept;
    } dates[] = {
        {"2025-03-30 03:30:00", true}, // the hour Sofia's clocks skip in spring
        {"2025-10-26 03:30:00", true}, // the hour they pass twice in autumn
        {"2024-02-29 23:59:59", true},  {"2025-02-29 10:00:00", false},
        {"2025-03-30 24:00:00", false}, {"2025-03-30 03:60:00", false},
        {"2025-3-30 03:30:00", false},  {"2025-03-30T03:30:00", false},
        {"30.03.2025 03:30:00", false},
    };
    const QRegularExpression stamp_form("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$");
    for (const char* zone : {"EET-2EEST,M3.5.0/3,M10.5.0/4", "UTC0"}) {
        SCOPED_TRACE(zone);
        const ScopedTimeZone in_zone(zone);
        QStringList entries;
        for (std::size_t i = 0; i < std::size(dates); ++i) {
            entries.append(QStringLiteral(R"({"card_uid": "C%1", "registration_date": "%2"})")
                               .arg(i)
                               .arg(QString::fromLatin1(dates[i].date)));
        }
        store_list(zone, "[" + entries.join(", ") + "]");
        app.db.execute_safe_query("DELETE FROM users");
        load_list_named(zone);
        ASSERT_EQ(take_boxes(), QStringList{"information: Успех / Списъкът е зареден успешно!"});
        for (std::size_t i = 0; i < std::size(dates); ++i) {
            SCOPED_TRACE(dates[i].date);
            const QString stored = app.db.get_user_by_card(QStringLiteral("C%1").arg(i))
                                       .value()["registration_date"]
                                       .to_text();
            if (dates[i].kept) {
                EXPECT_EQ(stored, dates[i].date);
            } else {
                EXPECT_NE(stored, dates[i].date);
                EXPECT_TRUE(stamp_form.match(stored).hasMatch()) << stored.toStdString();
            }
        }
    }
}

// Every whole number the form takes comes back from a saved list as it was stored.
TEST_F(RegistrationListsTest, StartNumbersAtEveryBoundaryComeBackFromASavedList) {
    constexpr std::int64_t exact = std::int64_t{1} << 53; // a double's last exact whole number
    const std::int64_t numbers[] = {
        exact - 1,
        exact,
        exact + 1,
        -exact + 1,
        -exact,
        -exact - 1,
        8999999999999999,
        9000000000000000,
        -9000000000000000,
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
    };
    int card = 0;
    for (const std::int64_t number : numbers) {
        fill(complete_form(QStringLiteral("AA%1").arg(++card, 4, 10, QLatin1Char('0'))));
        type("Стартов номер:", QString::number(number));
        click("💾 Запази");
    }
    ASSERT_EQ(count("SELECT COUNT(*) FROM users"), static_cast<std::int64_t>(std::size(numbers)));
    const DbRows saved = users_without_ids();
    save_list_named("граници");
    take_boxes();

    prompts().answer(true);
    load_list_named("граници");
    ASSERT_EQ(take_boxes(), (QStringList{question(static_cast<int>(std::size(numbers)), 0),
                                         "information: Успех / Списъкът е зареден успешно!"}));
    const DbRows loaded = users_without_ids();
    ASSERT_EQ(loaded.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i]["card_uid"].to_text().toStdString());
        for (const QString& column : saved[i].columns()) {
            EXPECT_EQ(loaded[i][column], saved[i][column]) << column.toStdString();
        }
    }
}

// A participants read that fails is never taken for an empty table: the operation says so and
// stores, writes or claims nothing.
TEST_F(RegistrationListsTest, AFailedParticipantsReadIsShownAndNeverTakenForNoParticipants) {
    const TempFolder out;
    const std::filesystem::path file = out / "списък.txt";
    std::ofstream(file) << "earlier";
    store_two();
    drop_table_behind_the_store(app.db, "users");
    const QString error = "no such table: users";

    save_list_named("празен?");
    EXPECT_EQ(take_boxes(),
              (QStringList{"text: Запис на списък / Въведете име на списъка:",
                           "error: Грешка / Грешка при запазване на списъка: " + error}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM saved_lists"), 0);

    prompts().answer(file);
    click("📄 Експорт в TXT");
    const QStringList export_boxes = take_boxes();
    ASSERT_EQ(export_boxes.size(), 2);
    EXPECT_EQ(export_boxes[1], "error: Грешка / Грешка при експорт: " + error);
    EXPECT_EQ(read_file(file), "earlier");

    // The card capture: the form is not prepared as for a new card.
    type("Име:", "Мария");
    tab->auto_fill_card_uid("AB12CD34");
    calls().run_all();
    const QString lookup = "Грешка при търсене на потребител: " + error;
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / " + lookup});
    EXPECT_EQ(logs(), QStringList{"❌ " + lookup});
    EXPECT_TRUE(console.contains(lookup));
    EXPECT_EQ(field("Card UID:"), "AB12CD34");
    EXPECT_EQ(field("Име:"), "Мария");
}

// The TXT list names each participant's age by its label: labels that cannot be read are no
// reason to print the bare numbers.
TEST_F(RegistrationListsTest, ATxtListWhoseAgeLabelsCannotBeReadIsNotWritten) {
    const TempFolder out;
    const std::filesystem::path file = out / "списък.txt";
    store_two();
    drop_table_behind_the_store(app.db, "control_times");
    prompts().answer(file);
    click("📄 Експорт в TXT");
    const QStringList boxes = take_boxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], "error: Грешка / Грешка при експорт: no such table: control_times");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RegistrationListsTest, ThePickerListsEverySavedListNewestFirst) {
    click("📖 Четене на списък");
    EXPECT_EQ(take_boxes(), QStringList{"information: Информация / Няма запазени списъци!"});
    EXPECT_TRUE(tab->list_picker.isNull());

    app.db.execute_safe_query("INSERT INTO saved_lists (list_name, list_data, created_at) "
                              "VALUES ('А', '[]', '2026-12-01 10:00:00'), "
                              "('А', '[]', '2026-12-03 10:00:00'), "
                              "('Б', '[]', '2026-12-02 10:00:00')");
    click("📖 Четене на списък");
    ASSERT_FALSE(tab->list_picker.isNull());
    EXPECT_EQ(tab->list_picker->windowTitle(), "Избор на списък");
    EXPECT_EQ(tab->list_picker->size(), QSize(400, 300));
    QStringList lines;
    for (int i = 0; i < tab->list_picker_box->count(); ++i) {
        lines.append(tab->list_picker_box->item(i)->text());
    }
    EXPECT_EQ(lines, (QStringList{"А (2026-12-03 10:00:00)", "Б (2026-12-02 10:00:00)",
                                  "А (2026-12-01 10:00:00)"}));
    EXPECT_FALSE(tab->list_picker->isModal());
}

// A list whose data cannot be read is refused with the store's reason, never as an empty list.
TEST_F(RegistrationListsTest, AListWhoseDataCannotBeReadIsRefusedWithTheStoresReason) {
    store_two();
    store_list("А", R"([{"card_uid": "BEEF"}])");
    tab->refresh_users();
    for (const StoreFault& fault :
         {StoreFault::dropped("saved_lists"), StoreFault::held(), StoreFault::random_bytes()}) {
        SCOPED_TRACE(fault.name());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        click("📖 Четене на списък");
        ASSERT_FALSE(tab->list_picker.isNull());
        BrokenStore broken(app.db, fault);
        load_list_named("А");
        EXPECT_EQ(take_boxes(),
                  QStringList{refusal(StoreFault::read_error(app.db, "saved_lists"))});
        EXPECT_TRUE(picker_open());
        tab->list_picker->close();
    }
    EXPECT_EQ(app.db.get_all_users().size(), 2u);
}

TEST_F(RegistrationListsTest, ASavedListsReadThatFailsIsAnErrorNeverNoSavedLists) {
    store_list("А", "[]");
    std::unique_ptr<SQLite::Database> other;
    const struct {
        const char* fault;
        std::function<void()> make;
        QString error;
    } cases[] = {
        {"held by another program",
         [&] {
             other = std::make_unique<SQLite::Database>(app.config.DATABASE_PATH,
                                                        SQLite::OPEN_READWRITE);
             other->exec("BEGIN EXCLUSIVE");
         },
         "базата данни е заета от друга програма: затворете програмата, която използва файла на "
         "базата данни, и опитайте отново (database is locked)"},
        {"the table taken away", [&] { drop_table_behind_the_store(app.db, "saved_lists"); },
         "no such table: saved_lists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        c.make();
        click("📖 Четене на списък");
        EXPECT_EQ(take_boxes(),
                  QStringList{"error: Грешка / Грешка при зареждане на списъка: " + c.error});
        EXPECT_TRUE(tab->list_picker.isNull());
        other.reset();
    }
}

TEST_F(RegistrationListsTest, TheTxtListMatchesTheExpectedFile) {
    app.db.execute_safe_query("DELETE FROM control_times WHERE age_group = 7 AND gender = 'Мъж'");
    store_user("AB12CD34", "Иван", "Петров", "2026-05-02 09:30:00", 7);
    store_user("0000FFFF", "Мария", "Георгиева-Стоянова", "2026-05-01 08:00:00", 0, "Иванова", 12,
               "Жена", "Ловеч");
    store_user("12345678", "Георги", "Димитров", DbValue(), DbValue(), "", 7, "Мъж", "Сопот");
    const TempFolder out;
    const std::filesystem::path file = out / "списък.txt";
    prompts().answer(file);
    click("📄 Експорт в TXT");
    const auto& dialog = prompts().calls().front();
    EXPECT_EQ(dialog.kind, Kind::SaveFile);
    EXPECT_EQ(dialog.text,
              path_to_qstring(app.config.USER_LISTS_DIR / "users_list_20261215_183005.txt"));
    EXPECT_EQ(prompts().calls().back().text,
              "Списъкът е експортиран във файл: " + path_to_qstring(file));
    EXPECT_EQ(read_file(file),
              read_file(std::filesystem::path(TARVIK_EXPECTED_DIR) / "users_list.txt"));

    app.db.execute_safe_query("DELETE FROM users");
    prompts().answer(file);
    click("📄 Експорт в TXT");
    EXPECT_EQ(read_file(file),
              read_file(std::filesystem::path(TARVIK_EXPECTED_DIR) / "users_list_empty.txt"));

    // Cancel writes nothing; a folder that is not there is an error, not a success.
    take_boxes();
    prompts().answer(ScriptedPrompts::Cancel{});
    click("📄 Експорт в TXT");
    prompts().answer(out / "няма" / "списък.txt");
    click("📄 Експорт в TXT");
    const QStringList boxes = take_boxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[2].startsWith("error: Грешка / Грешка при експорт: "))
        << boxes[2].toStdString();

    // A disk that fills up midway: the error, and the earlier file of that name stays whole.
    store_user("AB12CD34", "Иван", "Петров", "2026-05-02 09:30:00", 7);
    const std::string earlier = read_file(file);
    prompts().answer(file);
    {
        const FileSizeLimit limit(300);
        click("📄 Експорт в TXT");
    }
    const QStringList full = take_boxes();
    ASSERT_EQ(full.size(), 2);
    EXPECT_TRUE(full[1].startsWith("error: Грешка / Грешка при експорт: "))
        << full[1].toStdString();
    EXPECT_EQ(read_file(file), earlier);
}

} // namespace
} // namespace tarvik::test
