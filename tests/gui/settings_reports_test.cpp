// The additional-information line typed on the settings page, as the reports print it.

#include "gui/classification/classification_tab.h"
#include "gui/settings/settings_tab.h"
#include "gui/start/start_tab.h"
#include "pdf_test_fonts.h"
#include "pdf_tools.h"
#include "screen_test_app.h"
#include "start_groups/start_group_participant.h"
#include "support/printers.h"
#include "support/widget_actions.h"
#include "utils/pdf_utils.h"
#include "utils/text_columns.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

QString file_text(const fs::path& file) {
    QFile in(path_to_qstring(file));
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

TEST(SettingsReportsTest, TheTrimmedLineIsOnTheStartListsAndTheClassificationPdfOnly) {
    if (!PdfTools::available() || !install_report_fonts() ||
        PDFUtils::register_cyrillic_fonts() != "DejaVu Sans") {
        GTEST_SKIP() << "poppler-utils or DejaVu Sans missing";
    }
    ScreenTestApp app;
    auto* start = new StartTab(app.notebook, app);
    app.put_page(AppInterface::StartPageIndex, start);
    auto* classification = new ClassificationTab(app.notebook, app);
    app.put_page(AppInterface::ClassificationPageIndex, classification);
    auto* settings = new SettingsTab(app.notebook, app);
    app.put_page(AppInterface::SettingsPageIndex, settings);

    User user("D0000001", "Иван");
    user.family = "Петров";
    user.gender = "Мъж";
    user.age_group = 4;
    user.settlement = "Троян";
    ASSERT_TRUE(app.db.add_user(user));
    for (const auto& [device, seconds, type] :
         {std::tuple{13, 32400, "S"}, {1, 33000, "C"}, {15, 34000, "F"}}) {
        CardInfo record;
        record.card_id = user.card_uid;
        record.device_id = device;
        record.time_seconds = seconds;
        record.checkpoint_type = QString::fromLatin1(type);
        ASSERT_TRUE(app.db.save_checkin(user.card_uid, device, seconds, record));
    }
    const StartGroupEntries entries = {
        StartGroupParticipant::from_user(*app.db.get_user_by_card(user.card_uid))};
    ASSERT_TRUE(app.db.add_start_group("I", "09:00:00", "09:00", participants_to_json(entries)));
    start->refresh_start_groups();

    // Pasted with spaces around it and longer than the line takes.
    const QString pasted =
        QStringLiteral("   Есенен крос Троян, 15.12.2026, старт 09:00 ч., награждаване в 14:00");
    ASSERT_GT(code_point_count(pasted), 50);
    auto* entry = settings->findChild<QLineEdit*>(QStringLiteral("additional_info_entry"));
    QApplication::clipboard()->setText(pasted);
    entry->paste();
    const QString printed = left_code_points(pasted, 50).trimmed();
    ASSERT_EQ(app.additional_info_var.get(), left_code_points(pasted, 50));

    const fs::path folder = app.folder() / "reports";
    auto& prompts = app.scripted();
    for (const auto& [screen, button, file] :
         {std::tuple<QWidget*, const char*, fs::path>{start, "export_txt_button",
                                                      folder / "start.txt"},
          {start, "export_pdf_button", folder / "start.pdf"}}) {
        prompts.answer(file);
        click(screen, button);
    }
    click(classification, "run_button");
    for (const auto& [button, file] :
         {std::pair{"export_pdf_button", folder / "classification.pdf"},
          {"export_txt_button", folder / "classification.txt"}}) {
        prompts.answer(file);
        click(classification, button);
    }
    for (const auto& call : prompts.calls()) {
        EXPECT_NE(call.kind, ScriptedPrompts::Kind::Error) << call.text.toStdString();
    }

    EXPECT_TRUE(file_text(folder / "start.txt").contains(printed));
    EXPECT_FALSE(file_text(folder / "start.txt").contains(pasted.left(10)));
    EXPECT_TRUE(PdfTools::text(folder / "start.pdf").simplified().contains(printed));
    EXPECT_TRUE(PdfTools::text(folder / "classification.pdf").simplified().contains(printed));
    const QString classification_txt = file_text(folder / "classification.txt");
    EXPECT_TRUE(classification_txt.contains("Иван"));
    EXPECT_FALSE(classification_txt.contains("Есенен крос"));
}

} // namespace
} // namespace tarvik::test
