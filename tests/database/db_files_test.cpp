#include "database/db_schema.h"
#include "database/saved_list.h"
#include "store_fixture.h"
#include "support/printers.h"
#include "support/store_faults.h"

#include <SQLiteCpp/Transaction.h>
#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <sys/resource.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::StoreTest;

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every row of the program's tables, as text: two databases hold the same data when these match.
std::string rows_of(SQLite::Database& db) {
    std::string rows;
    for (const TableSchema& table : DbSchema::tables()) {
        SQLite::Statement select(db, "SELECT * FROM " + table.name.toStdString() + " ORDER BY id");
        while (select.executeStep()) {
            rows += table.name.toStdString();
            for (int i = 0; i < select.getColumnCount(); ++i) {
                rows += '|' + select.getColumn(i).getString();
            }
            rows += '\n';
        }
    }
    return rows;
}

std::string rows_of(const fs::path& file) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    return rows_of(db);
}

std::string integrity_of(const fs::path& file) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA integrity_check").getString();
}

std::string quick_check_of(const fs::path& file) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA quick_check").getString();
}

// A copy of a database holding two check-ins whose card index disagrees with its table: only the
// full integrity_check finds it.
fs::path copy_with_an_index_on_another_column(const fs::path& database, const fs::path& copy) {
    fs::copy_file(database, copy, fs::copy_options::overwrite_existing);
    SQLite::Database(copy, SQLite::OPEN_READWRITE)
        .exec("INSERT INTO checkins (card_uid, device_id) VALUES ('AA', 13), ('BB', 14)");
    test::point_the_card_index_at_another_column(copy);
    EXPECT_EQ(quick_check_of(copy), "ok");
    return copy;
}

// A copy of a database whose schema and columns read as they should, with one leaf page of the
// users table overwritten: only a check of the table pages themselves finds it.
fs::path copy_with_a_damaged_users_page(const fs::path& database, const fs::path& copy) {
    fs::copy_file(database, copy, fs::copy_options::overwrite_existing);
    std::int64_t page_size = 0;
    std::int64_t root = 0;
    {
        SQLite::Database file(copy, SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(file);
        SQLite::Statement insert(file, "INSERT INTO users (card_uid, name) VALUES (?, ?)");
        for (int i = 0; i < 300; ++i) {
            insert.reset();
            insert.bind(1, "CARD" + std::to_string(i));
            insert.bind(2, std::string(60, 'n'));
            insert.exec();
        }
        transaction.commit();
        page_size = file.execAndGet("PRAGMA page_size").getInt64();
        root =
            file.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = 'users'").getInt64();
    }
    std::fstream bytes(copy, std::ios::in | std::ios::out | std::ios::binary);
    const auto page_header = [&](std::int64_t page) {
        std::array<unsigned char, 12> header{};
        bytes.seekg((page - 1) * page_size);
        bytes.read(reinterpret_cast<char*>(header.data()), header.size());
        return header;
    };
    // Several pages of rows: the root is an interior page (0x05), and the child its header
    // names last is a leaf (0x0d).
    const auto root_header = page_header(root);
    EXPECT_EQ(root_header[0], 0x05);
    const std::int64_t leaf = (std::int64_t{root_header[8]} << 24) | (root_header[9] << 16) |
                              (root_header[10] << 8) | root_header[11];
    EXPECT_EQ(page_header(leaf)[0], 0x0d);
    bytes.seekp((leaf - 1) * page_size);
    bytes << std::string(static_cast<std::size_t>(page_size / 2), '\xff');
    return copy;
}

class ArchiveTest : public StoreTest {
protected:
    fs::path expected_archive() const {
        return config.ARCHIVES_DIR /
               ("rfid_database_" +
                clock.now().toLocalTime().toString("yyyyMMdd_HHmmss").toStdString() + ".db");
    }

    // No archive, no partial file and no current.db: a refused backup leaves nothing behind.
    void expect_no_archive() const {
        EXPECT_TRUE(fs::is_empty(config.ARCHIVES_DIR));
        EXPECT_FALSE(fs::exists(fs::symlink_status(config.CURRENT_DB_SYMLINK)));
        EXPECT_FALSE(console.contains("✅ Архив създаден"));
    }
};

TEST_F(ArchiveTest, AnArchiveHoldsTheDatabaseAndTheFirstOneLinksCurrentDb) {
    ASSERT_TRUE(db->add_user(User("AA", "Иван")).ok);
    const fs::path archive = db->create_archive();
    EXPECT_EQ(archive, expected_archive());
    EXPECT_TRUE(rows_of(archive) == rows_of(config.DATABASE_PATH));
    EXPECT_EQ(integrity_of(archive), "ok");
    EXPECT_EQ(fs::last_write_time(archive), fs::last_write_time(config.DATABASE_PATH));
    EXPECT_TRUE(
        console.contains("✅ Архив създаден: " + path_to_qstring(expected_archive().filename())));
    ASSERT_TRUE(fs::is_symlink(config.CURRENT_DB_SYMLINK));
    EXPECT_EQ(fs::read_symlink(config.CURRENT_DB_SYMLINK), "rfid_database.db");
    EXPECT_TRUE(fs::equivalent(config.CURRENT_DB_SYMLINK, config.DATABASE_PATH));

    // The store is open again and a second archive leaves current.db as it is.
    ASSERT_TRUE(db->save_checkin("AA", 1, 10, CardInfo{}));
    clock.advance(std::chrono::seconds(1));
    const fs::path second = db->create_archive();
    EXPECT_NE(second, archive);
    EXPECT_EQ(fs::read_symlink(config.CURRENT_DB_SYMLINK), "rfid_database.db");
}

TEST_F(ArchiveTest, AFailedCopyReachesTheCallerAndLeavesTheStoreOpen) {
    fs::remove_all(config.ARCHIVES_DIR);
    std::ofstream(config.ARCHIVES_DIR) << "in the way";
    EXPECT_THROW(db->create_archive(), DatabaseError);
    EXPECT_FALSE(fs::exists(fs::symlink_status(config.CURRENT_DB_SYMLINK)));
    EXPECT_FALSE(console.contains("✅ Архив създаден"));
    EXPECT_EQ(db->get_database_stats()["devices"].to_int(), 13);
}

// Everything in a folder: each file's name with its size and a hash of its bytes.
std::map<std::string, std::pair<std::size_t, std::size_t>> folder_contents(const fs::path& folder) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string bytes = bytes_of(entry.path());
        contents[entry.path().filename().string()] = {bytes.size(),
                                                      std::hash<std::string>{}(bytes)};
    }
    return contents;
}

// Files of this process can grow only to `bytes` while it lives; a write past it fails (EFBIG)
// instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST_F(ArchiveTest, ACopyThatFailsPartWayLeavesTheArchiveFolderAsItWas) {
    // An earlier archive made within the same second, and a disk that fills up mid-copy.
    std::ofstream(expected_archive(), std::ios::binary) << "an earlier archive";
    const auto before = folder_contents(config.ARCHIVES_DIR);
    ASSERT_GT(fs::file_size(config.DATABASE_PATH), 8192u);
    {
        FileSizeLimit full_disk(4096);
        EXPECT_THROW(db->create_archive(), DatabaseError);
    }
    EXPECT_EQ(folder_contents(config.ARCHIVES_DIR), before);
    EXPECT_EQ(db->get_database_stats()["devices"].to_int(), 13);
    // The next attempt, with room again, makes the whole archive.
    const fs::path archive = db->create_archive();
    EXPECT_TRUE(rows_of(archive) == rows_of(config.DATABASE_PATH));
    EXPECT_EQ(folder_contents(config.ARCHIVES_DIR).size(), 1u);
}

// Another program's write transaction whose changes outgrew its cache: SQLite has written them
// into the database file itself, uncommitted, while the originals wait in its journal.
TEST_F(ArchiveTest, ABackupNeverHoldsAnotherProgramsUncommittedChanges) {
    exec_directly("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                  "INSERT INTO users (card_uid, name) "
                  "SELECT printf('C%04d', i), printf('Участник номер %d', i) FROM n");
    const std::string committed_rows = rows_of(config.DATABASE_PATH);
    const std::string committed_bytes = bytes_of(config.DATABASE_PATH);
    auto other = fresh_connection();
    other->exec("PRAGMA cache_size = 2");
    other->exec("BEGIN EXCLUSIVE");
    other->exec("UPDATE users SET name = 'uncommitted ' || name, family = name");
    // The fixture shows the fault only when the uncommitted pages are in the file.
    ASSERT_NE(bytes_of(config.DATABASE_PATH), committed_bytes);

    std::optional<fs::path> archive;
    // A refusal need not wait the whole busy time-out here.
    db->set_busy_timeout(std::chrono::milliseconds(100));
    try {
        archive = db->create_archive();
    } catch (const DatabaseError& refused) {
        SCOPED_TRACE(refused.text().toStdString());
    }
    other->exec("ROLLBACK");
    if (!archive) {
        expect_no_archive();
        return;
    }
    EXPECT_EQ(integrity_of(*archive).substr(0, 200), "ok");
    SQLite::Database copy(*archive, SQLite::OPEN_READONLY);
    EXPECT_EQ(copy.execAndGet("SELECT COUNT(*) FROM users WHERE name LIKE 'uncommitted%'").getInt(),
              0);
    // Rows, not bytes: the whole committed state and nothing else.
    EXPECT_TRUE(rows_of(*archive) == committed_rows);
}

// A database file that no longer reads whole (overwritten, or a page of it damaged) is refused:
// an archive of it would restore nothing usable.
TEST_F(ArchiveTest, ADatabaseThatDoesNotReadWholeIsNotBackedUp) {
    const fs::path damaged = copy_with_a_damaged_users_page(config.DATABASE_PATH, base / "d.db");
    const struct {
        const char* name;
        std::function<void()> spoil;
        QString error;
    } cases[] = {
        {"random bytes", [&] { test::write_random_bytes(config.DATABASE_PATH); },
         QStringLiteral("file is not a database")},
        {"a damaged page",
         [&] {
             fs::copy_file(damaged, config.DATABASE_PATH, fs::copy_options::overwrite_existing);
         },
         QStringLiteral("файлът на базата данни е повреден (")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.reset();
        c.spoil();
        db = std::make_unique<DatabaseManager>(config, std::nullopt, clock);
        console.clear();
        try {
            db->create_archive();
            ADD_FAILURE() << "backed up";
        } catch (const DatabaseError& refused) {
            EXPECT_TRUE(refused.text().contains(c.error)) << refused.text().toStdString();
            // The check's heading says nothing of the damage.
            EXPECT_FALSE(refused.text().contains("***")) << refused.text().toStdString();
        }
        expect_no_archive();
    }
}

// A backup killed within the same second left its partial file under the name the next one uses.
TEST_F(ArchiveTest, APartialFileLeftByAKilledBackupOfTheSameSecondDoesNotSpoilTheNext) {
    ASSERT_TRUE(db->add_user(User("AA", "Иван")).ok);
    fs::path partial = expected_archive();
    partial += ".part";
    test::write_random_bytes(partial);
    const fs::path archive = db->create_archive();
    EXPECT_EQ(archive, expected_archive());
    EXPECT_EQ(integrity_of(archive), "ok");
    EXPECT_TRUE(rows_of(archive) == rows_of(config.DATABASE_PATH));
    EXPECT_EQ(folder_contents(config.ARCHIVES_DIR).size(), 1u);
}

TEST_F(ArchiveTest, ADanglingCurrentDbLinkIsLeftAlone) {
    const fs::path target = base / "elsewhere.db";
    fs::create_symlink(target, config.CURRENT_DB_SYMLINK);
    db->create_archive();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(fs::read_symlink(config.CURRENT_DB_SYMLINK), target);
}

TEST_F(StoreTest, ACountThatFailsEndsTheStatisticsThere) {
    exec_directly("DROP TABLE devices");
    const DbRow stats = db->get_database_stats();
    EXPECT_EQ(stats.columns(), QStringList({"users", "checkins"}));
    EXPECT_TRUE(console.contains("Грешка при получаване на статистика: no such table: devices"));
}

class RestoreTest : public StoreTest {
protected:
    // An archive holding one participant, the live database then changed.
    fs::path archive_with_one_participant() {
        EXPECT_TRUE(db->add_user(User("OLD", "Стар")).ok);
        const fs::path archive = db->create_archive();
        EXPECT_TRUE(db->add_user(User("NEW", "Нов")).ok);
        return archive;
    }

    void expect_database_unchanged(const std::string& before) {
        EXPECT_EQ(bytes_of(config.DATABASE_PATH), before);
        EXPECT_TRUE(db->is_connected());
        EXPECT_EQ(db->get_database_stats()["devices"].to_int(), 13);
        EXPECT_FALSE(fs::exists(config.DATABASE_PATH.string() + ".restore"));
    }
};

TEST_F(RestoreTest, AnArchiveReplacesTheDataAndTheStoreGoesOn) {
    const fs::path archive = archive_with_one_participant();
    fs::permissions(archive, fs::perms::owner_read | fs::perms::group_read);
    const RestoreResult result = db->restore_from(archive);
    ASSERT_TRUE(result) << result.error.toStdString();
    EXPECT_TRUE(db->get_user_by_card("OLD").has_value());
    EXPECT_FALSE(db->get_user_by_card("NEW").has_value());
    EXPECT_TRUE((fs::status(config.DATABASE_PATH).permissions() & fs::perms::owner_write) !=
                fs::perms::none);
    EXPECT_EQ(integrity_of(config.DATABASE_PATH), "ok");
    EXPECT_TRUE(rows_of(config.DATABASE_PATH) == rows_of(archive));
    EXPECT_TRUE(db->save_checkin("OLD", 1, 10, CardInfo{}));
    EXPECT_FALSE(fs::exists(config.DATABASE_PATH.string() + ".restore"));
}

// Another program on the live file, as a database browser or an sqlite3 shell leaves it. Its
// changes are its own to commit or roll back: a restore meanwhile would have them played into
// the archive's pages.
TEST_F(RestoreTest, WhileAnotherProgramHoldsTheFileTheRestoreIsRefusedAndTheFileStaysWhole) {
    exec_directly("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                  "INSERT INTO users (card_uid, name) "
                  "SELECT printf('C%04d', i), printf('Участник номер %d', i) FROM n");
    const fs::path archive = archive_with_one_participant();
    const fs::path journal = config.DATABASE_PATH.string() + "-journal";
    const struct {
        const char* name;
        std::vector<std::string> statements;
        // Its pages in the file, their originals in its journal.
        bool spills;
        const char* end;
    } holds[] = {
        {"a large uncommitted change",
         {"PRAGMA cache_size = 2", "BEGIN",
          "UPDATE users SET name = 'uncommitted ' || name, family = name"},
         true,
         "ROLLBACK"},
        {"a small uncommitted change",
         {"BEGIN", "UPDATE users SET name = 'Другиго' WHERE card_uid = 'NEW'"},
         false,
         "COMMIT"},
        {"a read transaction", {"BEGIN", "SELECT COUNT(*) FROM users"}, false, "COMMIT"},
    };
    // A refusal need not wait the whole busy time-out here.
    db->set_busy_timeout(std::chrono::milliseconds(100));
    for (const auto& hold : holds) {
        SCOPED_TRACE(hold.name);
        const std::string committed_rows = rows_of(config.DATABASE_PATH);
        const std::string committed_bytes = bytes_of(config.DATABASE_PATH);
        auto other = fresh_connection();
        for (const std::string& statement : hold.statements) {
            other->exec(statement);
        }
        const std::string held_rows = rows_of(*other);
        const std::string held_bytes = bytes_of(config.DATABASE_PATH);
        const std::string held_journal = bytes_of(journal);
        if (hold.spills) {
            ASSERT_NE(held_bytes, committed_bytes);
        }

        const RestoreResult result = db->restore_from(archive);
        EXPECT_EQ(result.outcome, RestoreResult::Outcome::Refused);
        EXPECT_EQ(result.error,
                  "базата данни е заета от друга програма: затворете програмата, която използва "
                  "файла на базата данни, и опитайте отново (database is locked)");
        EXPECT_TRUE(bytes_of(config.DATABASE_PATH) == held_bytes);
        EXPECT_TRUE(bytes_of(journal) == held_journal);

        other->exec(hold.end);
        other.reset();
        EXPECT_EQ(integrity_of(config.DATABASE_PATH), "ok");
        EXPECT_TRUE(rows_of(config.DATABASE_PATH) ==
                    (std::string(hold.end) == "COMMIT" ? held_rows : committed_rows));
        EXPECT_TRUE(db->is_connected());
    }
    // Nobody holds it now.
    const RestoreResult restored = db->restore_from(archive);
    ASSERT_TRUE(restored) << restored.error.toStdString();
    EXPECT_TRUE(rows_of(config.DATABASE_PATH) == rows_of(archive));
}

// The remedy for a database found damaged or unreadable: the restore reaches it too.
TEST_F(RestoreTest, ALiveFileThatDoesNotReadIsRestoredToo) {
    const fs::path archive = archive_with_one_participant();
    const fs::path damaged = copy_with_a_damaged_users_page(config.DATABASE_PATH, base / "d.db");
    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"a damaged page",
         [&] {
             db->close();
             fs::copy_file(damaged, config.DATABASE_PATH, fs::copy_options::overwrite_existing);
             db->connect();
         }},
        {"random bytes", [&] { test::replace_the_store_by_random_bytes(*db); }},
        {"random bytes and the store not connected",
         [&] {
             db->close();
             test::write_random_bytes(config.DATABASE_PATH);
         }},
        {"a link into a folder that is gone and the store not connected",
         [&] {
             db->close();
             fs::remove(config.DATABASE_PATH);
             fs::create_symlink(base / "removed" / "rfid_database.db", config.DATABASE_PATH);
             // The store cannot open it at all.
             EXPECT_THROW(db->connect(), DatabaseError);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        const RestoreResult result = db->restore_from(archive);
        ASSERT_TRUE(result) << result.error.toStdString();
        EXPECT_EQ(integrity_of(config.DATABASE_PATH), "ok");
        EXPECT_TRUE(rows_of(config.DATABASE_PATH) == rows_of(archive));
        EXPECT_TRUE(db->save_checkin("OLD", 1, 10, CardInfo{}));
        EXPECT_FALSE(fs::exists(config.DATABASE_PATH.string() + ".restore"));
    }
}

// A copy spoiled on its way to the disk, after the archive passed its check: the check of what
// reached the file judges it. Written into the live database, the data are already the
// archive's, which is no refusal; the copy that was to take a damaged file's place leaves that
// file as it was.
TEST_F(RestoreTest, AResultThatFailsItsCheckIsToldApartFromARefusal) {
    ASSERT_TRUE(db->save_checkin("OLD", 13, 10, CardInfo{}));
    const fs::path archive = archive_with_one_participant();
    const fs::path copy = config.DATABASE_PATH.string() + ".restore";
    const QString findings = "row 1 missing from index idx_checkins_card_uid";
    const struct {
        const char* name;
        std::function<void()> spoil_live_file;
        fs::path written;
        RestoreResult::Outcome outcome;
        QString error;
    } cases[] = {
        {"written into the live database", [] {}, config.DATABASE_PATH,
         RestoreResult::Outcome::ReplacedDamaged, findings},
        {"the copy to replace a file of random bytes",
         [&] { test::replace_the_store_by_random_bytes(*db); }, copy,
         RestoreResult::Outcome::Refused,
         "копието на архива в папката на базата данни е повредено (" + findings +
             "); базата данни не е променена"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil_live_file();
        const std::string before = bytes_of(config.DATABASE_PATH);
        std::vector<fs::path> spoiled;
        db->set_restore_copy_fault([&spoiled](const fs::path& written) {
            spoiled.push_back(written);
            test::point_the_card_index_at_another_column(written);
        });
        const RestoreResult result = db->restore_from(archive);
        db->set_restore_copy_fault({});
        EXPECT_EQ(spoiled, std::vector<fs::path>{c.written});
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(db->is_connected());
        EXPECT_FALSE(fs::exists(copy));
        if (result.replaced_database()) {
            EXPECT_TRUE(rows_of(config.DATABASE_PATH) == rows_of(archive));
            EXPECT_TRUE(db->get_user_by_card("OLD").has_value());
        } else {
            EXPECT_TRUE(bytes_of(config.DATABASE_PATH) == before);
        }
    }
}

TEST_F(RestoreTest, TheDatabaseItselfIsRefusedAlsoThroughCurrentDb) {
    archive_with_one_participant();
    const std::string before = bytes_of(config.DATABASE_PATH);
    for (const fs::path& source : {config.DATABASE_PATH, config.CURRENT_DB_SYMLINK}) {
        SCOPED_TRACE(source.string());
        const RestoreResult result = db->restore_from(source);
        EXPECT_EQ(result.outcome, RestoreResult::Outcome::Refused);
        EXPECT_EQ(result.error, "избраният файл е самата текуща база данни");
        expect_database_unchanged(before);
    }
}

TEST_F(RestoreTest, FilesThatAreNotTheProgramsDatabaseAreRefused) {
    const fs::path text = base / "notes.db";
    std::ofstream(text) << "just some text, long enough to have sixteen bytes";
    const fs::path foreign = base / "foreign.db";
    SQLite::Database(foreign, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE other (x)");
    const fs::path broken = base / "broken.db";
    {
        std::string bytes = bytes_of(config.DATABASE_PATH);
        for (std::size_t i = 100; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 7);
        }
        std::ofstream(broken, std::ios::binary) << bytes;
    }
    // Files with the right columns that would change what the program's statements do.
    const auto variant = [&](const char* name, const std::string& sql) {
        const fs::path file = base / name;
        fs::copy_file(config.DATABASE_PATH, file);
        SQLite::Database(file, SQLite::OPEN_READWRITE).exec(sql);
        return file;
    };
    const fs::path users_view = variant(
        "users_view.db", "ALTER TABLE users RENAME TO people; CREATE VIEW users AS SELECT * FROM "
                         "people");
    const fs::path wiping_trigger =
        variant("trigger.db", "CREATE TRIGGER wipe AFTER INSERT ON checkins BEGIN "
                              "DELETE FROM checkins WHERE id <> NEW.id; END");
    const fs::path extra_view =
        variant("extra_view.db", "CREATE VIEW everyone AS SELECT name FROM users");
    // Table names are case-blind to SQLite: "USERS" is what the program's statements reach.
    const fs::path virtual_users =
        variant("virtual_users.db",
                "ALTER TABLE users RENAME TO people; CREATE VIRTUAL TABLE USERS USING fts5(id, "
                "card_uid, name, surname, family, gender, age_group, settlement, start_number, "
                "registration_date)");
    const fs::path lacking = base / "lacking.db";
    fs::copy_file(config.DATABASE_PATH, lacking);
    SQLite::Database(lacking, SQLite::OPEN_READWRITE).exec("ALTER TABLE users DROP COLUMN family");

    const fs::path damaged_page =
        copy_with_a_damaged_users_page(config.DATABASE_PATH, base / "damaged_page.db");
    const fs::path index_on_another_column =
        copy_with_an_index_on_another_column(config.DATABASE_PATH, base / "index.db");

    const std::string before = bytes_of(config.DATABASE_PATH);
    const std::vector<std::pair<fs::path, QString>> cases = {
        {text, "файлът не е база данни на SQLite"},
        {foreign, "във файла липсва таблицата users"},
        {broken, "файл"},
        {damaged_page, "файлът е повреден ("},
        {index_on_another_column, "файлът е повреден (row 1 missing from index "
                                  "idx_checkins_card_uid; row 2 missing from index "
                                  "idx_checkins_card_uid)"},
        {lacking, "в таблицата users липсва колоната family"},
        {users_view, "users във файла не е таблица"},
        {wiping_trigger, "файлът съдържа тригер wipe"},
        {extra_view, "файлът съдържа изглед everyone"},
        {virtual_users, "users във файла не е таблица"},
        {base / "missing.db", "файлът не е намерен"},
        {base.path(), "избраното е папка, а не файл"},
    };
    for (const auto& [source, error] : cases) {
        SCOPED_TRACE(source.string());
        const RestoreResult result = db->restore_from(source);
        EXPECT_EQ(result.outcome, RestoreResult::Outcome::Refused);
        EXPECT_TRUE(result.error.startsWith(error)) << result.error.toStdString();
        expect_database_unchanged(before);
    }
}

TEST_F(RestoreTest, TheConnectionDistrustsTheFilesSchemaAlsoAfterARestore) {
    const fs::path archive = archive_with_one_participant();
    for (const bool restored : {false, true}) {
        SCOPED_TRACE(restored ? "after a restore" : "at start");
        if (restored) {
            ASSERT_TRUE(db->restore_from(archive));
        }
        const QueryResult trusted = db->execute_safe_query("PRAGMA trusted_schema", {}, true);
        ASSERT_TRUE(trusted.row);
        EXPECT_EQ((*trusted.row)[0].to_int(), 0);
        // Defensive mode: the schema table cannot be written, whatever the pragmas say.
        db->execute_safe_query("PRAGMA writable_schema = ON");
        const QueryResult edit = db->execute_safe_query(
            "UPDATE sqlite_master SET sql = 'CREATE TABLE users (x)' WHERE name = 'users'");
        EXPECT_FALSE(edit.ok);
        EXPECT_TRUE(db->add_user(User(restored ? "AFTER" : "BEFORE", "Иван")).ok);
    }
}

TEST(SavedList, ParsingKeepsTheColumnOrderAndTypes) {
    const DbRows entries = parse_saved_list(
        R"([{"start_number": null, "name": "Иван", "card_uid": "AA", "age_group": 3,
             "registration_date": "2026-01-01 10:00:00"}, {"card_uid": "BB"}])");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].columns(),
              QStringList({"card_uid", "name", "age_group", "start_number", "registration_date"}));
    EXPECT_EQ(entries[0]["age_group"], DbValue(3));
    EXPECT_TRUE(entries[0]["start_number"].is_null());
    EXPECT_EQ(entries[1].columns(), QStringList({"card_uid"}));
    EXPECT_TRUE(parse_saved_list("[]").empty());
}

TEST(SavedList, ListsOfTheWrongShapeAreRefused) {
    const std::vector<QString> bad = {
        "[{",
        "{\"card_uid\": \"AA\"}",
        "[1]",
        "[{\"name\": \"без карта\"}]",
        "[{\"card_uid\": \"\"}]",
        "[{\"card_uid\": 12}]",
        "[{\"card_uid\": \"AA\", \"age_group\": \"3\"}]",
        "[{\"card_uid\": \"AA\", \"start_number\": 1.5}]",
        // One past either end of the 64-bit range.
        "[{\"card_uid\": \"AA\", \"start_number\": 9223372036854775808}]",
        "[{\"card_uid\": \"AA\", \"start_number\": -9223372036854775809}]",
        "[{\"card_uid\": \"AA\", \"name\": 5}]",
        "[{\"card_uid\": \"AA\"}, {\"card_uid\": \"AA\"}]",
    };
    for (const QString& text : bad) {
        EXPECT_THROW(parse_saved_list(text), std::invalid_argument) << text.toStdString();
    }
}

// The operator reads why a text is no JSON and where: the line and the character (not the byte)
// at which the reader stopped, never the JSON library's own tagged English text.
TEST(SavedList, ATextThatIsNoJsonIsRefusedWithItsLineAndCharacter) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"[{\"card_uid\": ", "ред 1, знак 15"}, // the end of the text
        {"[{\"card_uid\": \"AA\", \"start_number\": 1e400}]",
         "ред 1, знак 37 (твърде голямо число)"},
        {"[\n  {\"name\": \"Иван\" \"x\"}\n]", "ред 2, знак 21"},
        {"[1,\n]", "ред 2, знак 1"},
        {"[\"а\nб\"]", "ред 1, знак 4"},
        {"[Ж]", "ред 1, знак 2"},
        {"[1] x", "ред 1, знак 5"},
    };
    for (const auto& c : cases) {
        try {
            parse_saved_list(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("списъкът не е валиден JSON: ") + QString::fromUtf8(c.reason))
                << c.text;
        }
    }
}

class ReplaceParticipantsTest : public StoreTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db->add_user(User("OLD1", "Първи")).ok);
        ASSERT_TRUE(db->add_user(User("OLD2", "Втори")).ok);
        ASSERT_TRUE(db->save_checkin("OLD1", 1, 10, CardInfo{}));
        ASSERT_TRUE(db->save_checkin("OLD1", 2, 20, CardInfo{}, 2));
        ASSERT_TRUE(db->save_checkin("STRAY", 1, 10, CardInfo{}));
        ASSERT_TRUE(db->add_sync_record(SyncHistory("OLD2", 1, 1, 1, 1)).ok);
    }
};

TEST_F(ReplaceParticipantsTest, TheListReplacesEveryParticipantAndTheirCheckins) {
    clock.set_now(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    const DbRows entries = parse_saved_list(
        R"([{"id": 77, "card_uid": "N1", "name": "Иван", "family": "Петров", "gender": "Мъж",
             "age_group": 2, "settlement": "Троян", "start_number": 9,
             "registration_date": "2025-12-01 08:00:00"},
            {"card_uid": "N2", "name": "Мария", "registration_date": "1.12.2025"},
            {"card_uid": "N3", "name": "Яна", "surname": null, "registration_date": null}])");
    const WriteResult result = db->replace_participants(entries);
    ASSERT_TRUE(result) << result.error.toStdString();

    EXPECT_EQ(count("users"), 3);
    EXPECT_TRUE(db->get_checkins_by_card("OLD1").empty());
    EXPECT_TRUE(db->get_sync_history("OLD2").empty());
    EXPECT_EQ(db->get_checkins_by_card("STRAY").size(), 1u);

    const DbRow first = db->get_user_by_card("N1").value();
    EXPECT_NE(first["id"].to_int(), 77);
    EXPECT_EQ(first["start_number"].to_int(), 9);
    EXPECT_EQ(first["registration_date"].to_text(), "2025-12-01 08:00:00");
    const DbRow second = db->get_user_by_card("N2").value();
    EXPECT_EQ(second["surname"].to_text(), "");
    EXPECT_TRUE(second["family"].is_null());
    EXPECT_EQ(second["registration_date"].to_text(), "2026-03-04 05:06:07");
    const DbRow third = db->get_user_by_card("N3").value();
    EXPECT_TRUE(third["surname"].is_null());
    EXPECT_TRUE(third["registration_date"].is_null());
}

TEST_F(ReplaceParticipantsTest, AFailingEntryChangesNothing) {
    exec_directly("CREATE TRIGGER no_bad BEFORE INSERT ON users WHEN NEW.card_uid = 'BAD' "
                  "BEGIN SELECT RAISE(ABORT, 'bad card'); END");
    const WriteResult result = db->replace_participants(
        {DbRow{{"card_uid", "N1"}, {"name", "Иван"}}, DbRow{{"card_uid", "BAD"}}});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "bad card");
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM users"), 2);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM checkins"), 3);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM sync_history"), 1);
    EXPECT_FALSE(db->get_user_by_card("N1").has_value());
}

TEST_F(ReplaceParticipantsTest, EntriesWithoutACardOrWithARepeatedCardAreRefused) {
    EXPECT_FALSE(db->replace_participants({DbRow{{"name", "без карта"}}}).ok);
    EXPECT_FALSE(db->replace_participants({DbRow{{"card_uid", "A"}}, DbRow{{"card_uid", "A"}}}).ok);
    EXPECT_EQ(count("users"), 2);
    EXPECT_EQ(count("checkins"), 3);
}

} // namespace
} // namespace tarvik
