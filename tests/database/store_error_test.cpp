// The store's failures as the operator reads them: the common reasons in Bulgarian, the
// library's own text after them in brackets, in results and console lines alike.

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "store_fixture.h"
#include "support/small_tmpfs.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"

#include <SQLiteCpp/Database.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

void write_random_bytes(const fs::path& file, std::size_t size, std::streamoff offset = 0) {
    std::mt19937 random(25);
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) {
        out.open(file, std::ios::binary | std::ios::out);
    }
    out.seekp(offset);
    for (std::size_t i = 0; i < size; ++i) {
        out.put(static_cast<char>(random()));
    }
}

// Writes a file until the disk takes no more.
void fill_disk(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
}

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

    test::TempFolder base;
    Config config{base.path()};
    ConsoleCapture console;
    std::unique_ptr<test::SmallTmpfs> disk;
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
     "базата данни е заета от друга програма (database is locked)"},
    {"disk_full",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         if (!t.open_store_on_small_disk()) {
             return std::nullopt;
         }
         fill_disk(t.disk->path() / "filler");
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
     "няма права за запис в папката на базата данни (attempt to write a readonly database)"},
    {"folder_missing",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         try {
             t.open_store(t.base / "missing" / "rfid_database.db");
         } catch (const DatabaseError& error) {
             return error.text().section(QStringLiteral(": /"), 0, 0);
         }
         return QString();
     },
     "няма права за запис в папката на базата данни (unable to open database file)"},
    {"random_bytes",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         write_random_bytes(t.config.DATABASE_PATH, 8192);
         t.open_store();
         return t.db->read_all_users().error;
     },
     "файлът на базата данни е повреден (file is not a database)"},
    {"damaged_pages",
     [](StoreErrorTextTest& t) -> std::optional<QString> {
         t.open_store();
         t.db->close();
         // Page 2 holds the participants' table, the first the schema creates.
         write_random_bytes(t.config.DATABASE_PATH, 4096, 4096);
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

// The line of a failure stays on the console; its details go to the error output.
using test::StoreTest;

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
