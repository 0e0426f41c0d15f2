#include "registration_fixture.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QEvent>
#include <fstream>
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

    load_list_named("А");
    EXPECT_EQ(take_boxes(), QStringList{"information: Успех / Списъкът е зареден успешно!"});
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
    const struct {
        const char* name;
        const char* data;
    } cases[] = {
        {"не е JSON", "[{\"card_uid\": "},
        {"обект", "{}"},
        {"числа", "[1, 2]"},
        {"повторена карта", R"([{"card_uid": "AA11"}, {"card_uid": "AA11"}])"},
        {"число за име", R"([{"card_uid": "AA11", "name": 5}])"},
    };
    for (const auto& c : cases) {
        store_list(c.name, c.data);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        load_list_named(c.name);
        EXPECT_TRUE(take_boxes().isEmpty());
        EXPECT_TRUE(console.contains("Грешка при четене на списъка: "))
            << console.lines().join('\n').toStdString();
        EXPECT_TRUE(picker_open());
        EXPECT_EQ(app.db.get_all_users(), before);
        EXPECT_EQ(app.db.get_checkins_by_card("AB12CD34").size(), 1u);
    }

    // An empty text is no list: nothing happens and the picker stays.
    store_list("празен текст", "");
    tab->list_picker->close();
    load_list_named("празен текст");
    EXPECT_TRUE(take_boxes().isEmpty());
    EXPECT_TRUE(picker_open());

    load_list_named("");
    EXPECT_EQ(take_boxes(), QStringList{"warning: Предупреждение / Моля, изберете списък!"});
    EXPECT_TRUE(picker_open());

    // A store that refuses the inserts changes nothing and says so.
    store_list("добър", R"([{"card_uid": "BEEF"}])");
    tab->list_picker->close();
    fail_writes("CREATE TRIGGER no_insert BEFORE INSERT ON users "
                "BEGIN SELECT RAISE(ABORT, 'full'); END");
    load_list_named("добър");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Грешка при зареждане на списъка: full"});
    EXPECT_TRUE(picker_open());
    EXPECT_EQ(app.db.get_all_users(), before);
    EXPECT_EQ(app.db.get_checkins_by_card("AB12CD34").size(), 1u);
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
