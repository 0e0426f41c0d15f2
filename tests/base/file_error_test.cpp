#include "base/file_error.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(FileErrorText, CommonFailuresReadInBulgarianWithTheLibrarysTextAfter) {
    const struct {
        int error_number;
        const char* reason;
    } cases[] = {
        {EIO, "грешка при четене или запис на диска"},
        {EROFS, "файловата система е само за четене"},
        {ENOENT, "папката не съществува"},
        {ENOTDIR, "на мястото на папка има файл"},
        {EISDIR, "на мястото на файла има папка"},
        {EACCES, "няма права за запис"},
        {EPERM, "няма права за запис"},
        {ENOSPC, "дискът е пълен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error_number);
        EXPECT_EQ(file_error_text(c.error_number, QStringLiteral("library text")),
                  QString::fromUtf8(c.reason) + QStringLiteral(" (library text)"));
        // Without a text of its own the system's stands in the brackets.
        EXPECT_TRUE(file_error_text(c.error_number, {})
                        .startsWith(QString::fromUtf8(c.reason) + QStringLiteral(" (")));
        EXPECT_FALSE(file_error_text(c.error_number, {}).endsWith(QStringLiteral("()")));
    }
    EXPECT_EQ(file_error_text(EFBIG, QStringLiteral("File too large")),
              QStringLiteral("File too large"));
    EXPECT_EQ(file_error_text(0, QStringLiteral("Unknown error")), QStringLiteral("Unknown error"));
}

} // namespace
} // namespace tarvik
