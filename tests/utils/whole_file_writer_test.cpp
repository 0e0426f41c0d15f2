#include "support/file_size_limit.h"
#include "support/full_disk.h"
#include "support/printers.h"
#include "support/small_tmpfs.h"
#include "support/temp_folder.h"
#include "test_files.h"
#include "utils/whole_file_writer.h"

#include <QFileDevice>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

using test::read_bytes;
using test::write_bytes;

// The two ways of giving the content: the bytes themselves, or a callback that streams them.
struct WriterCase {
    const char* name;
    std::function<std::optional<QString>(const fs::path&, const QByteArray&)> write;
};

const WriterCase kWriters[] = {
    {"bytes", [](const fs::path& target,
                 const QByteArray& bytes) { return WholeFileWriter::write(target, bytes); }},
    {"callback",
     [](const fs::path& target, const QByteArray& bytes) {
         // In small pieces, as a PDF writer streams its output.
         return WholeFileWriter::write(target, [&bytes](QIODevice& device) {
             for (qsizetype at = 0; at < bytes.size(); at += 7) {
                 device.write(bytes.mid(at, 7));
             }
             return std::optional<QString>();
         });
     }},
};

qsizetype entries_in(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

class WholeFileWriterTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    fs::path target = folder / "report.txt";
};

TEST_F(WholeFileWriterTest, ReplacesAnEarlierFileWithTheWholeContent) {
    for (const WriterCase& c : kWriters) {
        write_bytes(target, "an earlier, longer report");
        const QByteArray content = QStringLiteral("Класиране\nред 2\n").toUtf8();
        EXPECT_EQ(c.write(target, content), std::nullopt) << c.name;
        EXPECT_EQ(read_bytes(target), content.toStdString()) << c.name;
        EXPECT_EQ(entries_in(folder.path()), 1) << c.name;
    }
}

TEST_F(WholeFileWriterTest, AWriteTheDiskCutsShortIsRefusedAndTheEarlierFileStays) {
    const QByteArray content(5000, 'x');
    for (const WriterCase& c : kWriters) {
        write_bytes(target, "earlier");
        std::optional<QString> reason;
        {
            const test::FileSizeLimit limit(100);
            reason = c.write(target, content);
        }
        ASSERT_TRUE(reason.has_value()) << c.name;
        EXPECT_FALSE(reason->isEmpty()) << c.name;
        EXPECT_EQ(read_bytes(target), "earlier") << c.name;
        EXPECT_EQ(entries_in(folder.path()), 1) << c.name << ": no temporary file is left";
    }
}

TEST_F(WholeFileWriterTest, AFolderWhereNoFileCanBeMadeGivesTheReason) {
    write_bytes(folder / "plain_file", "x");
    fs::create_directories(folder / "a_folder.txt");
    const struct {
        fs::path place;
        QString reason;
    } targets[] = {
        {folder / "missing" / "report.txt", QStringLiteral("папката не съществува (")},
        {folder / "plain_file" / "report.txt", QStringLiteral("на мястото на папка има файл (")},
        {folder / "a_folder.txt", QString()},
    };
    for (const WriterCase& c : kWriters) {
        for (const auto& target : targets) {
            const std::optional<QString> reason = c.write(target.place, "content");
            ASSERT_TRUE(reason.has_value()) << c.name << " " << target.place;
            EXPECT_FALSE(reason->isEmpty()) << c.name << " " << target.place;
            EXPECT_TRUE(reason->startsWith(target.reason))
                << c.name << " " << reason->toStdString();
        }
        EXPECT_FALSE(fs::exists(folder / "missing")) << c.name;
        EXPECT_TRUE(fs::is_regular_file(folder / "plain_file")) << c.name;
        EXPECT_TRUE(fs::is_directory(folder / "a_folder.txt")) << c.name;
        EXPECT_EQ(entries_in(folder.path()), 2) << c.name;
    }
}

// A full disk takes the content into the file's buffer and fails only at the flush; commit()
// alone would then put an empty file in the earlier one's place and call it written.
TEST_F(WholeFileWriterTest, AFullOrReadOnlyDiskKeepsTheEarlierFileAndSaysWhy) {
    const fs::path disk_folder = folder / "disk";
    for (const WriterCase& c : kWriters) {
        test::FullDisk disk(disk_folder);
        if (!disk.mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        const fs::path on_disk = disk_folder / "pending.txt";
        write_bytes(on_disk, "earlier");
        disk.fill();
        std::optional<QString> reason = c.write(on_disk, QByteArray(3000, 'x'));
        ASSERT_TRUE(reason.has_value()) << c.name;
        EXPECT_TRUE(reason->startsWith(QStringLiteral("дискът е пълен (")))
            << c.name << " " << reason->toStdString();
        EXPECT_EQ(read_bytes(on_disk), "earlier") << c.name;
        disk.make_room();
        EXPECT_EQ(entries_in(disk_folder), 1) << c.name << ": no temporary file is left";
    }
    test::SmallTmpfs read_only(disk_folder, 1 << 20);
    write_bytes(disk_folder / "pending.txt", "earlier");
    ASSERT_TRUE(read_only.make_read_only());
    const std::optional<QString> reason = WholeFileWriter::write(disk_folder / "pending.txt", "x");
    ASSERT_TRUE(reason.has_value());
    EXPECT_TRUE(reason->startsWith(QStringLiteral("файловата система е само за четене (")))
        << reason->toStdString();
    EXPECT_EQ(read_bytes(disk_folder / "pending.txt"), "earlier");
}

// The content is on the disk before it takes the earlier file's place, and a sync the system
// refuses (which commit() alone would not tell) keeps the earlier file and says why.
TEST_F(WholeFileWriterTest, TheContentIsSyncedBeforeItReplacesTheFileAndARefusedSyncKeepsIt) {
    const QByteArray content(3000, 'n');
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "sync refused" : "synced");
        write_bytes(target, "earlier");
        std::vector<std::string> at_sync;
        const std::optional<QString> reason =
            WholeFileWriter::write(target, content, {}, [&](QFileDevice& file) {
                at_sync.push_back(read_bytes(target));
                // What the open temporary file holds, through its descriptor.
                const fs::path temporary = "/proc/self/fd/" + std::to_string(file.handle());
                at_sync.push_back(read_bytes(temporary) == content.toStdString() ? "whole"
                                                                                 : "not whole");
                if (refused) {
                    errno = EIO;
                    return false;
                }
                return WholeFileWriter::sync_to_disk(file);
            });
        EXPECT_EQ(at_sync, (std::vector<std::string>{"earlier", "whole"}));
        EXPECT_EQ(reason.has_value(), refused);
        if (refused) {
            EXPECT_TRUE(reason->startsWith(QStringLiteral("грешка при четене или запис на диска")))
                << reason->toStdString();
        }
        EXPECT_EQ(read_bytes(target), refused ? "earlier" : content.toStdString());
        EXPECT_EQ(entries_in(folder.path()), 1) << "no temporary file is left";
    }
}

TEST_F(WholeFileWriterTest, ACallbackThatStopsLeavesTheEarlierFile) {
    write_bytes(target, "earlier");
    const std::optional<QString> reason = WholeFileWriter::write(target, [](QIODevice& device) {
        device.write("half of it");
        return std::optional<QString>(QStringLiteral("нова страница не може да бъде добавена"));
    });
    EXPECT_EQ(reason, QStringLiteral("нова страница не може да бъде добавена"));
    EXPECT_EQ(read_bytes(target), "earlier");

    EXPECT_THROW((void)WholeFileWriter::write(target,
                                              [](QIODevice& device) -> std::optional<QString> {
                                                  device.write("half of it");
                                                  throw std::runtime_error("layout failed");
                                              }),
                 std::runtime_error);
    EXPECT_EQ(read_bytes(target), "earlier");
    EXPECT_EQ(entries_in(folder.path()), 1) << "no temporary file is left";
}

} // namespace
} // namespace tarvik
