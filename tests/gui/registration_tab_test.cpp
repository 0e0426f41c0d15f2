#include "fake_reader.h"
#include "registration_fixture.h"
#include "support/store_faults.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

namespace tarvik::test {
namespace {

using namespace std::chrono_literals;

const QString kDuplicate = QStringLiteral("Карта с този UID вече е регистрирана!");

TEST_F(RegistrationTest, ADetectedCardReachesTheFormHalfASecondAfterItIsHandedOver) {
    store_user("AB12CD34", "Иван", "Петров", "2026-12-01 08:00:00", 0, "Георгиев", 12, "Жена",
               "Непознато");
    store_checkin("AB12CD34", 13, 3600, "S");
    app.notebook->setCurrentIndex(AppInterface::SerialPageIndex);

    // The intake accepts the detection and hands it to the screen.
    app.process_serial_data("CARD_DETECTED:AB12CD34\r\n");
    ASSERT_EQ(app.accepted_detections, QStringList{"AB12CD34"});
    tab->auto_fill_card_uid(app.accepted_detections.last());
    EXPECT_EQ(app.notebook->currentIndex(), AppInterface::RegistrationPageIndex);
    calls().advance(499);
    EXPECT_EQ(field("Card UID:"), "");
    calls().advance(1);
    EXPECT_EQ(field("Card UID:"), "AB12CD34");
    EXPECT_EQ(field("Име:"), "Иван");
    EXPECT_EQ(field("Презиме:"), "Георгиев");
    EXPECT_EQ(field("Фамилия:"), "Петров");
    EXPECT_EQ(field("Стартов номер:"), "0");
    EXPECT_EQ(chosen("Пол:"), "Жена");
    EXPECT_EQ(chosen("Възрастова група:"), "12. 70+");
    // A settlement not in the list shows under "Друг" in the open custom row.
    EXPECT_EQ(chosen("Селище:"), "Друг");
    EXPECT_FALSE(tab->custom_settlement_frame->isHidden());
    EXPECT_EQ(tab->custom_settlement_entry->text(), "Непознато");
    EXPECT_EQ(logs().last(), "📋 Заредена карта: Иван Петров");

    // The card's check-ins follow 800 ms after the fill.
    calls().advance(799);
    EXPECT_EQ(tab->checkins_model->rowCount(), 0);
    calls().advance(1);
    ASSERT_EQ(tab->checkins_model->rowCount(), 1);
    EXPECT_EQ(checkin_cell(0, RegCheckinsModel::Time), "🏁 01:00:00 (СТАРТ)");

    // A new card empties every field but its UID.
    tab->auto_fill_card_uid("0000FFFF");
    calls().advance(1300);
    EXPECT_EQ(field("Card UID:"), "0000FFFF");
    for (const QString label : {"Име:", "Презиме:", "Фамилия:", "Стартов номер:"}) {
        EXPECT_EQ(field(label), "") << label.toStdString();
    }
    for (const QString label : {"Пол:", "Възрастова група:", "Селище:"}) {
        EXPECT_EQ(chosen(label), "") << label.toStdString();
    }
    EXPECT_TRUE(tab->custom_settlement_frame->isHidden());
    EXPECT_EQ(logs().last(), "🆕 Нова карта за регистрация: 0000FFFF");
    ASSERT_EQ(tab->checkins_model->rowCount(), 1);
    EXPECT_EQ(checkin_cell(0, RegCheckinsModel::Device), "Няма чеквания");
    EXPECT_TRUE(take_boxes().isEmpty());
}

TEST_F(RegistrationTest, ACapturedUidIsTakenExactlyAsItCame) {
    store_user("AB12CD34", "Иван", "Петров", "2026-12-01 08:00:00");

    // Lower case is another card: prepared as new, and its save meets the registered one.
    app.process_serial_data("CARD_DETECTED:ab12cd34\r\n");
    tab->auto_fill_card_uid(app.accepted_detections.last());
    calls().advance(500);
    EXPECT_EQ(field("Card UID:"), "ab12cd34");
    EXPECT_EQ(field("Име:"), "");
    EXPECT_EQ(logs().last(), "🆕 Нова карта за регистрация: ab12cd34");
    Form form = complete_form("ab12cd34");
    fill(form);
    click("💾 Запази");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / " + kDuplicate});
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);

    // A letter beyond F stays in the field and stops there: nothing else changes.
    calls().run_all();
    type("Име:", "Мария");
    tab->auto_fill_card_uid("04G1");
    calls().advance(500);
    EXPECT_EQ(field("Card UID:"), "04G1");
    EXPECT_EQ(field("Име:"), "Мария");
    EXPECT_EQ(logs().last(), "⚠️ Невалиден UID формат: 04G1");
    EXPECT_EQ(calls().pending(), 0);

    // Nothing to take, nothing happens.
    tab->auto_fill_card_uid("");
    tab->auto_fill_card_uid("None");
    EXPECT_EQ(calls().pending(), 0);

    // The last card wins.
    tab->auto_fill_card_uid("11112222");
    calls().advance(200);
    tab->auto_fill_card_uid("33334444");
    calls().run_all();
    EXPECT_EQ(field("Card UID:"), "33334444");
}

TEST_F(RegistrationTest, SaveEditAndDeleteAParticipant) {
    Form form = complete_form(" ab12cd34 ");
    form.surname = "Георгиев";
    fill(form);
    click("💾 Запази");
    EXPECT_EQ(take_boxes(),
              QStringList{"information: Успех / Потребителят Иван Петров е регистриран успешно!"});
    const std::optional<DbRow> stored = app.db.get_user_by_card("AB12CD34");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["surname"].to_text(), "Георгиев");
    EXPECT_EQ((*stored)["age_group"].to_int(), 4);
    EXPECT_EQ((*stored)["start_number"].to_int(), 7);
    ASSERT_EQ(tab->users_model->rowCount(), 1);
    EXPECT_EQ(user_cell(0, UsersTableModel::CardUid), "AB12CD34");
    EXPECT_EQ(user_cell(0, UsersTableModel::Age), "21");
    EXPECT_EQ(field("Card UID:"), "");
    EXPECT_EQ(tab->checkins_model->rowCount(), 1); // the saved card's (no) check-ins

    // The same card again is refused and the form stays filled.
    fill(complete_form("AB12CD34"));
    click("💾 Запази");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / " + kDuplicate});
    EXPECT_EQ(field("Име:"), "Иван");
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);

    // Edit (a double click on the line does what the button does): the card stays whatever the
    // UID field says; the rest is updated.
    emit tab->user_tree->doubleClicked(tab->users_model->index(0, UsersTableModel::Name));
    EXPECT_EQ(take_boxes(), QStringList{"information: Информация / Режим на редактиране на "
                                        "потребител: Иван Петров"});
    EXPECT_TRUE(tab->edit_mode);
    EXPECT_EQ(field("Card UID:"), "AB12CD34");
    EXPECT_EQ(field("Презиме:"), "Георгиев");
    type("Card UID:", "ffff0000");
    type("Име:", "Петър");
    click("💾 Запази");
    EXPECT_EQ(
        take_boxes(),
        QStringList{"information: Успех / Потребителят Петър Петров е актуализиран успешно!"});
    EXPECT_FALSE(tab->edit_mode);
    EXPECT_EQ(app.db.get_user_by_card("AB12CD34").value()["name"].to_text(), "Петър");
    EXPECT_FALSE(app.db.get_user_by_card("FFFF0000"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);

    // Delete: "no" keeps everything; "yes" takes the card's check-ins, sync rows and cache entry.
    store_checkin("AB12CD34", 1, 100);
    store_checkin("CCCC0000", 1, 100);
    for (const char* card : {"AB12CD34", "CCCC0000"}) {
        ASSERT_TRUE(app.db.add_sync_record(SyncHistory(card, 1, 5, 6, 7)).ok);
        app.card_sync_cache[card] = CardSyncEntry{};
    }
    const QString question = "Сигурни ли сте, че искате да изтриете потребителя:\nИме: Петър "
                             "Петров\nCard UID: AB12CD34";
    select_user_row(0);
    prompts().answer(false);
    click("🗑️ Изтрий избран");
    EXPECT_EQ(take_boxes(), QStringList{"yes/no: Потвърждение / " + question});
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);

    tab->refresh_reg_checkins("AB12CD34");
    prompts().answer(true);
    click("🗑️ Изтрий избран");
    EXPECT_EQ(take_boxes(),
              (QStringList{"yes/no: Потвърждение / " + question,
                           "information: Успех / Потребителят Петър Петров е изтрит успешно!"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 0);
    EXPECT_EQ(tab->users_model->rowCount(), 0);
    EXPECT_EQ(tab->checkins_model->rowCount(), 0);
    EXPECT_TRUE(app.db.get_checkins_by_card("AB12CD34").empty());
    EXPECT_TRUE(app.db.get_sync_history("AB12CD34").empty());
    EXPECT_EQ(app.db.get_checkins_by_card("CCCC0000").size(), 1u);
    EXPECT_EQ(app.db.get_sync_history("CCCC0000").size(), 1u);
    EXPECT_FALSE(app.card_sync_cache.contains("AB12CD34"));
    EXPECT_TRUE(app.card_sync_cache.contains("CCCC0000"));

    // Nothing selected.
    click("✏️ Редактирай избран");
    click("🗑️ Изтрий избран");
    EXPECT_EQ(take_boxes(),
              (QStringList{"warning: Предупреждение / Моля, изберете потребител за редактиране!",
                           "warning: Предупреждение / Моля, изберете потребител за изтриване!"}));
}

// Another card ends the editing, so its participant's data can never be saved over the edited
// one; the edited participant's own card (exactly as stored) keeps it, refilled from the store.
TEST_F(RegistrationTest, ACardCapturedWhileEditingEndsTheEditingUnlessItIsTheEditedCard) {
    store_user("AAAA0001", "Иван", "Петров", "2026-12-01 08:00:00");
    store_user("BBBB0002", "Мария", "Иванова", "2026-12-02 08:00:00", 3, "", 2, "Жена");
    const struct {
        const char* card;
        bool keeps_editing;
        const char* name_after; // the name field once the card is in
        QString save_box;
    } cases[] = {
        {"AAAA0001", true, "Иван",
         "information: Успех / Потребителят Петко Петров е актуализиран успешно!"},
        {"aaaa0001", false, "", "error: Грешка / " + kDuplicate},
        {"BBBB0002", false, "Мария", "error: Грешка / " + kDuplicate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        app.db.execute_safe_query("UPDATE users SET name = 'Иван' WHERE card_uid = 'AAAA0001'");
        tab->refresh_users();
        select_user_row(1); // newest first: Иван is the second line
        click("✏️ Редактирай избран");
        ASSERT_TRUE(tab->edit_mode);
        type("Име:", "Петко");
        take_boxes();

        tab->auto_fill_card_uid(c.card);
        calls().run_all();
        EXPECT_EQ(tab->edit_mode, c.keeps_editing);
        EXPECT_EQ(tab->current_edit_id.has_value(), c.keeps_editing);
        EXPECT_EQ(field("Име:"), c.name_after);

        Form form = complete_form(c.card);
        form.name = "Петко";
        fill(form);
        click("💾 Запази");
        EXPECT_EQ(take_boxes(), QStringList{c.save_box});
        EXPECT_EQ(app.db.get_user_by_card("AAAA0001").value()["name"].to_text(),
                  c.keeps_editing ? "Петко" : "Иван");
        EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 2);
    }
}

TEST_F(RegistrationTest, TheSaveChecksTheFormInItsOrder) {
    const QString uid_rule =
        "Невалиден UID формат! UID трябва да съдържа само букви A-F и цифри 0-9.";
    struct Case {
        const char* what;
        Form form;
        QString warning; // empty: the save registers the card
        QString stored_uid = {};
    };
    const auto with = [](const QString& uid, auto change) {
        Form form = complete_form(uid);
        change(form);
        return form;
    };
    const std::vector<Case> cases = {
        {"empty UID", with("  ", [](Form&) {}), "Моля, въведете Card UID!"},
        {"no name before no family", with("ABCD", [](Form& f) { f.name = f.family = " "; }),
         "Моля, въведете име!"},
        {"no family", with("ABCD", [](Form& f) { f.family = ""; }), "Моля, въведете фамилия!"},
        {"no gender", with("ABCD", [](Form& f) { f.gender = ""; }), "Моля, изберете пол!"},
        {"no age group before a bad UID", with("XYZ", [](Form& f) { f.age = ""; }),
         "Моля, изберете възрастова група!"},
        {"no settlement", with("ABCD", [](Form& f) { f.settlement = ""; }),
         "Моля, изберете селище!"},
        {"custom settlement empty", with("ABCD", [](Form& f) { f.settlement = "Друг"; }),
         "Моля, въведете селище!"},
        {"three characters", complete_form("ABC"), uid_rule},
        {"seventeen characters", complete_form("0123456789ABCDEF0"), uid_rule},
        {"inner blank", complete_form("AB CD"), uid_rule},
        {"letter beyond F", complete_form("12G4"), uid_rule},
        {"bad UID before a bad start number", with("12G4", [](Form& f) { f.start_number = "x"; }),
         uid_rule},
        {"start number not whole", with("ABCD", [](Form& f) { f.start_number = "12a"; }),
         "Стартовият номер трябва да е число!"},
        {"blanks and lower case", complete_form(" ab12cd34 "), "", "AB12CD34"},
        {"four characters", complete_form("00ff"), "", "00FF"},
        {"sixteen characters", complete_form("0123456789abcdef"), "", "0123456789ABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(c.form);
        click("💾 Запази");
        const QStringList boxes = take_boxes();
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(boxes[0].startsWith("information: Успех")) << boxes[0].toStdString();
            EXPECT_TRUE(app.db.get_user_by_card(c.stored_uid));
        } else {
            EXPECT_EQ(boxes[0], "warning: Предупреждение / " + c.warning);
            EXPECT_EQ(field("Име:"), c.form.name); // the form is left as it was
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 3);
}

TEST_F(RegistrationTest, ASettlementTypedUnderOtherIsStoredEvenWhenTheSaveIsRefused) {
    Form form = complete_form("12G4");
    form.settlement = "Друг";
    form.custom = "  Нова Махала ";
    fill(form);
    EXPECT_FALSE(tab->custom_settlement_frame->isHidden());
    click("💾 Запази");
    EXPECT_EQ(take_boxes(),
              QStringList{"warning: Предупреждение / Невалиден UID формат! UID трябва да съдържа "
                          "само букви A-F и цифри 0-9."});
    EXPECT_EQ(count("SELECT COUNT(*) FROM settlements WHERE settlement_name = 'Нова Махала'"), 1);
    EXPECT_GE(combo("Селище:")->findText("Нова Махала"), 0);
    EXPECT_EQ(chosen("Селище:"), "Друг");

    // A name already stored is used as it is, without an error line.
    type("Card UID:", "12F4");
    console.clear();
    click("💾 Запази");
    EXPECT_EQ(take_boxes().size(), 1);
    for (const QString& line : console.lines()) {
        EXPECT_FALSE(line.contains("Грешка") || line.contains("UNIQUE")) << line.toStdString();
    }
    EXPECT_EQ(app.db.get_user_by_card("12F4").value()["settlement"].to_text(), "Нова Махала");
    EXPECT_EQ(count("SELECT COUNT(*) FROM settlements WHERE settlement_name = 'Нова Махала'"), 1);

    // Only the operator's pick opens or closes the row.
    pick("Селище:", "Троян");
    EXPECT_TRUE(tab->custom_settlement_frame->isHidden());
    pick("Селище:", "Друг");
    EXPECT_FALSE(tab->custom_settlement_frame->isHidden());
}

TEST_F(RegistrationTest, AFailedWriteShowsTheErrorAndKeepsTheForm) {
    fail_writes("CREATE TRIGGER no_insert BEFORE INSERT ON users "
                "BEGIN SELECT RAISE(ABORT, 'no room'); END");
    fill(complete_form("AB12CD34"));
    click("💾 Запази");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Грешка при запазване: no room"});
    EXPECT_EQ(field("Card UID:"), "AB12CD34");
    EXPECT_EQ(field("Име:"), "Иван");
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 0);

    fail_writes("DROP TRIGGER no_insert");
    store_user("AB12CD34", "Иван", "Петров", "2026-12-01 08:00:00");
    tab->refresh_users();
    fail_writes("CREATE TRIGGER no_update BEFORE UPDATE ON users "
                "BEGIN SELECT RAISE(ABORT, 'read only'); END");
    select_user_row(0);
    click("✏️ Редактирай избран");
    take_boxes();
    type("Име:", "Петър");
    click("💾 Запази");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Грешка при запазване: read only"});
    EXPECT_TRUE(tab->edit_mode);
    EXPECT_EQ(field("Име:"), "Петър");
    EXPECT_EQ(app.db.get_user_by_card("AB12CD34").value()["name"].to_text(), "Иван");

    store_checkin("AB12CD34", 1, 100);
    fail_writes("CREATE TRIGGER no_delete BEFORE DELETE ON users "
                "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    select_user_row(0);
    prompts().answer(true);
    click("🗑️ Изтрий избран");
    EXPECT_EQ(take_boxes().last(), "error: Грешка / Грешка при изтриване: kept");
    EXPECT_EQ(tab->users_model->rowCount(), 1);
    EXPECT_EQ(app.db.get_checkins_by_card("AB12CD34").size(), 1u);
}

// A card lookup that fails is neither a free card nor a missing participant: the save inserts
// nothing and the edit does not claim the participant is gone; each says what went wrong.
TEST_F(RegistrationTest, AFailedLookupIsNeitherAFreeCardNorAMissingParticipant) {
    store_user("AB12CD34", "Иван", "Петров", "2026-12-01 08:00:00");
    tab->refresh_users();
    // The lookups read the date column; the insert leaves it to its default.
    fail_writes("ALTER TABLE users RENAME COLUMN registration_date TO made_at");
    const QString error = "no such column: registration_date";

    select_user_row(0);
    click("✏️ Редактирай избран");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Грешка при редактиране: " + error});
    EXPECT_TRUE(console.contains("Грешка при редактиране: " + error));
    EXPECT_FALSE(tab->edit_mode);

    fill(complete_form("0000FFFF"));
    click("💾 Запази");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Грешка при запазване: " + error});
    EXPECT_TRUE(console.contains("Грешка при запазване: " + error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(field("Card UID:"), "0000FFFF");
}

// Both tables are read again after every save, on every card and after a restore, and every
// captured card is looked up: a read that fails keeps the lines shown (never another card's
// check-ins for this one), is said on the console every time and in one error box per run of
// failures, whichever read fails and however the store fails.
TEST_F(RegistrationTest, AFailedReadOfEitherTableKeepsItsLinesAndIsSaidOncePerRun) {
    store_user("AB12CD34", "Иван", "Петров", "2026-12-01 08:00:00");
    store_checkin("AB12CD34", 13, 3600, "S");
    const auto lines = [](const QAbstractItemModel* model) {
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells << model->index(row, column).data().toString();
            }
            shown << cells.join("¦");
        }
        return shown;
    };
    tab->refresh_users();
    tab->refresh_reg_checkins("AB12CD34");
    const QStringList users = lines(tab->users_model);
    const QStringList checkins = lines(tab->checkins_model);
    ASSERT_EQ(users.size(), 1);
    ASSERT_EQ(checkins.size(), 1);
    ASSERT_TRUE(checkins[0].contains("СТАРТ"));

    const QString users_text = "Грешка при обновяване на списъка с потребители: ";
    const QString checkins_text = "Грешка при обновяване на чеквания в регистрация: ";
    for (const StoreFault& fault :
         {StoreFault::dropped("users"), StoreFault::dropped("control_times"),
          StoreFault::dropped("checkins"), StoreFault::held(), StoreFault::random_bytes()}) {
        SCOPED_TRACE(fault.name());
        prompts().clear();
        console.clear();
        QStringList boxes;
        {
            BrokenStore broken(app.db, fault);
            const std::string read =
                fault.kind == StoreFault::Kind::DroppedTable ? fault.table : "checkins";
            const QString error = StoreFault::read_error(app.db, read);
            if (fault.breaks("users") || fault.breaks("control_times")) {
                boxes << "error: Грешка / " + users_text + error;
            }
            if (fault.breaks("checkins")) {
                boxes << "error: Грешка / " + checkins_text + error;
            }
            for (int refresh = 0; refresh < 2; ++refresh) {
                app.refresh_all_data();
                tab->refresh_reg_checkins("AB12CD34");
            }
            EXPECT_EQ(prompts().summary(), boxes);
            // A captured card's lookup: one box for a run of cards.
            prompts().clear();
            for (int card = 0; card < 2; ++card) {
                tab->auto_fill_card_uid("AB12CD34");
                calls().run_all();
            }
            const QStringList lookup_box{"error: Грешка / Грешка при търсене на потребител: " +
                                         StoreFault::read_error(app.db, "users")};
            EXPECT_EQ(prompts().summary(), fault.breaks("users") ? lookup_box : QStringList());
            EXPECT_EQ(lines(tab->users_model), users);
            EXPECT_EQ(lines(tab->checkins_model), checkins);
            tab->refresh_reg_checkins("FFFF0001");
            EXPECT_EQ(tab->checkins_model->rowCount(), fault.breaks("checkins") ? 0 : 1);
        }
        EXPECT_EQ(console.lines().filter(users_text).size(),
                  fault.breaks("users") || fault.breaks("control_times") ? 2 : 0);
        // A card found has its check-ins read 800 ms later.
        const int card_reads = fault.breaks("users") ? 0 : 2;
        EXPECT_EQ(console.lines().filter(checkins_text).size(),
                  fault.breaks("checkins") ? 3 + card_reads : 0);
        // Reads that work end the run: the next failure is shown again.
        prompts().clear();
        tab->refresh_users();
        tab->auto_fill_card_uid("AB12CD34");
        calls().run_all();
        EXPECT_EQ(lines(tab->checkins_model), checkins);
        EXPECT_EQ(prompts().summary(), QStringList());
    }
}

// The settlement list that cannot be read is never "Друг" alone: a screen built then lists
// nothing and says why, and a list shown stays when it cannot be read again.
TEST_F(RegistrationTest, ASettlementListThatCannotBeReadIsSaidAndNeverOtherAlone) {
    const auto items = [](QComboBox* box) {
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) {
            shown << box->itemText(i);
        }
        return shown;
    };
    const QStringList shown = items(combo("Селище:"));
    ASSERT_EQ(shown.size(), 30);
    ASSERT_EQ(shown.last(), "Друг");
    for (const StoreFault& fault :
         {StoreFault::dropped("settlements"), StoreFault::held(), StoreFault::random_bytes()}) {
        SCOPED_TRACE(fault.name());
        // A read that works ends the run of failures of the case before.
        tab->refresh_settlements();
        BrokenStore broken(app.db, fault);
        const QString box = "error: Грешка / Грешка при обновяване на селищата: " +
                            StoreFault::read_error(app.db, "settlements");
        prompts().clear();
        tab->refresh_settlements();
        tab->refresh_settlements();
        EXPECT_EQ(take_boxes(), QStringList{box});
        EXPECT_EQ(items(combo("Селище:")), shown);

        const std::unique_ptr<RegistrationTab> built(new RegistrationTab(app.notebook, app));
        QComboBox* fresh = named<QComboBox>(built.get(), "Селище:");
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->count(), 0);
        EXPECT_EQ(take_boxes().filter("селищата"), QStringList{box});
    }
}

// Editing a participant or capturing their card while the settlements cannot be read shows
// their settlement in the list shown, never as a custom name under "Друг"; a name typed under
// "Друг" stops the save with the store's reason, the form kept as typed.
TEST_F(RegistrationTest, AFormFilledWhileTheSettlementsCannotBeReadKeepsTheListShown) {
    store_user("AB12CD34", "Иван", "Петров", "2026-12-01 08:00:00");
    tab->refresh_users();
    const int listed = combo("Селище:")->count();
    drop_table_behind_the_store(app.db, "settlements");
    const QString error = "no such table: settlements";

    select_user_row(0);
    click("✏️ Редактирай избран");
    EXPECT_EQ(take_boxes(),
              (QStringList{"error: Грешка / Грешка при обновяване на селищата: " + error,
                           "information: Информация / Режим на редактиране на потребител: Иван "
                           "Петров"}));
    EXPECT_EQ(combo("Селище:")->count(), listed);
    EXPECT_EQ(chosen("Селище:"), "Троян");
    EXPECT_TRUE(tab->custom_settlement_frame->isHidden());
    EXPECT_EQ(tab->custom_settlement_entry->text(), "");

    click("❌ Откажи");
    tab->auto_fill_card_uid("AB12CD34");
    calls().run_all();
    EXPECT_EQ(chosen("Селище:"), "Троян");
    EXPECT_TRUE(tab->custom_settlement_frame->isHidden());

    click("🆕 Нов");
    Form form = complete_form("0000FFFF");
    form.settlement = "Друг";
    form.custom = "Нова Махала";
    fill(form);
    take_boxes();
    console.clear();
    click("💾 Запази");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Грешка при запазване: " + error});
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(field("Card UID:"), "0000FFFF");
}

// A captured card arrives while the operator works: with another program holding the database,
// its look-up and the read of its check-ins each wait no longer than a retry of the check-in
// recorder, and the look-up's failure is said.
TEST_F(RegistrationTest, ACardCapturedUnderAHeldDatabaseWaitsOnlyAsLongAsARetry) {
    constexpr auto held_wait = 500ms;
    store_user("AB12CD34", "Иван", "Петров", "2026-12-01 08:00:00");
    const auto time_of = [](const std::function<void()>& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::steady_clock::now() - start;
    };
    tab->auto_fill_card_uid("AB12CD34");
    std::chrono::steady_clock::duration look_up{};
    {
        StoreHeldElsewhere held(app.db, held_wait);
        look_up = time_of([&] { calls().advance(500); });
    }
    EXPECT_LT(look_up, held_wait / 2);
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_TRUE(prompts().calls()[0].text.startsWith("Грешка при търсене на потребител: "));

    // Found, then held before the read of its check-ins 800 ms later.
    prompts().clear();
    tab->auto_fill_card_uid("AB12CD34");
    calls().advance(500);
    ASSERT_EQ(field("Име:"), "Иван");
    std::chrono::steady_clock::duration checkins{};
    {
        StoreHeldElsewhere held(app.db, held_wait);
        checkins = time_of([&] { calls().advance(800); });
    }
    EXPECT_LT(checkins, held_wait / 2);
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_TRUE(
        prompts().calls()[0].text.startsWith("Грешка при обновяване на чеквания в регистрация: "));
}

// A save whose typed settlement the store refuses stops there and says it: it neither waits on
// the store again for the participant nor stores one.
TEST_F(RegistrationTest, ASaveWithATypedSettlementStopsAtAHeldDatabase) {
    constexpr auto held_wait = 500ms;
    Form form = complete_form("AB12CD34");
    form.settlement = "Друг";
    form.custom = "Нова Махала";
    fill(form);
    QString error;
    std::chrono::steady_clock::duration took{};
    {
        StoreHeldElsewhere held(app.db, held_wait);
        error = StoreFault::read_error(app.db, "settlements");
        const auto start = std::chrono::steady_clock::now();
        click("💾 Запази");
        took = std::chrono::steady_clock::now() - start;
    }
    EXPECT_LT(took, held_wait * 3 / 2);
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Грешка при запазване: " + error});
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 0);
    EXPECT_EQ(field("Card UID:"), "AB12CD34");
}

TEST_F(RegistrationTest, AStartNumberOfZeroSurvivesAnEditSave) {
    Form form = complete_form("AB12CD34");
    form.start_number = "0";
    fill(form);
    click("💾 Запази");
    EXPECT_EQ(user_cell(0, UsersTableModel::StartNumber), "0");
    select_user_row(0);
    click("✏️ Редактирай избран");
    EXPECT_EQ(field("Стартов номер:"), "0");
    click("💾 Запази");
    const DbValue number = app.db.get_user_by_card("AB12CD34").value()["start_number"];
    EXPECT_TRUE(number.is_integer());
    EXPECT_EQ(number.to_int(), 0);

    // An empty start number is none, and the table's cell stays empty.
    fill(complete_form("AB12CD35"));
    type("Стартов номер:", "");
    click("💾 Запази");
    EXPECT_TRUE(app.db.get_user_by_card("AB12CD35").value()["start_number"].is_null());
}

TEST_F(RegistrationTest, EditingAfterAnotherParticipantLeavesNoStaleField) {
    store_user("AAAA0001", "Иван", "Петров", "2026-12-02 08:00:00", 5, "Георгиев");
    store_user("BBBB0002", "Мария", "Иванова", "2026-12-01 08:00:00", DbValue(), "", 99, "", "");
    tab->refresh_users();
    tab->edit_user(0);
    EXPECT_EQ(field("Презиме:"), "Георгиев");
    tab->edit_user(1);
    EXPECT_EQ(field("Презиме:"), "");
    EXPECT_EQ(field("Стартов номер:"), "");
    EXPECT_EQ(chosen("Пол:"), "");
    EXPECT_EQ(chosen("Възрастова група:"), "");
    EXPECT_EQ(chosen("Селище:"), "");
    EXPECT_TRUE(tab->custom_settlement_frame->isHidden());
    EXPECT_EQ(tab->current_edit_id, app.db.get_user_by_card("BBBB0002").value()["id"].to_int());

    // A line whose card is gone meanwhile.
    app.db.execute_safe_query("DELETE FROM users WHERE card_uid = 'AAAA0001'");
    take_boxes();
    tab->edit_user(0);
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Потребителят не е намерен!"});

    // The new and cancel buttons end editing and empty the form.
    click("🆕 Нов");
    EXPECT_FALSE(tab->edit_mode);
    EXPECT_EQ(field("Име:"), "");
    tab->edit_user(1);
    click("❌ Откажи");
    EXPECT_FALSE(tab->edit_mode);
    EXPECT_EQ(
        take_boxes(),
        (QStringList{"information: Информация / Режим на нова регистрация. Попълнете формата.",
                     "information: Информация / Режим на редактиране на потребител: Мария "
                     "Иванова",
                     "information: Информация / Редактирането е отменено."}));
}

TEST_F(RegistrationTest, TheTablesShowStoredValuesAsTheOperatorReadsThem) {
    app.db.execute_safe_query("DELETE FROM control_times WHERE age_group = 7 AND gender = 'Мъж'");
    store_user("AAAA0001", "Иван", "Петров", "2026-12-02 08:05:09", DbValue(), "", 7);
    store_user("BBBB0002", "Мария", "Иванова", DbValue(), 12, "", 12, "Жена");
    store_user("CCCC0003", "Ана", "Колева", "вчера", 1, "", 2, "Жена");
    tab->refresh_users();
    ASSERT_EQ(tab->users_model->rowCount(), 3);
    // Newest first; a date not of the stored form comes first as text sorts, a missing one last.
    EXPECT_EQ(user_cell(0, UsersTableModel::Date), "вчера");
    EXPECT_EQ(user_cell(1, UsersTableModel::Date), "02.12.2026 08:05");
    EXPECT_EQ(user_cell(1, UsersTableModel::Age), "7");
    EXPECT_EQ(user_cell(1, UsersTableModel::StartNumber), "");
    EXPECT_EQ(user_cell(2, UsersTableModel::Date), "");
    EXPECT_EQ(user_cell(2, UsersTableModel::Age), "70+");
    EXPECT_EQ(tab->users_model->identity(1),
              app.db.get_user_by_card("AAAA0001").value()["id"].to_variant());

    struct Case {
        int device;
        const char* type;
        QString time;
        int route_option = 1;
    };
    const std::vector<Case> cases = {
        {13, "S", "🏁 00:00:01 (СТАРТ)"},          {15, "F", "🎯 00:00:02 (ФИНАЛ)"},
        {3, "I", "⏱️ 00:00:03 (МФ14)"},     {14, "S", "🏁 00:00:04 (СТАРТ)"},
        {14, "C", "⏱️ 00:00:05 (МФ14)", 2}, {2, "C", "✅ 00:00:06"}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        store_checkin("AAAA0001", cases[i].device, static_cast<int>(i) + 1, cases[i].type,
                      cases[i].route_option);
    }
    app.db.execute_safe_query("UPDATE checkins SET checkin_timestamp = '2026-12-02 09:10:11'");
    type("Card UID:", " AAAA0001 ");
    tab->refresh_reg_checkins();
    ASSERT_EQ(tab->checkins_model->rowCount(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(checkin_cell(static_cast<int>(i), RegCheckinsModel::Time), cases[i].time);
    }
    EXPECT_EQ(checkin_cell(0, RegCheckinsModel::Route), "Маршрут 1");
    EXPECT_EQ(checkin_cell(4, RegCheckinsModel::Route), "Маршрут 2");
    EXPECT_EQ(checkin_cell(0, RegCheckinsModel::Stamp), "02.12.2026 09:10:11");
    EXPECT_EQ(checkin_cell(0, RegCheckinsModel::Device), "Устройство за старт (13)");

    type("Card UID:", "  ");
    tab->refresh_reg_checkins();
    EXPECT_EQ(tab->checkins_model->rowCount(), 0);
}

TEST_F(RegistrationTest, TheFieldsTablesAndButtonsCarryTheirNames) {
    for (const QString label : {"Card UID:", "Име:", "Презиме:", "Фамилия:", "Стартов номер:"}) {
        EXPECT_EQ(tab->reg_entries.at(label), entry(label));
    }
    for (const QString label : {"Пол:", "Възрастова група:", "Селище:"}) {
        EXPECT_EQ(tab->reg_entries.at(label), combo(label));
    }
    EXPECT_EQ(tab->reg_entries.size(), 8u);
    for (const QString text :
         {"📖 Прочети", "💾 Запази", "🆕 Нов", "✏️ Редактирай избран",
          "🗑️ Изтрий избран", "❌ Откажи", "💾 Запис на списък",
          "📖 Четене на списък", "📄 Експорт в TXT"}) {
        EXPECT_NE(named<QPushButton>(tab, text), nullptr);
    }
    EXPECT_EQ(tab->user_tree->accessibleName(), "📋 Регистрирани потребители");
    EXPECT_EQ(tab->reg_checkin_tree->accessibleName(), "📋 Чеквания за избрана карта");
    EXPECT_EQ(app.offered_tables(), std::vector<TableView*>{tab->user_tree});
    EXPECT_EQ(tab->users_model->columnCount(), 9);
    EXPECT_EQ(combo("Възрастова група:")->itemText(0), "1. 14");
    EXPECT_EQ(combo("Възрастова група:")->itemText(11), "12. 70+");
    EXPECT_EQ(combo("Селище:")->itemText(combo("Селище:")->count() - 1), "Друг");
}

// --- the reader ------------------------------------------------------------------------------

class RegistrationReadTest : public RegistrationTest {
protected:
    RegistrationReadTest() {
        ReaderTiming timing;
        timing.connect_settle = 20ms;
        timing.reopen_pause = 10ms;
        timing.disconnect_pause = 5ms;
        timing.read_poll = 10ms;
        app.rfid_reader.set_timing(timing);
        // Long enough for the fake's reply on a loaded machine; only a silent reader or a reply
        // without a line end waits it out.
        tab->read_timeout = 3;
    }
    ~RegistrationReadTest() override { app.rfid_reader.disconnect(); }

    void connect_reader() {
        ASSERT_TRUE(app.rfid_reader.connect(fake.port_name()));
        fake.clear_received();
    }

    FakeReader fake;
};

TEST_F(RegistrationReadTest, AReadFillsOnlyACardOfItsOwnReply) {
    connect_reader();
    fake.set_reply("READ", "CARD_DETECTED:04A1B2C3\r\n");
    click("📖 Прочети");
    EXPECT_TRUE(console.contains("Прочетени данни: CARD_DETECTED:04A1B2C3\\r\\n"));
    calls().advance(99);
    EXPECT_TRUE(take_boxes().isEmpty());
    calls().advance(1);
    EXPECT_EQ(take_boxes(), QStringList{"information: Успех / Картата е прочетена: 04A1B2C3"});
    calls().advance(500);
    EXPECT_EQ(field("Card UID:"), "04A1B2C3");

    // A reply without a complete card line is no card, whatever was read before.
    fake.set_reply("READ", "CARD_DETECTED:0011");
    click("📖 Прочети");
    calls().run_all();
    EXPECT_EQ(app.current_card_uid(), "04A1B2C3");
    EXPECT_EQ(take_boxes(),
              QStringList{"warning: Предупреждение / Неуспешно разпознаване на UID."});
    EXPECT_EQ(field("Card UID:"), "04A1B2C3");

    fake.set_silent(true);
    click("📖 Прочети");
    EXPECT_EQ(take_boxes(),
              QStringList{"warning: Предупреждение / Няма отговор от устройството.\n\nМоля, "
                          "проверете дали картата е поставена правилно."});
}

TEST_F(RegistrationReadTest, WithoutAConnectionNothingIsSent) {
    // The port to the fake is open while the reader does not count as connected yet (a connect
    // still settling): a READ sent through it despite that would reach the fake.
    ReaderTiming settling;
    settling.connect_settle = 1000ms;
    app.rfid_reader.set_timing(settling);
    std::jthread connecting([this] { app.rfid_reader.connect(fake.port_name()); });
    ASSERT_TRUE(wait_until([&] { return fake.program_handles() == 1; }));
    ASSERT_FALSE(app.rfid_reader.is_connected());
    click("📖 Прочети");
    EXPECT_EQ(take_boxes(), QStringList{"error: Грешка / Не сте свързани с COM порт"});
    connecting.join();
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(fake.received().isEmpty());
}

TEST_F(RegistrationReadTest, ReaderMessagesReachTheComPortLogFromAnyThread) {
    std::thread([this] { tab->on_rfid_error("от нишка"); }).join();
    EXPECT_FALSE(logs().contains("⚠️ от нишка")); // posted, not written from that thread
    QCoreApplication::processEvents();
    EXPECT_TRUE(logs().contains("⚠️ от нишка"));
    EXPECT_TRUE(console.contains("RFID грешка: от нишка"));

    // The screen is the reader's callback until a connection: a failed attempt is logged.
    const int before = static_cast<int>(logs().size());
    EXPECT_FALSE(app.rfid_reader.connect("/dev/tarvik-no-such-port"));
    QCoreApplication::processEvents();
    const QStringList after = logs().mid(before);
    ASSERT_FALSE(after.isEmpty());
    for (const QString& line : after) {
        EXPECT_TRUE(line.startsWith("⚠️ ")) << line.toStdString();
    }
}

} // namespace
} // namespace tarvik::test
