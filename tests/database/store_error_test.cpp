// The store's failures as the operator reads them: the common reasons in Bulgarian, the
// library's own text after them in brackets, in results and console lines alike.

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "database/store_error.h"
#include "store_fixture.h"
#include "support/full_disk.h"
#include "support/small_tmpfs.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <SQLiteCpp/Database.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <thread>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class StoreErrorTextTest : public ::testing::Test {
public:
    // A store on a fresh file at `path`; console lines of its construction are dropped.
    void open_store(const fs::path& path) {
        db = std::make_unique<DatabaseManager>(config, path);
        console.clear();
    }
    void open_store() { open_store(config.DATABASE_PATH); }

    // A store on a small disk of its own; false (the case is skipped) where mounting is refused.
    bool open_store_on_small_disk() {
        disk = std::make_unique<test::SmallTmpfs>(base / "disk", 512 * 1024);
        if (!disk->mounted()) {
            return false;
        }
        open_store(disk->path() / "rfid_database.db");
        return true;
    }
    // The reason a store cannot be opened at `path`; the error names the file apart.
    QString opening_error(const fs::path& path) {
        try {
            open_store(path);
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.file(), path);
            return error.reason();
        }
        return QString();
    }
    // The same on a disk that fills up on demand.
    bool open_store_on_full_disk() {
        full_disk = std::make_unique<test::FullDisk>(base / "full");
        if (!full_disk->mounted()) {
            return false;
        }
        open_store(base / "full" / "rfid_database.db");
        return true;
    }

    test::TempFolder base;
    Config config{base.path()};
    ConsoleCapture console;
    std::unique_ptr<test::SmallTmpfs> disk;
    std::unique_ptr<test::FullDisk> full_disk;
    std::unique_ptr<DatabaseManager> db;
    std::unique_ptr<SQLite::Database> other;
};

struct FaultCase {
    const char* name;
    // Brings the fault about and gives the failing operation's error text; nothing when the
    // fault cannot be made here.
    std::function<std::optional<QString>(StoreErrorTextTest&)> fail;
    QString expected;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

class StoreFaultTest : public StoreErrorTextTest,
                       public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StoreFaultTest, TheReasonIsSaidInBulgarianWithTheLibrarysText) {
    const std::optional<QString> text = GetParam().fail(*this);
    if (!text) {
        GTEST_SKIP() << "the fault cannot be made here (mounting a tmpfs is refused)";
    }
    EXPECT_EQ(*text, GetParam().expected);
    if (db) {
        EXPECT_TRUE(console.contains(GetParam().expected))
            << console.lines().join('\n').toStdString();
    }
}

const FaultCase kFaults[] = {
    {"held_by_another_program",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         t.open_store();
         t.other =
             std::make_unique<SQLite::Database>(t.config.DATABASE_PATH, SQLite::OPEN_READWRITE);
         t.other->exec("BEGIN EXCLUSIVE");
         return t.db->read_all_users().error;
     },
     "базата данни е заета от друга програма: затворете програмата, която използва файла на "
     "базата данни, и опитайте отново (database is locked)"},
    {"disk_full",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         if (!t.open_store_on_full_disk()) {
             return std::nullopt;
         }
         t.full_disk->fill();
         return t.db->add_settlement(QStringLiteral("Ново селище")).error;
     },
     "дискът е пълен (database or disk is full)"},
    {"read_only_disk",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         if (!t.open_store_on_small_disk()) {
             return std::nullopt;
         }
         t.db->close();
         if (!t.disk->make_read_only()) {
             return std::nullopt;
         }
         t.db->reconnect();
         return t.db->add_settlement(QStringLiteral("Ново селище")).error;
     },
     "дискът е само за четене (attempt to write a readonly database)"},
    {"folder_missing",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         return t.opening_error(t.base / "missing" / "rfid_database.db");
     },
     "папката на базата данни липсва (unable to open database file)"},
    {"file_in_place_of_the_folder",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         std::ofstream(t.base / "taken") << "a file";
         return t.opening_error(t.base / "taken" / "rfid_database.db");
     },
     "на мястото на папката на базата данни има файл (unable to open database file)"},
    {"folder_in_place_of_the_file",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         fs::create_directories(t.base / "rfid_database.db");
         return t.opening_error(t.base / "rfid_database.db");
     },
     "на мястото на файла на базата данни има папка (unable to open database file)"},
    {"random_bytes",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         test::write_random_bytes(t.config.DATABASE_PATH);
         t.open_store();
         return t.db->read_all_users().error;
     },
     "файлът на базата данни е повреден (file is not a database)"},
    {"damaged_pages",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         t.open_store();
         t.db->close();
         // Page 2 holds the participants' table, the first the schema creates.
         test::write_random_bytes(t.config.DATABASE_PATH, 4096, 4096);
         t.db->reconnect();
         return t.db->read_all_users().error;
     },
     "файлът на базата данни е повреден (database disk image is malformed)"},
    {"table_missing_keeps_its_text",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         t.open_store();
         test::drop_table_behind_the_store(*t.db, "users");
         return t.db->read_all_users().error;
     },
     "no such table: users"},
};

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Every result code, primary or extended, that the operator can meet has its reason; others
// keep the library's text alone.
TEST(StoreErrorText, ResultCodesReadAsTheirReasons) {
    const QString busy = "базата данни е заета от друга програма: затворете програмата, която "
                         "използва файла на базата данни, и опитайте отново";
    const QString damaged = "файлът на базата данни е повреден";
    const QString read_only = "базата данни е само за четене";
    const QString cannot_open = "файлът на базата данни не може да бъде отворен";
    const QString read_error = "грешка при четене от диска";
    const QString write_error = "грешка при запис на диска";
    const QString disk_error = "грешка при достъп до диска";
    const QString no_memory = "няма достатъчно памет";
    const struct {
        const char* name;
        int code;
        QString reason; // empty: the library's text alone
    } cases[] = {
        {"BUSY", SQLITE_BUSY, busy},
        {"BUSY_RECOVERY", SQLITE_BUSY_RECOVERY, busy},
        {"BUSY_SNAPSHOT", SQLITE_BUSY_SNAPSHOT, busy},
        {"BUSY_TIMEOUT", SQLITE_BUSY_TIMEOUT, busy},
        {"LOCKED", SQLITE_LOCKED, busy},
        {"LOCKED_SHAREDCACHE", SQLITE_LOCKED_SHAREDCACHE, busy},
        {"FULL", SQLITE_FULL, "дискът е пълен"},
        {"READONLY", SQLITE_READONLY, read_only},
        {"READONLY_RECOVERY", SQLITE_READONLY_RECOVERY, read_only},
        {"READONLY_CANTLOCK", SQLITE_READONLY_CANTLOCK, read_only},
        {"READONLY_ROLLBACK", SQLITE_READONLY_ROLLBACK, read_only},
        {"READONLY_CANTINIT", SQLITE_READONLY_CANTINIT, read_only},
        {"READONLY_DIRECTORY", SQLITE_READONLY_DIRECTORY,
         "няма права за запис в папката на базата данни"},
        {"READONLY_DBMOVED", SQLITE_READONLY_DBMOVED,
         "файлът на базата данни е преместен или изтрит"},
        {"CANTOPEN", SQLITE_CANTOPEN, cannot_open},
        {"CANTOPEN_NOTEMPDIR", SQLITE_CANTOPEN_NOTEMPDIR, cannot_open},
        {"CANTOPEN_CONVPATH", SQLITE_CANTOPEN_CONVPATH, cannot_open},
        {"CANTOPEN_SYMLINK", SQLITE_CANTOPEN_SYMLINK, cannot_open},
        {"CANTOPEN_ISDIR", SQLITE_CANTOPEN_ISDIR, "на мястото на файла на базата данни има папка"},
        {"CANTOPEN_FULLPATH", SQLITE_CANTOPEN_FULLPATH,
         "пътят до файла на базата данни не може да бъде намерен"},
        {"PERM", SQLITE_PERM, "няма права за достъп до базата данни"},
        {"CORRUPT", SQLITE_CORRUPT, damaged},
        {"CORRUPT_INDEX", SQLITE_CORRUPT_INDEX, damaged},
        {"CORRUPT_SEQUENCE", SQLITE_CORRUPT_SEQUENCE, damaged},
        {"NOTADB", SQLITE_NOTADB, damaged},
        {"IOERR", SQLITE_IOERR, disk_error},
        {"IOERR_READ", SQLITE_IOERR_READ, read_error},
        {"IOERR_SHORT_READ", SQLITE_IOERR_SHORT_READ, read_error},
        {"IOERR_WRITE", SQLITE_IOERR_WRITE, write_error},
        {"IOERR_FSYNC", SQLITE_IOERR_FSYNC, write_error},
        {"IOERR_DIR_FSYNC", SQLITE_IOERR_DIR_FSYNC, write_error},
        {"IOERR_TRUNCATE", SQLITE_IOERR_TRUNCATE, write_error},
        {"IOERR_FSTAT", SQLITE_IOERR_FSTAT, disk_error},
        {"IOERR_LOCK", SQLITE_IOERR_LOCK, disk_error},
        {"IOERR_NOMEM", SQLITE_IOERR_NOMEM, no_memory},
        {"NOMEM", SQLITE_NOMEM, no_memory},
        {"ERROR", SQLITE_ERROR, ""},
        {"CONSTRAINT_UNIQUE", SQLITE_CONSTRAINT_UNIQUE, ""},
        {"MISMATCH", SQLITE_MISMATCH, ""},
        {"no code (the wrapper's own failure)", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = c.reason.isEmpty() ? "text" : c.reason + " (text)";
        EXPECT_EQ(store_error_text(c.code, "text"), expected);
    }
}

// A library text that says nothing leaves no empty bracket after the reason.
TEST(StoreErrorText, ALibraryTextThatSaysNothingLeavesNoBracket) {
    EXPECT_EQ(store_error_text(SQLITE_FULL, ""), "дискът е пълен");
    EXPECT_EQ(store_error_text(SQLITE_FULL, "unknown error"), "дискът е пълен");
    EXPECT_EQ(damaged_database_text(""), "файлът на базата данни е повреден");
    EXPECT_EQ(damaged_database_text("*** in database main ***\nrow 1 missing from index i"),
              "файлът на базата данни е повреден (row 1 missing from index i)");
}

using test::StoreTest;

// The store is busy three ways: an operator's action after the store's wait is told what to do
// about the other program, a check-in's write (tried again by itself) is only said to wait, and
// a check-in's write that the program's own longer operation kept out says so. The check-in
// recorder takes each for a wait that ends by itself, and the first two for the same fault.
TEST_F(StoreTest, ABusyStoreIsSaidAsTheCallerCanMeetIt) {
    const QString advised =
        "базата данни е заета от друга програма: затворете програмата, която "
        "използва файла на базата данни, и опитайте отново (database is locked)";
    const QString waiting = "базата данни е заета от друга програма (database is locked)";
    const QString own_operation = "програмата е заета с друга операция";
    test::StoreHeldElsewhere held(*db, std::chrono::milliseconds(500));
    const ReadResult<DbRows> read = db->read_all_users();
    EXPECT_EQ(read.error, advised);
    const WriteResult checkin =
        db->save_checkin("AA", 3, 600, CardInfo{}, 1, std::chrono::milliseconds(20));
    EXPECT_EQ(checkin.error, waiting);
    EXPECT_TRUE(console.contains("Грешка при запис на чекване: " + waiting));

    // A read of another thread waits out the store's own time-out under the store's lock.
    std::thread reading([&] { (void)db->read_all_users(); });
    QString kept_out;
    EXPECT_TRUE(test::wait_until([&] {
        kept_out =
            db->save_checkin("AA", 3, 600, CardInfo{}, 1, std::chrono::milliseconds(20)).error;
        return kept_out == own_operation;
    })) << kept_out.toStdString();
    reading.join();

    for (const QString& text : {advised, waiting, own_operation}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(is_busy_store_error(text));
    }
    EXPECT_EQ(store_error_reason(advised), "базата данни е заета от друга програма");
    EXPECT_EQ(store_error_reason(waiting), "базата данни е заета от друга програма");
    EXPECT_EQ(store_error_reason(own_operation), own_operation);
    EXPECT_FALSE(is_busy_store_error("дискът е пълен (database or disk is full)"));
}

// The line of a failure stays on the console; its details go to the error output.

TEST_F(StoreTest, TheDetailsOfAFailureGoToTheErrorOutput) {
    test::drop_table_behind_the_store(*db, "checkins");
    const struct {
        const char* what;
        std::function<void()> fail;
        QString line;
        QString details;
    } cases[] = {
        {"a query", [&] { (void)db->execute_safe_query("SELECT id FROM checkins", {}, true); },
         "Грешка при изпълнение на заявка: no such table: checkins",
         "  заявка: SELECT id FROM checkins"},
        {"a check-in", [&] { (void)db->save_checkin("AA", 3, 600, CardInfo{}); },
         "Грешка при запис на чекване: no such table: checkins",
         "  карта AA, устройство 3, секунди 600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.clear();
        c.fail();
        EXPECT_EQ(console.lines(), QStringList{c.line});
        EXPECT_EQ(console.error_lines(), QStringList{c.details});
    }
}

} // namespace
} // namespace tarvik
