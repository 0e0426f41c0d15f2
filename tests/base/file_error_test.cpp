#include "base/error_text.h"
#include "base/file_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <cerrno>
#include <gtest/gtest.h>
#include <system_error>

namespace tarvik {
namespace {

TEST(FileErrorText, CommonFailuresReadInBulgarianWithTheLibrarysTextAfter) {
    const struct {
        int error_number;
        const char* writing;
        const char* reading;
    } cases[] = {
        {EIO, "грешка при четене или запис на диска", "грешка при четене от диска"},
        {EROFS, "файловата система е само за четене", "файловата система е само за четене"},
        {ENOENT, "папката не съществува", "файлът не съществува"},
        {ENOTDIR, "на мястото на папка има файл", "на мястото на папка има файл"},
        {EISDIR, "на мястото на файла има папка", "на мястото на файла има папка"},
        {EACCES, "няма права за запис", "няма права за четене"},
        {EPERM, "няма права за запис", "няма права за четене"},
        {ENOSPC, "дискът е пълен", "дискът е пълен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error_number);
        const struct {
            const char* direction;
            QString (*text)(int, const QString&);
            QString reason;
        } directions[] = {{"write", file_error_text, QString::fromUtf8(c.writing)},
                          {"read", file_read_error_text, QString::fromUtf8(c.reading)}};
        for (const auto& d : directions) {
            SCOPED_TRACE(d.direction);
            EXPECT_EQ(d.text(c.error_number, QStringLiteral("library text")),
                      d.reason + QStringLiteral(" (library text)"));
            // Without a text of its own the system's stands in the brackets.
            EXPECT_TRUE(d.text(c.error_number, {}).startsWith(d.reason + QStringLiteral(" (")));
            EXPECT_FALSE(d.text(c.error_number, {}).endsWith(QStringLiteral("()")));
        }
    }
    EXPECT_EQ(file_error_text(EFBIG, QStringLiteral("File too large")),
              QStringLiteral("File too large"));
    EXPECT_EQ(file_error_text(0, QStringLiteral("Unknown error")), QStringLiteral("Unknown error"));
}

// Removes the translator when the test ends, so later tests read the toolkit's English again.
struct InstalledTranslation {
    InstalledTranslation() {
        loaded = translator.load(QStringLiteral("qtbase_bg.qm"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                 QCoreApplication::installTranslator(&translator);
    }
    ~InstalledTranslation() { QCoreApplication::removeTranslator(&translator); }
    QTranslator translator;
    bool loaded = false;
};

// A reason never ends in a bracket that says nothing ("дискът е пълен (Неизвестна грешка)"
// reads as a contradiction): the toolkit's "Unknown error", in English or as the toolkit's
// translation gives it, is no library text.
TEST(FileErrorText, ALibraryTextThatSaysNothingLeavesNoBracket) {
    InstalledTranslation bulgarian;
    if (!bulgarian.loaded) {
        GTEST_SKIP() << "qtbase_bg.qm not installed";
    }
    const QString unknown = QFile().errorString();
    ASSERT_NE(unknown, QStringLiteral("Unknown error")) << "the toolkit's text is not translated";
    for (const QString& nothing : {unknown, QStringLiteral("Unknown error"), QString()}) {
        SCOPED_TRACE(nothing.toStdString());
        EXPECT_EQ(with_library_text(QStringLiteral("дискът е пълен"), nothing),
                  QStringLiteral("дискът е пълен"));
        // Where the system has a text for the number, it stands in the brackets instead.
        EXPECT_EQ(file_error_text(ENOSPC, nothing),
                  QStringLiteral("дискът е пълен (%1)")
                      .arg(QString::fromStdString(std::generic_category().message(ENOSPC))));
        // Without a number nor a reason, the little there is stays the text.
        EXPECT_EQ(with_library_text({}, nothing), nothing);
    }
    EXPECT_EQ(with_library_text(QStringLiteral("дискът е пълен"), QStringLiteral("No space")),
              QStringLiteral("дискът е пълен (No space)"));
}

} // namespace
} // namespace tarvik
