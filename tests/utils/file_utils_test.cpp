#include "base/console.h"
#include "support/file_size_limit.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "test_files.h"
#include "utils/file_utils.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

using test::read_bytes;
using test::write_bytes;

// Sets an environment variable (or removes it) for the lifetime of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, std::optional<QByteArray> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~EnvOverride() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class FileUtilsTest : public ::testing::Test {
protected:
    test::TempFolder base;
    test::TempFolder home;
    Config config{base.path()};
    EnvOverride home_env{"HOME", QFile::encodeName(QString::fromStdString(home.path().string()))};
    EnvOverride xdg_env{"XDG_CONFIG_HOME", std::nullopt};
};

#ifdef Q_OS_LINUX
TEST_F(FileUtilsTest, AppDataFolderFollowsXdgConfigHome) {
    struct Case {
        std::optional<QByteArray> xdg;
        fs::path expected;
    };
    const Case cases[] = {{std::nullopt, home / ".config/tarvik"},
                          {QByteArray(""), home / ".config/tarvik"},
                          {QByteArray((base / "cfg").string().c_str()), base / "cfg/tarvik"}};
    for (const Case& c : cases) {
        EnvOverride xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(FileUtils::get_app_data_dir(), c.expected);
        EXPECT_FALSE(fs::exists(c.expected)) << "the folder is not created";
    }
}
#endif

TEST_F(FileUtilsTest, DataFolderFallsBackToTheAppDataFolderOnlyWithoutBaseData) {
    EXPECT_EQ(FileUtils::get_data_path(config), base / "data");
    EXPECT_EQ(FileUtils::get_data_path(config, "backups"), base / "data/backups");
    EXPECT_FALSE(fs::exists(FileUtils::get_app_data_dir()));

    fs::remove_all(base / "data");
    const fs::path fallback = FileUtils::get_data_path(config, "database/archives");
    EXPECT_EQ(fallback, FileUtils::get_app_data_dir() / "data/database/archives");
    EXPECT_TRUE(fs::is_directory(fallback));
    EXPECT_FALSE(fs::exists(base / "data"));
}

TEST_F(FileUtilsTest, ExportsFolderIsCreatedWhenMissing) {
    fs::remove_all(base / "exports");
    EXPECT_EQ(FileUtils::get_exports_path(config), base / "exports");
    EXPECT_EQ(FileUtils::get_exports_path(config, "pdf"), base / "exports/pdf");
    EXPECT_TRUE(fs::is_directory(base / "exports/pdf"));
    EXPECT_EQ(FileUtils::get_base_path(config), base.path());
}

TEST_F(FileUtilsTest, FolderChecksAtLoad) {
    fs::remove_all(base / "data/database");
    fs::remove_all(base / "exports/txt");
    {
        ConsoleCapture console;
        FileUtils::check_folders_at_load(config);
        EXPECT_EQ(console.lines(), QStringList{"✅ Всички директории са създадени/проверени"});
    }
    EXPECT_TRUE(fs::is_directory(base / "data/database/archives"));
    EXPECT_TRUE(fs::is_directory(base / "exports/txt"));

    // A file in the way is only reported: loading goes on.
    fs::remove_all(base / "exports/pdf");
    write_bytes(base / "exports/pdf", "in the way");
    ConsoleCapture console;
    EXPECT_NO_THROW(FileUtils::check_folders_at_load(config));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().at(0).startsWith(
        "⚠️ Грешка при създаване на директории: "));
    EXPECT_THROW(FileUtils::ensure_dir(base / "exports/pdf"), fs::filesystem_error);
    EXPECT_THROW(FileUtils::get_exports_path(config, "pdf"), fs::filesystem_error);
}

TEST(FileStamps, UseTheComputersLocalClock) {
    struct Case {
        QDateTime when;
        const char* stamp;
        const char* date;
        const char* datetime;
    };
    const Case cases[] = {
        {QDateTime(QDate(2025, 3, 14), QTime(9, 30, 15)), "20250314_093015", "14.03.2025",
         "14.03.2025 09:30:15"},
        {QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0)), "20260102_000000", "02.01.2026",
         "02.01.2026 00:00:00"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), "20261231_235959", "31.12.2026",
         "31.12.2026 23:59:59"},
    };
    for (const Case& c : cases) {
        const ManualClock clock(c.when);
        EXPECT_EQ(FileUtils::get_timestamp(clock), c.stamp);
        EXPECT_EQ(FileUtils::get_formatted_date(clock), c.date);
        EXPECT_EQ(FileUtils::get_formatted_datetime(clock), c.datetime);
    }
    // A UTC instant is shown on the computer's clock, not in UTC+2.
    const QDateTime utc(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(FileUtils::get_formatted_datetime(ManualClock(utc)),
              utc.toLocalTime().toString("dd.MM.yyyy HH:mm:ss"));
}

TEST_F(FileUtilsTest, SaveTextFileWritesUtf8WithoutBomAndReplaces) {
    const fs::path written = FileUtils::save_text_file(config, "Класиране\nред 2\n", "r.txt");
    EXPECT_EQ(written, config.TXT_EXPORTS_DIR / "r.txt");
#ifdef Q_OS_WIN
    EXPECT_EQ(read_bytes(written), "Класиране\r\nред 2\r\n");
#else
    EXPECT_EQ(read_bytes(written), "Класиране\nред 2\n");
#endif
    FileUtils::save_text_file(config, "ново", "r.txt");
    EXPECT_EQ(read_bytes(written), "ново");

    const fs::path elsewhere = FileUtils::save_text_file(config, "x", "a.txt", base / "new/folder");
    EXPECT_EQ(elsewhere, base / "new/folder/a.txt");
    EXPECT_EQ(read_bytes(elsewhere), "x");
}

TEST_F(FileUtilsTest, SaveJsonKeepsKeyOrderCyrillicAndTwoSpaces) {
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    data.push_back(
        {{"name", "Иван"}, {"age_group", 4}, {"start_number", nullptr}, {"a", "\"q\"\\"}});
    const fs::path written = FileUtils::save_json_file(config, data, "list.json");
    EXPECT_EQ(written, config.USER_LISTS_DIR / "list.json");
    EXPECT_EQ(read_bytes(written), "[\n"
                                   "  {\n"
                                   "    \"name\": \"Иван\",\n"
                                   "    \"age_group\": 4,\n"
                                   "    \"start_number\": null,\n"
                                   "    \"a\": \"\\\"q\\\"\\\\\"\n"
                                   "  }\n"
                                   "]");
    EXPECT_EQ(FileUtils::load_json_file(written), data);
}

TEST_F(FileUtilsTest, LoadJsonErrorsReachTheCaller) {
    EXPECT_THROW(FileUtils::load_json_file(base / "missing.json"), std::runtime_error);
    write_bytes(base / "bad.json", "{\"a\": ");
    EXPECT_THROW(FileUtils::load_json_file(base / "bad.json"), std::runtime_error);
}

TEST_F(FileUtilsTest, AFailedSaveLeavesTheOldFileWhole) {
    // The target is a folder: nothing can be written there.
    fs::create_directories(config.TXT_EXPORTS_DIR / "busy.txt");
    EXPECT_THROW(FileUtils::save_text_file(config, "x", "busy.txt"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(config.TXT_EXPORTS_DIR / "busy.txt"));
    nlohmann::ordered_json bad = std::string("\xff\xfe");
    write_bytes(config.USER_LISTS_DIR / "keep.json", "[1]");
    EXPECT_ANY_THROW(FileUtils::save_json_file(config, bad, "keep.json"));
    EXPECT_EQ(read_bytes(config.USER_LISTS_DIR / "keep.json"), "[1]");

    // A write the disk cuts short is no complete file either.
    write_bytes(config.TXT_EXPORTS_DIR / "old.txt", "old");
    {
        const test::FileSizeLimit limit(100);
        EXPECT_THROW(FileUtils::save_text_file(config, QString(500, u'я'), "old.txt"),
                     std::runtime_error);
    }
    EXPECT_EQ(read_bytes(config.TXT_EXPORTS_DIR / "old.txt"), "old");
}

TEST_F(FileUtilsTest, BackupNamesKeepTheLastExtension) {
    const ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 15)));
    struct Case {
        const char* name;
        const char* backup;
    };
    const Case cases[] = {{"rfid_database.db", "rfid_database_20250314_093015.db"},
                          {"noext", "noext_20250314_093015"},
                          {"a.tar.gz", "a.tar_20250314_093015.gz"},
                          {".hidden", ".hidden_20250314_093015"}};
    for (const Case& c : cases) {
        write_bytes(base / c.name, c.name);
        const fs::path copy = FileUtils::backup_file(config, base / c.name, std::nullopt, clock);
        EXPECT_EQ(copy, base / "data/backups" / c.backup);
        EXPECT_EQ(read_bytes(copy), c.name);
    }
}

TEST_F(FileUtilsTest, BackupKeepsTimesAndPermissionsAndReplacesWithinASecond) {
    const ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(0, 0, 0)));
    const fs::path source = base / "db.db";
    write_bytes(source, "first");
    const auto old_time = fs::last_write_time(source) - std::chrono::hours(30);
    fs::last_write_time(source, old_time);
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);

    const fs::path copy = FileUtils::backup_file(config, source, base / "b", clock);
    EXPECT_EQ(copy, base / "b/db_20250314_000000.db");
    EXPECT_EQ(fs::last_write_time(copy), old_time);
    EXPECT_EQ(fs::status(copy).permissions(), fs::status(source).permissions());

    write_bytes(source, "second");
    EXPECT_EQ(FileUtils::backup_file(config, source, base / "b", clock), copy);
    EXPECT_EQ(read_bytes(copy), "second");
    EXPECT_THROW(FileUtils::backup_file(config, base / "missing.db", base / "b", clock),
                 fs::filesystem_error);
}

TEST_F(FileUtilsTest, ListFilesMatchesShellWildcards) {
    const fs::path folder = base / "list";
    fs::create_directories(folder / "sub.db");
    for (const char* name : {"a.db", "b.db", ".hidden.db", "c.txt", "A.DB"}) {
        write_bytes(folder / name, "x");
    }
    auto names = [&](const QString& pattern) {
        std::vector<std::string> found;
        for (const fs::path& entry : FileUtils::list_files(folder, pattern)) {
            EXPECT_EQ(entry.parent_path(), folder);
            found.push_back(entry.filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("*"), (Names{".hidden.db", "A.DB", "a.db", "b.db", "c.txt", "sub.db"}));
#ifndef Q_OS_WIN
    EXPECT_EQ(names("*.db"), (Names{".hidden.db", "a.db", "b.db", "sub.db"}));
#endif
    EXPECT_EQ(names("[!a.]*.db"), (Names{"b.db", "sub.db"}));
    EXPECT_EQ(names("?.txt"), (Names{"c.txt"}));
    EXPECT_TRUE(FileUtils::list_files(base / "nowhere").empty());
}

TEST_F(FileUtilsTest, DeleteFileNeverDeletesFoldersNorThrows) {
    EXPECT_FALSE(FileUtils::delete_file(base / "missing"));
    fs::create_directories(base / "empty");
    EXPECT_FALSE(FileUtils::delete_file(base / "empty"));
    EXPECT_TRUE(fs::is_directory(base / "empty"));
    write_bytes(base / "f", "x");
    EXPECT_TRUE(FileUtils::delete_file(base / "f"));
    EXPECT_FALSE(fs::exists(base / "f"));
}

TEST_F(FileUtilsTest, CurrentDatabaseLink) {
    {
        ConsoleCapture console;
        FileUtils::ensure_current_db_symlink(config); // no database yet
        EXPECT_TRUE(console.lines().isEmpty());
        EXPECT_FALSE(fs::exists(fs::symlink_status(config.CURRENT_DB_SYMLINK)));
    }
    write_bytes(config.DATABASE_PATH, "db");
    {
        ConsoleCapture console;
        FileUtils::ensure_current_db_symlink(config);
        EXPECT_EQ(console.lines(),
                  QStringList{"✅ Създаден е symlink/копие за текущата база данни"});
    }
#ifndef Q_OS_WIN
    EXPECT_TRUE(fs::is_symlink(config.CURRENT_DB_SYMLINK));
    EXPECT_EQ(fs::read_symlink(config.CURRENT_DB_SYMLINK), config.DATABASE_PATH);
#endif
    {
        ConsoleCapture console;
        FileUtils::ensure_current_db_symlink(config); // already there
        EXPECT_TRUE(console.lines().isEmpty());
    }
}

// The module's free operations give what FileUtils gives, with the same defaults.
TEST_F(FileUtilsTest, FreeOperationsForwardToFileUtils) {
    const ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 15)));
    EXPECT_EQ(get_base_path(config), FileUtils::get_base_path(config));
    EXPECT_EQ(get_app_data_dir(), FileUtils::get_app_data_dir());

    fs::remove_all(base / "data/backups");
    fs::remove_all(base / "exports/pdf");
    EXPECT_EQ(get_data_path(config), base / "data");
    EXPECT_EQ(get_data_path(config, "backups"), base / "data/backups");
    EXPECT_EQ(get_exports_path(config), base / "exports");
    EXPECT_EQ(get_exports_path(config, "pdf"), base / "exports/pdf");
    EXPECT_TRUE(fs::is_directory(base / "data/backups"));
    EXPECT_TRUE(fs::is_directory(base / "exports/pdf"));
    ensure_dir(base / "made/here");
    EXPECT_TRUE(fs::is_directory(base / "made/here"));

    EXPECT_EQ(get_timestamp(clock), "20250314_093015");

    EXPECT_EQ(save_text_file(config, "ред", "r.txt"), config.TXT_EXPORTS_DIR / "r.txt");
    EXPECT_EQ(read_bytes(config.TXT_EXPORTS_DIR / "r.txt"), "ред");
    EXPECT_EQ(save_text_file(config, "x", "a.txt", base / "t"), base / "t/a.txt");
    const nlohmann::ordered_json data = {{"name", "Иван"}};
    EXPECT_EQ(save_json_file(config, data, "l.json"), config.USER_LISTS_DIR / "l.json");
    EXPECT_EQ(FileUtils::load_json_file(config.USER_LISTS_DIR / "l.json"), data);
    EXPECT_EQ(save_json_file(config, data, "l.json", base / "j"), base / "j/l.json");

    write_bytes(base / "db.db", "db");
    EXPECT_EQ(backup_file(config, base / "db.db", std::nullopt, clock),
              base / "data/backups/db_20250314_093015.db");
    EXPECT_EQ(backup_file(config, base / "db.db", base / "b", clock),
              base / "b/db_20250314_093015.db");
    EXPECT_EQ(backup_file(config, base / "db.db").parent_path(), base / "data/backups");
    EXPECT_EQ(read_bytes(base / "b/db_20250314_093015.db"), "db");
    EXPECT_THROW(backup_file(config, base / "missing.db"), fs::filesystem_error);
}

#ifndef Q_OS_WIN
TEST_F(FileUtilsTest, ADanglingCurrentLinkIsReplacedNotWrittenThrough) {
    write_bytes(config.DATABASE_PATH, "db");
    const fs::path elsewhere = base / "elsewhere.db";
    fs::create_symlink(elsewhere, config.CURRENT_DB_SYMLINK);
    ConsoleCapture console;
    FileUtils::ensure_current_db_symlink(config);
    EXPECT_EQ(fs::read_symlink(config.CURRENT_DB_SYMLINK), config.DATABASE_PATH);
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(console.lines().size(), 1);
}
#endif

} // namespace
} // namespace tarvik
