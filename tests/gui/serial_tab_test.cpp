#include "app/main_interface.h"
#include "app/main_window.h"
#include "base/console.h"
#include "config.h"
#include "fake_reader.h"
#include "gui/recording_pages.h"
#include "gui/serial/serial_tab.h"
#include "prompts_script.h"
#include "support/printers.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"
#include "support/widget_actions.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::FakeReader;
using test::ScriptedPrompts;
using test::wait_until;
using Kind = test::ScriptedPrompts::Kind;

ReaderTiming quick_timing() {
    ReaderTiming timing;
    timing.connect_settle = 20ms;
    timing.reopen_pause = 10ms;
    timing.disconnect_pause = 5ms;
    // The fake's answer must come within it also on a loaded machine.
    timing.test_reply_wait = 1000ms;
    timing.read_poll = 10ms;
    return timing;
}

class SerialTabTest : public ::testing::Test {
protected:
    SerialTabTest()
        : previous_enumerator(RFIDReader::set_port_enumerator([this] { return ports; })),
          config(folder.path()), db(config) {
        app = std::make_unique<RFIDMainInterface>(
            &window, config, prompts, test::recording_screens(journal, true), &db, clock);
        app->rfid_reader.set_timing(quick_timing());
        tab = static_cast<SerialTab*>(app->serial_tab);
        tab->restart_pause = 10ms;
        // Long enough for the fake's reply on a loaded machine; only a silent reader waits it out.
        tab->manual_read_timeout = 3;
    }

    ~SerialTabTest() override {
        // What the program itself saw tells a slow machine from a fault.
        if (HasFailure()) {
            std::cerr << "Event log:\n"
                      << tab->status_text->toPlainText().toStdString()
                      << "Unfinished line: " << app->serial_buffer().toStdString() << "\n";
        }
        app.reset();
        RFIDReader::set_port_enumerator(previous_enumerator);
    }

    void click(const char* name) { test::click(tab, name); }

    void connect_to(FakeReader& fake) {
        ports = {fake.port_name()};
        click("refresh_ports_button");
        tab->port_listbox->setCurrentRow(0);
        click("connect_button");
        ASSERT_TRUE(app->rfid_reader.is_connected());
    }

    // Connects through a device link of the test's own (as udev's links are): the name stays
    // dead while no reader is plugged in, whatever pseudo-terminals other tests open.
    void connect_through_link(FakeReader& fake) {
        plug_in(fake);
        connect_to_port(link_name());
    }
    void connect_to_port(const QString& port) {
        ports = {port};
        click("refresh_ports_button");
        tab->port_listbox->setCurrentRow(0);
        click("connect_button");
        ASSERT_TRUE(app->rfid_reader.is_connected());
    }
    QString link_name() const { return QString::fromStdString(link.string()); }
    void plug_in(FakeReader& fake) {
        std::filesystem::create_symlink(fake.port_name().toStdString(), link);
    }
    void pull_out(FakeReader& fake) {
        std::filesystem::remove(link);
        fake.unplug();
    }

    int log_count(const QString& fragment) const {
        return static_cast<int>(tab->status_text->toPlainText().count(fragment));
    }

    DbRows checkins(const QString& card) { return db.get_checkins_by_card(card); }

    bool wait_for_rows(const QString& card, int count) {
        return wait_until([&] { return static_cast<int>(checkins(card).size()) == count; });
    }

    QStringList ports;
    RFIDReader::PortEnumerator previous_enumerator;
    test::TempFolder dev;
    const std::filesystem::path link = dev / "ttyUSB0";
    test::TempFolder folder;
    ManualClock clock;
    Config config;
    DatabaseManager db;
    ScriptedPrompts prompts;
    test::Journal journal;
    MainWindow window;
    std::unique_ptr<RFIDMainInterface> app;
    SerialTab* tab = nullptr;
};

TEST_F(SerialTabTest, NoPortsListsOneLineThatFailsToConnect) {
    EXPECT_EQ(tab->port_listbox->count(), 1);
    EXPECT_EQ(tab->port_listbox->item(0)->text(), QStringLiteral("Няма намерени COM портове"));
    EXPECT_EQ(log_count(QStringLiteral("] Няма намерени COM портове\n")), 1);

    click("connect_button");
    EXPECT_EQ(prompts.summary(), QStringList{"warning: Предупреждение / Моля, изберете COM порт!"});

    prompts.clear();
    tab->port_listbox->setCurrentRow(0);
    click("connect_button");
    EXPECT_EQ(prompts.summary(),
              QStringList{"error: Грешка / Неуспешно свързване с Няма намерени COM портове"});
    EXPECT_EQ(tab->connection_status->text(), QStringLiteral("❌ Несвързан"));

    // Several ports are listed in text order; one port uses the same count form.
    ports = {"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyUSB10"};
    click("refresh_ports_button");
    EXPECT_EQ(tab->port_listbox->item(0)->text(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(tab->port_listbox->item(2)->text(), QStringLiteral("/dev/ttyUSB10"));
    ports = {"/dev/ttyUSB0"};
    click("refresh_ports_button");
    EXPECT_EQ(log_count(QStringLiteral("] Намерени 1 COM порта\n")), 1);
}

TEST_F(SerialTabTest, CheckinsFromTheReaderBecomeRowsAndDetectionsAreShown) {
    FakeReader fake;
    connect_to(fake);
    EXPECT_EQ(tab->connection_status->text(),
              QStringLiteral("✅ Свързан: %1").arg(fake.port_name()));
    EXPECT_TRUE(tab->connection_status->styleSheet().contains(QStringLiteral("green")));
    EXPECT_EQ(tab->auto_read_status->text(), QStringLiteral("Автоматично четене: ✅ Включено"));
    EXPECT_EQ(log_count(QStringLiteral("Свързан с COM порт: %1").arg(fake.port_name())), 1);

    fake.send_line("CHECKIN_FULL:04A1B2C3:13:3600:1700000000:7:S");
    fake.send_line("CHECKIN_FULL:04A1B2C3:14:5400:0:8:I");
    fake.send_line("CHECKIN_FULL:04A1B2C3:15:7200:0:9");
    fake.send_line("CHECKIN_FULL:04A1B2C3:1:4000:0:7:C");
    ASSERT_TRUE(wait_for_rows("04A1B2C3", 4));
    struct Expected {
        std::int64_t device;
        QString type;
        QString description;
        bool start, final, intermediate;
    };
    const std::vector<Expected> expected = {
        {13, "S", "Устройство за старт (13)", true, false, false},
        {1, "C", "Контролна точка 1", false, false, false},
        {14, "I", "Устройство за междинен финал (14)", false, false, true},
        {15, "C", "Устройство за финал", false, true, false},
    };
    const DbRows rows = checkins("04A1B2C3");
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].device);
        const DbRow& row = rows[i];
        EXPECT_EQ(row["device_id"].to_int(), expected[i].device);
        EXPECT_EQ(row["checkpoint_type"].to_text(), expected[i].type);
        EXPECT_EQ(row["device_description"].to_text(), expected[i].description);
        EXPECT_EQ(row["is_start_checkpoint"].to_bool(), expected[i].start);
        EXPECT_EQ(row["is_final_checkpoint"].to_bool(), expected[i].final);
        EXPECT_EQ(row["is_intermediate_final"].to_bool(), expected[i].intermediate);
        EXPECT_EQ(row["route_option"].to_int(), 1);
    }

    // The same card and device again: the row is updated, not doubled.
    fake.send_line("CHECKIN_FULL:04A1B2C3:1:4100:0:7:C");
    ASSERT_TRUE(wait_until([&] {
        for (const DbRow& row : checkins("04A1B2C3")) {
            if (row["device_id"].to_int() == 1 && row["time_in_seconds"].to_int() == 4100) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(checkins("04A1B2C3").size(), 4u);

    // A line split across two reads is handled once.
    fake.send("CHECKIN_FULL:5EED0001:2:");
    ASSERT_TRUE(wait_until([&] { return app->serial_buffer() == "CHECKIN_FULL:5EED0001:2:"; }));
    fake.send("300:0:1:C\r\n");
    ASSERT_TRUE(wait_for_rows("5EED0001", 1));

    // A detection shows the card with its participant; a repeat within 0.5 s is ignored.
    User user(QStringLiteral("CAFE0001"), QStringLiteral("Иван"));
    user.family = QStringLiteral("Петров");
    user.gender = QStringLiteral("Мъж");
    user.age_group = 3;
    user.settlement = QStringLiteral("Трявна");
    user.start_number = 7;
    ASSERT_TRUE(db.add_user(user).ok);
    app->notebook->setCurrentIndex(RFIDMainInterface::StartPageIndex);
    app->card_usage_mode = QStringLiteral("checkin");
    fake.send_line("CARD_DETECTED:CAFE0001");
    ASSERT_TRUE(
        wait_until([&] { return log_count(QStringLiteral("✅ Карта прочетена: CAFE0001")) == 1; }));
    EXPECT_TRUE(tab->card_info_text->toPlainText().contains(
        QStringLiteral("✅ РЕГИСТРИРАНА КАРТА\nПотребител: Иван Петров\n")));
    fake.send_line("CARD_DETECTED:CAFE0001");
    fake.send_line("CHECKIN_FULL:CAFE0001:2:100:0:1:C");
    ASSERT_TRUE(wait_for_rows("CAFE0001", 1));
    test::pump_events(150ms);
    EXPECT_EQ(log_count(QStringLiteral("✅ Карта прочетена: CAFE0001")), 1);
    clock.advance(600ms);
    fake.send_line("CARD_DETECTED:CAFE0001");
    EXPECT_TRUE(
        wait_until([&] { return log_count(QStringLiteral("✅ Карта прочетена: CAFE0001")) == 2; }));
}

TEST_F(SerialTabTest, UnpluggedReaderLosesNothingAndANewOneConnects) {
    auto fake = std::make_unique<FakeReader>();
    connect_through_link(*fake);
    fake->send_line("CHECKIN_FULL:AAAA0001:1:100:0:1:C");
    ASSERT_TRUE(wait_for_rows("AAAA0001", 1));
    // An unfinished line of the old reader never joins the first bytes of the new one.
    fake->send("CHECKIN_FULL:BBBB0002:2:");
    ASSERT_TRUE(wait_until([&] { return app->serial_buffer() == "CHECKIN_FULL:BBBB0002:2:"; }));
    pull_out(*fake);
    test::pump_events(1500ms);
    EXPECT_TRUE(app->reading_thread_running());
    EXPECT_EQ(checkins("AAAA0001").size(), 1u);

    FakeReader replacement;
    connect_to(replacement);
    replacement.send("200:0:1:C\r\n");
    replacement.send_line("CHECKIN_FULL:AAAA0001:3:300:0:1:C");
    EXPECT_TRUE(wait_for_rows("AAAA0001", 2));
    EXPECT_TRUE(checkins("BBBB0002").empty());
}

// The unfinished line of one connection, then a new connection made in each of the three ways:
// the new connection's first line is its own, and the stored check-in keeps its values.
TEST_F(SerialTabTest, ANewConnectionStartsWithAnEmptyUnfinishedLine) {
    const std::vector<std::pair<const char*, std::function<void(std::unique_ptr<FakeReader>&)>>>
        ways = {
            {"disconnect and connect",
             [&](std::unique_ptr<FakeReader>&) {
                 click("disconnect_button");
                 connect_to_port(link_name());
             }},
            {"restart of the reading",
             [&](std::unique_ptr<FakeReader>&) {
                 click("restart_button");
                 ASSERT_EQ(prompts.summary().last(),
                           "information: Успех / RFID четенето е рестартирано успешно!");
             }},
            {"automatic reopen",
             [&](std::unique_ptr<FakeReader>& fake) {
                 const int reopened = log_count("е възстановена");
                 pull_out(*fake);
                 fake = std::make_unique<FakeReader>();
                 plug_in(*fake);
                 ASSERT_TRUE(
                     wait_until([&] { return log_count("е възстановена") == reopened + 1; }));
             }},
        };
    for (const auto& [way, reconnect] : ways) {
        SCOPED_TRACE(way);
        db.execute_safe_query("DELETE FROM checkins");
        auto fake = std::make_unique<FakeReader>();
        connect_through_link(*fake);
        fake->send_line("CHECKIN_FULL:A2222222:2:200:30000200:1");
        ASSERT_TRUE(wait_for_rows("A2222222", 1));
        fake->send("CHECKIN_FULL:A2222222:2:20");
        ASSERT_TRUE(
            wait_until([&] { return app->serial_buffer() == "CHECKIN_FULL:A2222222:2:20"; }));

        reconnect(fake);
        fake->send_line("CHECKIN_FULL:A3333333:3:300:1:1");
        ASSERT_TRUE(wait_for_rows("A3333333", 1));
        const DbRow first = checkins("A2222222").at(0);
        EXPECT_EQ(first["time_in_seconds"].to_int(), 200);
        EXPECT_EQ(first["raw_data"].to_text(), "CHECKIN_FULL:A2222222:2:200:30000200:1");
        const DbRow second = checkins("A3333333").at(0);
        EXPECT_EQ(second["device_id"].to_int(), 3);
        EXPECT_EQ(second["time_in_seconds"].to_int(), 300);
        EXPECT_EQ(second["raw_data"].to_text(), "CHECKIN_FULL:A3333333:3:300:1:1");

        click("disconnect_button");
        std::filesystem::remove(link);
    }
}

// A connect throws away what the port holds, so a reader that is sending at that moment leaves
// the rest of its line as the first bytes read. That rest is never a card nor a check-in (the
// bare-UID rule would make "D00123036361719963" of the one below); whatever is sent after the
// connect, a bare UID first, counts as ever. Each way of making a connection, and the one-shot
// read, which throws the port's input away as well, with the reader between lines and inside one.
TEST_F(SerialTabTest, TheRestOfALineOnTheWireAtAConnectIsNeitherCardNorCheckin) {
    const QByteArray head = "CHECKIN_FULL:A1B2";
    const QByteArray rest = "D0012:3:30363:61719963:2:C\r\n";
    const QString tail_card = QStringLiteral("D00123036361719963");
    // Long enough for the half line to reach the port before the connect throws its input away.
    ReaderTiming timing = quick_timing();
    timing.connect_settle = 100ms;
    app->rfid_reader.set_timing(timing);
    tab->restart_pause = 300ms;
    app->notebook->setCurrentIndex(RFIDMainInterface::RegistrationPageIndex);
    ConsoleCapture console;

    using Reconnect = std::function<void(std::unique_ptr<FakeReader>&, bool inside_line)>;
    const std::vector<std::pair<const char*, Reconnect>> ways = {
        {"disconnect and connect",
         [&](std::unique_ptr<FakeReader>& fake, bool inside_line) {
             click("disconnect_button");
             if (inside_line) {
                 fake->send(head);
             }
             connect_to_port(link_name());
         }},
        {"restart of the reading",
         [&](std::unique_ptr<FakeReader>& fake, bool inside_line) {
             // The half line comes while the port is closed, after the restart's disconnect has
             // thrown away what was waiting.
             std::jthread planter([&] {
                 if (inside_line &&
                     wait_until([&] { return fake->program_handles() == 0; }, 5000ms)) {
                     fake->send(head);
                 }
             });
             click("restart_button");
             ASSERT_EQ(prompts.summary().last(),
                       "information: Успех / RFID четенето е рестартирано успешно!");
         }},
        {"automatic reopen",
         [&](std::unique_ptr<FakeReader>& fake, bool inside_line) {
             const int reopened = log_count("е възстановена");
             pull_out(*fake);
             fake = std::make_unique<FakeReader>();
             if (inside_line) {
                 fake->send(head);
             }
             plug_in(*fake);
             ASSERT_TRUE(wait_until([&] { return log_count("е възстановена") == reopened + 1; }));
         }},
    };
    for (const auto& [way, reconnect] : ways) {
        for (const bool inside_line : {true, false}) {
            SCOPED_TRACE(std::string(way) + (inside_line ? ", inside a line" : ", between lines"));
            journal.entries.clear();
            tab->status_text->clear();
            clock.advance(600ms);
            auto fake = std::make_unique<FakeReader>();
            connect_through_link(*fake);
            reconnect(fake, inside_line);
            if (inside_line) {
                fake->send(rest);
            }
            fake->send_line("0BADC0DE");
            fake->send_line("CARD_DETECTED:CAFE0002");
            ASSERT_TRUE(
                wait_until([&] { return journal.entries.contains("registration:CAFE0002"); }));
            EXPECT_TRUE(journal.entries.contains("registration:0BADC0DE"));
            EXPECT_FALSE(journal.entries.contains("registration:" + tail_card));
            EXPECT_EQ(log_count("Карта прочетена: " + tail_card), 0);
            EXPECT_EQ(app->current_card_uid(), QStringLiteral("CAFE0002"));
            EXPECT_EQ(console.contains(QStringLiteral("Пропуснат непълен ред: D0012:3:30363")),
                      inside_line);
            console.clear();
            click("disconnect_button");
            std::filesystem::remove(link);
        }
    }
    const QueryResult count = db.execute_safe_query("SELECT COUNT(*) FROM checkins", {}, true);
    ASSERT_TRUE(count.row);
    EXPECT_EQ((*count.row)[0].to_int(), 0);

    // The one-shot read: the reading thread is stopped, so the half line waits on the port.
    FakeReader fake;
    connect_to(fake);
    app->stop_auto_reading();
    prompts.clear();
    fake.send(head);
    std::this_thread::sleep_for(100ms);
    fake.set_reply("READ", rest);
    click("manual_read_button");
    fake.set_reply("READ", QByteArray("0BADC0DE\r\n"));
    click("manual_read_button");
    fake.set_reply("READ", QByteArray("CARD_DETECTED:CAFE0003\r\n"));
    click("manual_read_button");
    EXPECT_EQ(prompts.summary(),
              (QStringList{"warning: Предупреждение / Неуспешно четене на карта.",
                           "information: Успех / Картата е прочетена: 0BADC0DE",
                           "information: Успех / Картата е прочетена: CAFE0003"}));
    EXPECT_TRUE(console.contains(QStringLiteral("Пропуснат непълен ред: D0012:3:30363")));
    EXPECT_EQ(log_count("Карта прочетена: " + tail_card), 0);
}

TEST_F(SerialTabTest, AReaderPulledOutIsReportedAndReopenedUntilTheOperatorDisconnects) {
    const QString lost = "⚠️ Загуба на връзка с " + link_name();
    const QString reopened = "✅ Връзката с " + link_name() + " е възстановена";
    auto fake = std::make_unique<FakeReader>();
    connect_through_link(*fake);

    pull_out(*fake);
    ASSERT_TRUE(wait_until([&] { return log_count(lost) == 1; }, 2000ms));
    ASSERT_TRUE(wait_until(
        [&] { return tab->connection_status->text() == QStringLiteral("❌ Несвързан"); }, 2000ms));
    EXPECT_EQ(tab->auto_read_status->text(), QStringLiteral("Автоматично четене: ❌ Изключено"));
    // It keeps trying, once a second, without filling the log.
    test::pump_events(1200ms);
    EXPECT_EQ(log_count(lost), 1);
    EXPECT_EQ(log_count(reopened), 0);

    // A reader plugged in under the same name is opened again and read.
    fake = std::make_unique<FakeReader>();
    plug_in(*fake);
    ASSERT_TRUE(wait_until([&] { return log_count(reopened) == 1; }));
    ASSERT_TRUE(
        wait_until([&] { return tab->connection_status->text() == "✅ Свързан: " + link_name(); }));
    EXPECT_EQ(tab->auto_read_status->text(), QStringLiteral("Автоматично четене: ✅ Включено"));
    fake->send_line("CHECKIN_FULL:B0000001:4:400:0:1:C");
    ASSERT_TRUE(wait_for_rows("B0000001", 1));

    // After the operator's own disconnect nothing is opened again.
    pull_out(*fake);
    ASSERT_TRUE(wait_until([&] { return log_count(lost) == 2; }, 2000ms));
    click("disconnect_button");
    FakeReader back;
    plug_in(back);
    test::pump_events(1500ms);
    EXPECT_EQ(back.program_handles(), 0);
    EXPECT_FALSE(app->rfid_reader.is_connected());
    EXPECT_EQ(log_count(reopened), 1);
    EXPECT_EQ(tab->connection_status->text(), QStringLiteral("❌ Несвързан"));
}

TEST_F(SerialTabTest, ACheckinTheStoreRefusesIsReportedInTheLogAndStoredLater) {
    // A store that refuses every check-in, as on a full or read-only disk.
    ASSERT_TRUE(db.execute_safe_query("CREATE TRIGGER refuse BEFORE INSERT ON checkins BEGIN "
                                      "SELECT RAISE(ABORT, 'database or disk is full'); END")
                    .ok);
    FakeReader fake;
    connect_to(fake);
    fake.send_line("CHECKIN_FULL:C0000001:1:100:0:1:C");
    fake.send_line("CHECKIN_FULL:C0000002:5:500:0:1:C");
    // The second waits behind the first without an attempt of its own: one refusal.
    const QString refused = QStringLiteral("❌ Грешка при запис на чекване");
    ASSERT_TRUE(
        wait_until([&] { return app->waiting_checkins() == 2 && log_count(refused) == 1; }));
    EXPECT_EQ(log_count("❌ Грешка при запис на чекване (карта C0000001, устройство 1): database "
                        "or disk is full\n"),
              1);

    db.execute_safe_query("DROP TRIGGER refuse");
    fake.send_line("CHECKIN_FULL:C0000003:1:100:0:1:C");
    ASSERT_TRUE(wait_for_rows("C0000003", 1));
    EXPECT_EQ(checkins("C0000001").size(), 1u);
    EXPECT_EQ(checkins("C0000002").size(), 1u);
    test::pump_events(150ms);
    EXPECT_EQ(log_count(refused), 1);
    EXPECT_EQ(log_count(QStringLiteral("✅ Записани в базата данни чакащи чеквания: 3")), 1);
}

TEST_F(SerialTabTest, NoiseOnTheLineChangesNothingAndGoodLinesStillCount) {
    FakeReader fake;
    connect_to(fake);
    QByteArray noise(12000, '\0');
    auto* random = QRandomGenerator::global();
    for (char& byte : noise) {
        byte = static_cast<char>(random->bounded(256));
    }
    fake.send(noise);
    // Well past the cap without a line feed.
    fake.send(QByteArray(12000, 'Z'));
    ASSERT_TRUE(
        wait_until([&] { return app->serial_buffer().endsWith(QStringLiteral("ZZZZ")); }, 5000ms));
    EXPECT_LE(app->serial_buffer().size(), 4096);
    const QueryResult count = db.execute_safe_query("SELECT COUNT(*) FROM checkins", {}, true);
    ASSERT_TRUE(count.row);
    EXPECT_EQ((*count.row)[0].to_int(), 0);

    fake.send("\r\n");
    fake.send_line("CHECKIN_FULL:600D0001:1:100:0:1:C");
    EXPECT_TRUE(wait_for_rows("600D0001", 1));
}

TEST_F(SerialTabTest, DisconnectTestAndRestartReportTheRealState) {
    click("disconnect_button");
    EXPECT_EQ(tab->connection_status->text(), QStringLiteral("❌ Несвързан"));
    EXPECT_EQ(tab->auto_read_status->text(), QStringLiteral("Автоматично четене: ❌ Изключено"));
    EXPECT_TRUE(tab->auto_read_status->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(log_count(QStringLiteral("COM връзка е прекъсната")), 1);

    click("test_button");
    click("manual_read_button");
    click("restart_button");
    EXPECT_EQ(prompts.summary(),
              (QStringList{"error: Грешка / Не сте свързани с COM порт",
                           "error: Грешка / Не сте свързани с COM порт",
                           "warning: Предупреждение / Не сте свързани с COM порт"}));

    // Through a link of the test's own: the dead reader's name cannot come back as another
    // test's pseudo-terminal before the failed restart below.
    auto fake = std::make_unique<FakeReader>();
    connect_through_link(*fake);
    prompts.clear();
    click("test_button");
    fake->set_silent(true);
    click("test_button");
    fake->set_silent(false);
    click("restart_button");
    EXPECT_EQ(prompts.summary(),
              (QStringList{"information: Тест / Комуникацията е успешна!",
                           "warning: Тест / Няма отговор от устройството.",
                           "information: Успех / RFID четенето е рестартирано успешно!"}));
    EXPECT_EQ(log_count(QStringLiteral("RFID четенето е рестартирано")), 1);

    // A restart that cannot reconnect leaves labels that say so. The reading thread is stopped
    // first: it would notice the unplugged reader itself and leave nothing to restart.
    app->stop_auto_reading();
    const QString port = link_name();
    pull_out(*fake);
    prompts.clear();
    click("restart_button");
    EXPECT_EQ(prompts.summary(), QStringList{"error: Грешка / Неуспешно свързване с " + port});
    EXPECT_FALSE(app->rfid_reader.is_connected());
    EXPECT_EQ(tab->connection_status->text(), QStringLiteral("❌ Несвързан"));
}

TEST_F(SerialTabTest, ReaderMessagesReachTheLogFromTheFirstConnectOn) {
    FakeReader fake;
    connect_to(fake);
    // The first connect's own steps went to the callback installed before it (none here).
    EXPECT_EQ(log_count(QStringLiteral("🔄 Опит за свързване към")), 0);
    click("disconnect_button");
    EXPECT_EQ(log_count(QStringLiteral("🔄 Прекъсване на връзката с %1").arg(fake.port_name())), 1);
    connect_to(fake);
    EXPECT_EQ(log_count(QStringLiteral("🔄 Опит за свързване към %1").arg(fake.port_name())), 1);
    EXPECT_EQ(log_count(QStringLiteral("✅ Успешно свързване към %1").arg(fake.port_name())), 1);
    EXPECT_EQ(log_count(QStringLiteral("⚠️ ")), 0);
}

TEST_F(SerialTabTest, LogLinesFromAnotherThreadArePostedToTheScreen) {
    std::thread other([this] { tab->log_status(QStringLiteral("from the reading side")); });
    other.join();
    EXPECT_EQ(log_count(QStringLiteral("from the reading side")), 0);
    EXPECT_TRUE(
        wait_until([&] { return log_count(QStringLiteral("] from the reading side\n")) == 1; }));
}

TEST_F(SerialTabTest, ManualReadReportsOnlyItsOwnCardAndRoutesIt) {
    FakeReader fake;
    connect_to(fake);
    app->notebook->setCurrentIndex(RFIDMainInterface::SerialPageIndex);
    click("manual_read_button");
    EXPECT_EQ(prompts.summary(), QStringList{"information: Успех / Картата е прочетена: 04A1B2C3"});
    EXPECT_TRUE(
        tab->card_info_text->toPlainText().startsWith(QStringLiteral("Card UID: 04A1B2C3\n")));
    ASSERT_TRUE(wait_until([&] { return journal.entries.contains("registration:04A1B2C3"); }));

    // A reply without a card does not pass for the card read before.
    prompts.clear();
    fake.set_reply("READ", QByteArray("READER_READY\r\n"));
    click("manual_read_button");
    fake.set_silent(true);
    click("manual_read_button");
    EXPECT_EQ(prompts.summary(),
              (QStringList{"warning: Предупреждение / Неуспешно четене на карта.",
                           "warning: Предупреждение / Няма отговор от устройството."}));
}

// The reading thread reads part of a line and is held before it hands the bytes on; one-shot
// reads run meanwhile. Whichever thread hands its bytes on first, the lines are assembled in the
// order the bytes were read from the port: the one-shot read that completes the held line reads
// its card, and no card is made of a piece of a line ("TED:04000368" would be ED04000368).
TEST_F(SerialTabTest, BytesOfBothThreadsAreAssembledInTheOrderTheyWereRead) {
    struct OneShot {
        QByteArray waiting; // on the port before the read, thrown away by it
        QByteArray reply;
    };
    const struct {
        const char* name;
        QByteArray handed_on; // read and handed on by the reading thread first
        QByteArray held;      // the round the reading thread is held with
        std::vector<OneShot> reads;
        QStringList prompts;
        QStringList cards;
    } cases[] = {
        {"a one-shot read that finds nothing waiting goes on with the held part",
         "",
         "CARD_DETEC",
         {{"", "TED:04000368\r\n"}},
         {"information: Успех / Картата е прочетена: 04000368"},
         {"04000368", "04000369"}},
        {"a round held behind two segment changes keeps its line",
         "CARD_DETEC",
         "TED:04000368\r\n",
         {{"READER_READY\r\n", "CARD_DETECTED:0000AAAA\r\n"},
          {"READER_READY\r\n", "CARD_DETECTED:0000BBBB\r\n"}},
         {"information: Успех / Картата е прочетена: 0000AAAA",
          "information: Успех / Картата е прочетена: 0000BBBB"},
         {"04000368", "0000AAAA", "0000BBBB", "04000369"}},
    };
    app->notebook->setCurrentIndex(RFIDMainInterface::RegistrationPageIndex);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.entries.clear();
        prompts.clear();
        clock.advance(600ms);
        FakeReader fake;
        std::atomic<bool> holding{false};
        std::atomic<bool> one_shot_waits{false};
        app->stop_auto_reading();
        // Held until the first one-shot read waits in the intake for the held round's turn (the
        // later one-shot reads come from the same window thread, after it).
        app->set_turn_hook([&](std::uint64_t, SerialIntake::TurnStep step) {
            if (step == SerialIntake::TurnStep::waiting) {
                one_shot_waits = true;
            }
        });
        app->set_hand_over_hook([&](const QByteArray& bytes) {
            if (bytes != c.held) {
                return;
            }
            holding = true;
            EXPECT_TRUE(wait_until([&] { return bool(one_shot_waits); }));
        });
        app->start_auto_reading();
        connect_to(fake);
        if (!c.handed_on.isEmpty()) {
            fake.send(c.handed_on);
            ASSERT_TRUE(wait_until([&] { return app->serial_buffer() == c.handed_on; }));
        }
        fake.send(c.held);
        ASSERT_TRUE(wait_until([&] { return bool(holding); }));
        for (const OneShot& read : c.reads) {
            if (!read.waiting.isEmpty()) {
                fake.send(read.waiting);
                std::this_thread::sleep_for(50ms);
            }
            fake.set_reply("READ", read.reply);
            click("manual_read_button");
        }
        fake.send_line("CARD_DETECTED:04000369");
        EXPECT_TRUE(
            wait_until([&] { return journal.entries.contains("registration:04000369"); }, 3000ms));
        test::pump_events(150ms);
        EXPECT_EQ(prompts.summary(), c.prompts);
        QStringList cards = journal.entries.filter(QStringLiteral("registration:"));
        cards.replaceInStrings(QStringLiteral("registration:"), QString());
        // Cards of the two threads are routed each on its own way, so only the set is certain.
        QStringList expected = c.cards;
        cards.sort();
        expected.sort();
        EXPECT_EQ(cards, expected);
        EXPECT_EQ(app->current_card_uid(), QStringLiteral("04000369"));
        click("disconnect_button");
    }
    app->stop_auto_reading();
    app->set_hand_over_hook({});
    app->set_turn_hook({});
}

TEST_F(SerialTabTest, ModeAndHandOverButtonsSetModeLabelAndPage) {
    click("use_for_registration_button");
    EXPECT_EQ(prompts.summary(),
              QStringList{"warning: Предупреждение / Все още няма прочетена карта"});

    click("checkin_mode_button");
    EXPECT_EQ(app->card_usage_mode, QStringLiteral("checkin"));
    EXPECT_EQ(tab->card_usage_status->text(), QStringLiteral("Режим: Чекване"));
    EXPECT_EQ(log_count(QStringLiteral("Режимът е променен на: Чекване")), 1);

    app->process_serial_data("CHECKIN_FULL:0000AAAA:1:10:0:1:C\n");
    click("use_for_classification_button");
    EXPECT_EQ(app->card_usage_mode, QStringLiteral("classification"));
    EXPECT_EQ(tab->card_usage_status->text(), QStringLiteral("Режим: Класиране"));
    EXPECT_EQ(app->notebook->currentIndex(), RFIDMainInterface::ClassificationPageIndex);
    EXPECT_EQ(log_count(QStringLiteral("Карта 0000AAAA се използва за класиране")), 1);
    // The deferred hand-over takes the card current when it runs.
    app->process_serial_data("CHECKIN_FULL:0000BBBB:1:10:0:1:C\n");
    ASSERT_TRUE(wait_until([&] { return journal.entries.contains("classification:0000BBBB"); }));
    EXPECT_FALSE(journal.entries.contains("classification:0000AAAA"));

    click("use_for_registration_button");
    EXPECT_EQ(app->notebook->currentIndex(), RFIDMainInterface::RegistrationPageIndex);
    EXPECT_EQ(tab->card_usage_status->text(), QStringLiteral("Режим: Регистрация"));
    EXPECT_TRUE(tab->card_usage_status->styleSheet().contains(QStringLiteral("blue")));
    ASSERT_TRUE(wait_until([&] { return journal.entries.contains("registration:0000BBBB"); }));

    // A card routed on the classification or the registration page sets the mode, and the
    // label shows the mode in force.
    click("checkin_mode_button");
    const struct {
        int page;
        const char* card;
        const char* mode;
        const char* label;
        const char* colour;
    } routed[] = {
        {RFIDMainInterface::ClassificationPageIndex, "CARD_DETECTED:0000CCCC\n", "classification",
         "Режим: Класиране", "green"},
        {RFIDMainInterface::RegistrationPageIndex, "CARD_DETECTED:0000DDDD\n", "registration",
         "Режим: Регистрация", "blue"},
    };
    for (const auto& r : routed) {
        SCOPED_TRACE(r.mode);
        app->notebook->setCurrentIndex(r.page);
        app->process_serial_data(r.card);
        EXPECT_EQ(app->card_usage_mode, QString::fromUtf8(r.mode));
        EXPECT_EQ(tab->card_usage_status->text(), QString::fromUtf8(r.label));
        EXPECT_TRUE(tab->card_usage_status->styleSheet().contains(QString::fromUtf8(r.colour)));
    }
    // A card queued on another page leaves the mode, and so the label, as they were.
    app->notebook->setCurrentIndex(RFIDMainInterface::StartPageIndex);
    app->process_serial_data("CARD_DETECTED:0000EEEE\n");
    EXPECT_EQ(tab->card_usage_status->text(), QStringLiteral("Режим: Регистрация"));
}

TEST_F(SerialTabTest, CardTextShowsTheParticipantOrInvitesRegistration) {
    User user(QStringLiteral("04A1B2C3"), QStringLiteral("Мария"));
    user.family = QStringLiteral("Иванова");
    user.gender = QStringLiteral("Жена");
    user.age_group = 13; // no control time of that group
    user.settlement = QStringLiteral("Габрово");
    ASSERT_TRUE(db.add_user(user).ok);
    const CardInfo record = *RFIDParser::parse_data("CHECKIN_FULL:04A1B2C3:1:100:0:1:C");
    ASSERT_TRUE(db.save_checkin("04A1B2C3", 1, 100, record, 1));
    ASSERT_TRUE(db.save_checkin("04A1B2C3", 1, 100, record, 2));

    const QDateTime now = clock.now().toLocalTime();
    const QString head = QStringLiteral("Време: %1\nДата: %2\n\n")
                             .arg(now.toString("HH:mm:ss"), now.toString("dd.MM.yyyy"));
    tab->display_card_in_ui("04A1B2C3", "Карта прочетена");
    EXPECT_EQ(tab->card_info_text->toPlainText(),
              "Card UID: 04A1B2C3\n" + head +
                  "✅ РЕГИСТРИРАНА КАРТА\nПотребител: Мария Иванова\nПол: Жена, Селище: "
                  "Габрово\nСтартов №: \nВъзрастова група: Група 13\n\nОбщо чеквания: 2\n");

    // Letter case counts: this is another, unregistered card.
    tab->display_card_in_ui("04a1b2c3", "Карта прочетена");
    EXPECT_EQ(tab->card_info_text->toPlainText(),
              "Card UID: 04a1b2c3\n" + head +
                  "⚠️ НОВА КАРТА - НЕРЕГИСТРИРАНА\nМоже да я "
                  "регистрирате в раздела "
                  "'Регистрация'\n");
    EXPECT_EQ(log_count(QStringLiteral("✅ Карта прочетена: 04a1b2c3")), 1);
}

// A read that fails is not an unregistered card, a card without check-ins nor an age group
// without a control time: the card text says what went wrong in place of what the read would
// have shown, and the lines before stay.
TEST_F(SerialTabTest, ACardWhoseParticipantOrCheckinsCannotBeReadIsShownAsSuch) {
    User user(QStringLiteral("04A1B2C3"), QStringLiteral("Мария"));
    user.family = QStringLiteral("Иванова");
    user.gender = QStringLiteral("Жена");
    user.age_group = 13;
    user.settlement = QStringLiteral("Габрово");
    ASSERT_TRUE(db.add_user(user).ok);
    const QDateTime now = clock.now().toLocalTime();
    const QString head = QStringLiteral("Card UID: 04A1B2C3\nВреме: %1\nДата: %2\n\n")
                             .arg(now.toString("HH:mm:ss"), now.toString("dd.MM.yyyy"));
    const struct {
        const char* table;
        QString shown;
    } cases[] = {
        {"checkins", "✅ РЕГИСТРИРАНА КАРТА\nПотребител: Мария Иванова\nПол: Жена, Селище: "
                     "Габрово\nСтартов №: \nВъзрастова група: Група 13\n\n"},
        // Never "Група 13" for an age group whose control time cannot be read.
        {"control_times", "✅ РЕГИСТРИРАНА КАРТА\nПотребител: Мария Иванова\nПол: Жена, "
                          "Селище: Габрово\nСтартов №: \n"},
        {"users", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        test::drop_table_behind_the_store(db, c.table);
        ConsoleCapture console;
        tab->display_card_in_ui("04A1B2C3", "Карта прочетена");
        const QString error =
            QStringLiteral("Грешка при показване на информация: no such table: ") +
            QString::fromUtf8(c.table);
        EXPECT_EQ(tab->card_info_text->toPlainText(), head + c.shown + error + "\n");
        EXPECT_TRUE(console.contains(error));
        EXPECT_EQ(log_count(QStringLiteral("Карта прочетена: 04A1B2C3")), 0);
    }
}

// A card arrives while the operator works: with another program holding the database, its
// information waits no longer than a retry of the check-in recorder and says why it is missing.
TEST_F(SerialTabTest, ACardShownUnderAHeldDatabaseWaitsOnlyAsLongAsARetry) {
    constexpr auto held_wait = 500ms;
    ASSERT_TRUE(db.add_user(User(QStringLiteral("04A1B2C3"), QStringLiteral("Мария"))).ok);
    std::chrono::steady_clock::duration took{};
    {
        test::StoreHeldElsewhere held(db, held_wait);
        const auto start = std::chrono::steady_clock::now();
        tab->display_card_in_ui("04A1B2C3", "Карта прочетена");
        took = std::chrono::steady_clock::now() - start;
    }
    EXPECT_LT(took, held_wait / 2);
    EXPECT_TRUE(tab->card_info_text->toPlainText().contains(
        QStringLiteral("Грешка при показване на информация: ")));
    EXPECT_EQ(log_count(QStringLiteral("Карта прочетена: 04A1B2C3")), 0);
}

} // namespace
} // namespace tarvik
