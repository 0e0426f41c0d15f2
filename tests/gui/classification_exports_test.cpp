// The preview, the TXT and PDF exports and the time-detail window of the classification screen.

#include "classification_screen.h"
#include "expected_files.h"
#include "gui/classification/classification_preview.h"
#include "gui/classification/detail_table_model.h"
#include "gui/classification/time_detail_window.h"
#include "pdf_test_fonts.h"
#include "pdf_tools.h"
#include "support/file_size_limit.h"
#include "support/store_faults.h"
#include "test_files.h"
#include "utils/pdf_utils.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::choose;
using test::ClassificationScreenTest;
using test::expected_file;
using test::Kind;
using test::PdfTools;
using test::read_bytes;

// The local wall-clock date of the screen's clock, as the files write it.
const QString kStamp = "20260314_101500";

std::string utf8(const QString& text) {
    return text.toStdString();
}

class ClassificationExportsTest : public ClassificationScreenTest {
protected:
    fs::path txt_dir() const { return app->config.TXT_EXPORTS_DIR; }
    fs::path pdf_dir() const { return app->config.PDF_EXPORTS_DIR; }

    // Answers the next save dialog with the file and clicks the button.
    void export_to(const char* button, const fs::path& file) {
        prompts().answer(file);
        click(button);
    }

    bool fonts_ready() {
        if (!PdfTools::available() || !test::install_report_fonts()) {
            return false;
        }
        return PDFUtils::register_cyrillic_fonts() == "DejaVu Sans";
    }

    template <typename Window> std::vector<Window*> windows() const {
        const QList<Window*> found = app->root->findChildren<Window*>(Qt::FindDirectChildrenOnly);
        return std::vector<Window*>(found.begin(), found.end());
    }

    TimeDetailWindow* open_details_of(const QString& name) {
        select_line(line_of(name));
        prompts().clear();
        click("details_button");
        const auto open = windows<TimeDetailWindow>();
        if (open.empty()) {
            return nullptr;
        }
        models.check(open.back()->checkins_model, "time detail's checkins_model");
        return open.back();
    }

    // The classification PDF's start-number cells of the participants with the given first name,
    // by the family name on their line: the words read there, top to bottom (a number printed
    // whole is one word).
    static std::map<QString, QStringList> start_number_cells(const fs::path& pdf,
                                                             const QString& first_name) {
        const std::vector<PdfTools::Word> words = PdfTools::words(pdf);
        const auto place_header = std::find_if(words.begin(), words.end(),
                                               [](const auto& w) { return w.text == "Място"; });
        if (place_header == words.end()) {
            return {};
        }
        // Each line's family name after the first name, and where the name cell begins.
        std::vector<std::pair<QString, const PdfTools::Word*>> lines;
        double name_left = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i].text == first_name) {
                lines.emplace_back(words[i + 1].text, &words[i + 1]);
                name_left = std::min(name_left, words[i].x_min);
            }
        }
        const auto middle = [](const PdfTools::Word& w) { return (w.y_min + w.y_max) / 2; };
        std::map<QString, QStringList> cells;
        for (const PdfTools::Word& piece : words) {
            if (piece.y_min <= place_header->y_max || piece.x_min < place_header->x_max ||
                piece.x_max > name_left) {
                continue;
            }
            const auto nearest =
                std::min_element(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
                    return std::abs(middle(*a.second) - middle(piece)) <
                           std::abs(middle(*b.second) - middle(piece));
                });
            if (nearest != lines.end() && nearest->second->page == piece.page) {
                cells[nearest->first].append(piece.text);
            }
        }
        return cells;
    }

    static QStringList detail_cells(const TimeDetailWindow& window) {
        QStringList lines;
        for (const DetailLine& line : window.checkins_model->rows()) {
            lines << QStringList(line.cells.begin(), line.cells.end()).join(" | ");
        }
        return lines;
    }
};

TEST_F(ClassificationExportsTest, PreviewShowsTheRunsTextAndKeepsItsHeading) {
    run("Класиране по селища");
    click("view_button");
    ASSERT_EQ(windows<ClassificationPreview>().size(), 1u);
    ClassificationPreview* preview = windows<ClassificationPreview>().front();
    EXPECT_TRUE(preview->isWindow());
    EXPECT_EQ(preview->windowTitle(), "Детайли за класирането");
    EXPECT_EQ(preview->size(), QSize(900, 600));
    EXPECT_TRUE(preview->text_area->isReadOnly());
    EXPECT_EQ(preview->text_area->toPlainText(), expected_file("preview_by_settlement.txt"));

    // Filters changed after the run: a new preview still carries the run's heading.
    choose(tab->classification_by, "Общо класиране");
    choose(tab->class_age_group, "14");
    click("view_button");
    ASSERT_EQ(windows<ClassificationPreview>().size(), 2u);
    EXPECT_EQ(windows<ClassificationPreview>().back()->text_area->toPlainText(),
              expected_file("preview_by_settlement.txt"));

    // Its own TXT button writes the classification.
    prompts().clear();
    prompts().answer(txt_dir() / "from_preview.txt");
    preview->findChild<QPushButton*>("preview_txt_button")->click();
    EXPECT_EQ(QString::fromStdString(read_bytes(txt_dir() / "from_preview.txt")),
              expected_file("classification_by_settlement.txt"));
    preview->findChild<QPushButton*>("preview_close_button")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows<ClassificationPreview>().size(), 1u);
}

TEST_F(ClassificationExportsTest, TxtFilesMatchTheHandWrittenOnesWithTheRunsHeading) {
    run();
    // The operator changes the filters after the run; the files still describe the run.
    choose(tab->classification_by, "Класиране по селища");
    choose(tab->class_age_group, "21");
    choose(tab->class_gender, "Жена");
    prompts().clear();

    export_to("export_txt_button", txt_dir() / "classification.txt");
    export_to("team_txt_button", txt_dir() / "team.txt");
    EXPECT_EQ(
        prompts().summary(),
        QStringList(
            {"save file:  / " +
                 path_to_qstring(txt_dir() / utf8("classification_route1_" + kStamp + ".txt")),
             "information: Успех / Класирането е експортирано във файл: " +
                 path_to_qstring(txt_dir() / "classification.txt"),
             "save file:  / " + path_to_qstring(txt_dir() / utf8("team_stats_" + kStamp + ".txt")),
             "information: Успех / Отборната статистика е експортирана във файл: " +
                 path_to_qstring(txt_dir() / "team.txt")}));
    const std::string classification = read_bytes(txt_dir() / "classification.txt");
    EXPECT_EQ(QString::fromStdString(classification), expected_file("classification_overall.txt"));
    EXPECT_NE(classification.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
    EXPECT_EQ(QString::fromStdString(read_bytes(txt_dir() / "team.txt")),
              expected_file("team_stats.txt"));
}

TEST_F(ClassificationExportsTest, ACancelledDialogWritesNothing) {
    run();
    for (const char* button : {"export_txt_button", "export_pdf_button", "team_txt_button",
                               "team_pdf_button", "results_txt_button", "results_pdf_button"}) {
        prompts().clear();
        prompts().answer(test::ScriptedPrompts::Cancel{});
        click(button);
        ASSERT_EQ(prompts().calls().size(), 1u) << button;
        EXPECT_EQ(prompts().calls()[0].kind, Kind::SaveFile) << button;
    }
    EXPECT_TRUE(fs::is_empty(txt_dir()));
    EXPECT_TRUE(fs::is_empty(pdf_dir()));
}

TEST_F(ClassificationExportsTest, AFailedWriteKeepsTheEarlierFileAndShowsItsError) {
    run();
    struct Case {
        const char* button;
        fs::path file;
        QString error_start;
    };
    const Case cases[] = {
        {"export_txt_button", txt_dir() / "old.txt", "Грешка при експорт в TXT: "},
        {"team_txt_button", txt_dir() / "old_team.txt", "Грешка при експорт: "},
        {"export_pdf_button", pdf_dir() / "old.pdf", "Грешка при експорт: "},
        {"team_pdf_button", pdf_dir() / "old_team.pdf", "Грешка при експорт: "},
    };
    if (!fonts_ready()) {
        GTEST_SKIP() << "poppler-utils or DejaVu Sans missing";
    }
    for (const Case& c : cases) {
        test::write_bytes(c.file, "earlier report");
        prompts().clear();
        {
            const test::FileSizeLimit limit(200);
            export_to(c.button, c.file);
        }
        ASSERT_EQ(prompts().calls().size(), 2u) << c.button;
        EXPECT_EQ(prompts().calls()[1].kind, Kind::Error);
        EXPECT_EQ(prompts().calls()[1].title, "Грешка");
        EXPECT_TRUE(prompts().calls()[1].text.startsWith(c.error_start))
            << prompts().calls()[1].text.toStdString();
        EXPECT_EQ(read_bytes(c.file), "earlier report") << c.button;
    }
    const auto entries = std::distance(fs::directory_iterator(txt_dir()), {}) +
                         std::distance(fs::directory_iterator(pdf_dir()), {});
    EXPECT_EQ(entries, 4) << "no temporary file is left behind";
}

TEST_F(ClassificationExportsTest, PdfOfABigEventRepeatsTheHeaderRowOnEveryPage) {
    if (!fonts_ready()) {
        GTEST_SKIP() << "poppler-utils or DejaVu Sans missing";
    }
    // 150 more participants of one settlement, stored in two statements.
    QStringList users;
    QStringList checkins;
    QueryParams user_values;
    QueryParams checkin_values;
    for (int i = 1; i <= 150; ++i) {
        const QString card = QStringLiteral("C%1").arg(i, 7, 10, QChar('0'));
        users << "(?, ?, 'Стоянов', 'Мъж', 4, 'Троян', ?)";
        user_values.insert(user_values.end(),
                           {card, QStringLiteral("Бегач%1").arg(i), std::int64_t{100 + i}});
        for (const auto& [device, seconds] : {std::pair{13, 32400}, {1, 33000}, {15, 34000 + i}}) {
            checkins << "(?, ?, 1, ?)";
            checkin_values.insert(checkin_values.end(), {card, device, seconds});
        }
    }
    ASSERT_TRUE(app->db
                    .execute_safe_query("INSERT INTO users (card_uid, name, family, gender, "
                                        "age_group, settlement, start_number) VALUES " +
                                            users.join(", "),
                                        user_values, false, false, true)
                    .ok);
    ASSERT_TRUE(app->db
                    .execute_safe_query("INSERT INTO checkins (card_uid, device_id, route_option, "
                                        "time_in_seconds) VALUES " +
                                            checkins.join(", "),
                                        checkin_values, false, false, true)
                    .ok);
    app->additional_info_var.set("  Награждаване в 14:00  ");
    run();
    prompts().clear();
    const fs::path file = pdf_dir() / "big.pdf";
    export_to("export_pdf_button", file);
    ASSERT_EQ(prompts().calls().size(), 2u);
    EXPECT_EQ(prompts().calls()[0].text,
              path_to_qstring(pdf_dir() / utf8("classification_route1_" + kStamp + ".pdf")));
    EXPECT_EQ(prompts().calls()[1].text,
              "Класирането е експортирано във файл: " + path_to_qstring(file));

    const int pages = PdfTools::pages(file);
    ASSERT_GE(pages, 4) << "three pages of results and the team page";
    const QString first = PdfTools::text(file, 1);
    EXPECT_TRUE(first.contains("КЛАСИРАНЕ - Общо класиране")) << utf8(first);
    EXPECT_TRUE(first.contains("Генерирано на: 14.03.2026 10:15:00"));
    EXPECT_TRUE(first.contains("Тип класиране: Общо класиране"));
    EXPECT_TRUE(first.contains("Маршрут: Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал"));
    EXPECT_TRUE(first.contains("Допълнителна информация: Награждаване в 14:00"));
    for (int page = 1; page < pages; ++page) {
        const QString text = PdfTools::text(file, page);
        EXPECT_TRUE(text.contains("Име и фамилия") && text.contains("ВремеF-S"))
            << "page " << page << ": " << utf8(text);
    }
    EXPECT_TRUE(PdfTools::text(file, pages).contains("ОТБОРНА СТАТИСТИКА"));
    EXPECT_TRUE(PdfTools::text(file).contains("Бегач150 Стоянов"));

    export_to("team_pdf_button", pdf_dir() / "team.pdf");
    const QString team = PdfTools::text(pdf_dir() / "team.pdf");
    EXPECT_TRUE(team.contains("ОТБОРНА СТАТИСТИКА"));
    EXPECT_TRUE(team.contains("Ловеч"));
}

TEST_F(ClassificationExportsTest, MarkupInNamesPrintsAsItsCharacters) {
    if (!fonts_ready()) {
        GTEST_SKIP() << "poppler-utils or DejaVu Sans missing";
    }
    const QString settlement = "<b>Село</b> & <img src=x>";
    const QString route = "Път <b>А</b> & <img src=x>";
    User user("D0000001", "<b>Иван</b>");
    user.family = "& <img src=x>";
    user.gender = "Жена";
    user.age_group = 5;
    user.settlement = settlement;
    ASSERT_TRUE(app->db.add_user(user).ok);
    ASSERT_TRUE(app->db.save_route_setting(1, "Жена", 0, route, "13,1,15", "").ok);
    for (const auto& [device, seconds] : {std::pair{13, 32400}, {1, 33000}, {15, 34000}}) {
        Checkin checkin("D0000001", device, QString());
        checkin.time_in_seconds = seconds;
        checkin.device_description = "Точка <i>" + QString::number(device) + "</i>";
        ASSERT_TRUE(app->db.add_checkin(checkin).ok);
    }
    // The screen is built again so that its settlement list holds the new settlement.
    build_tab();
    choose(tab->class_gender, "Жена");
    choose(tab->class_settlement, settlement);
    run();
    ASSERT_EQ(results_cells().size(), 1);

    export_to("export_pdf_button", pdf_dir() / "markup.pdf");
    const QString text = PdfTools::text(pdf_dir() / "markup.pdf");
    EXPECT_TRUE(text.contains("Маршрут: " + route + " | Пол: Жена | Селище: " + settlement))
        << utf8(text);
    EXPECT_TRUE(text.contains("<b>Иван</b> & <img src=x>")) << utf8(text);

    TimeDetailWindow* window = open_details_of("<b>Иван</b> & <img src=x>");
    ASSERT_NE(window, nullptr);
    prompts().answer(pdf_dir() / "markup_details.pdf");
    window->findChild<QPushButton*>("detail_pdf_button")->click();
    const QString details = PdfTools::text(pdf_dir() / "markup_details.pdf");
    EXPECT_TRUE(details.contains("Участник: <b>Иван</b> & <img src=x>")) << utf8(details);
    EXPECT_TRUE(details.contains("Селище: " + settlement));
    EXPECT_TRUE(details.contains("Точка <i>13</i>"));
}

TEST_F(ClassificationExportsTest, AScreenReaderReadsTheTimeDetailTextsWhole) {
    run();
    TimeDetailWindow* window = open_details_of("Георги Иванов");
    ASSERT_NE(window, nullptr);
    for (const QLabel* label : {window->participant_label, window->summary_label}) {
        QAccessibleInterface* reader =
            QAccessible::queryAccessibleInterface(const_cast<QLabel*>(label));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name), label->accessibleName());
        ASSERT_FALSE(label->text().isEmpty());
        EXPECT_EQ(reader->text(QAccessible::Description), label->text())
            << label->objectName().toStdString();
    }
}

TEST_F(ClassificationExportsTest, TimeDetailWindowOfAParticipant) {
    run();
    TimeDetailWindow* window = open_details_of("Георги Иванов");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(prompts().calls().empty());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parent(), app->root);
    EXPECT_EQ(window->windowTitle(), "Подробно по време и устройства: Георги Иванов");
    EXPECT_EQ(window->size(), QSize(1300, 750));
    EXPECT_EQ(window->participant_label->text(),
              "Участник: Георги Иванов\nСелище: Ловеч\nСтартов №: 1\nВъзраст/Пол: 21М\n"
              "Общо време (FINAL - START): 01:00:01\n"
              "START релационно: 00:00:00  |  START реално: 05:20:00\n"
              "FINAL релационно: 01:00:01  |  FINAL реално: 06:20:01\n"
              "Статус: Извън контролно време (+00:00:01)\n"
              "Маршрут: Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал\n");
    EXPECT_EQ(
        detail_cells(*window),
        QStringList({"Устройство за старт | 🏁 СТАРТ | 00:00:00 | 14.12.2025 05:20:00 |  | sync",
                     "Контролна точка 1 | ✅ 1 | 00:10:00 | 09:10:00 | 00:10:00 | time",
                     "Контролна точка 2 | ✅ 2 | 00:18:20 | 09:18:20 | 00:08:20 | time",
                     "Контролна точка 3 | ✅ 3 | 00:26:40 | 09:26:40 | 00:08:20 | time",
                     "Контролна точка 4 | ✅ 4 | 00:35:00 | 09:35:00 | 00:08:20 | time",
                     "Контролна точка 5 | ✅ 5 | 00:43:20 | 09:43:20 | 00:08:20 | time",
                     "Устройство за финал | 🎯 ФИНАЛ | 01:00:01 | 14.12.2025 06:20:01 | "
                     "00:16:41 | sync"}));
    EXPECT_EQ(window->summary_label->text(),
              "Общ брой чеквания: 7\nSTART реално: 05:20:00  |  FINAL реално: 06:20:01\n"
              "FINAL - START: 01:00:01");
    EXPECT_TRUE(window->summary_label->font().bold());
    EXPECT_EQ(window->checkins_table->visible_rows(), 12);
    EXPECT_EQ(app->card_sync_cache.at("A1000002").sync_records.size(), 2u);

    // The window keeps its copies: a later run over changed data does not reach its files.
    ASSERT_TRUE(
        app->db.execute_safe_query("UPDATE users SET name = 'Друг' WHERE card_uid = 'A1000002'"));
    run();
    prompts().clear();
    prompts().answer(txt_dir() / "details.txt");
    window->findChild<QPushButton*>("detail_txt_button")->click();
    EXPECT_EQ(prompts().calls()[0].text,
              path_to_qstring(txt_dir() / utf8("detailed_times_Георги_Иванов_" + kStamp + ".txt")));
    EXPECT_EQ(prompts().calls()[1].text, "Подробната информация е експортирана във файл: " +
                                             path_to_qstring(txt_dir() / "details.txt"));
    EXPECT_EQ(QString::fromStdString(read_bytes(txt_dir() / "details.txt")),
              expected_file("detailed_times_georgi.txt"));

    if (fonts_ready()) {
        prompts().clear();
        prompts().answer(pdf_dir() / "details.pdf");
        window->findChild<QPushButton*>("detail_pdf_button")->click();
        EXPECT_EQ(
            prompts().calls()[0].text,
            path_to_qstring(pdf_dir() / utf8("detailed_times_Георги_Иванов_" + kStamp + ".pdf")));
        const QString text = PdfTools::text(pdf_dir() / "details.pdf");
        EXPECT_TRUE(text.contains("Участник: Георги Иванов")) << utf8(text);
        EXPECT_TRUE(text.contains("Устройство за финал"));
    }

    // Each press opens a window of its own.
    click("details_button");
    EXPECT_EQ(windows<TimeDetailWindow>().size(), 1u) << "no line is selected after the run";
    select_line(line_of("Друг Иванов"));
    click("details_button");
    EXPECT_EQ(windows<TimeDetailWindow>().size(), 2u);
}

TEST_F(ClassificationExportsTest, TimeDetailsWithoutAStartOrWithoutCheckins) {
    User walker("E0000001", "Петя");
    walker.family = "Без Чекване";
    walker.gender = "Жена";
    walker.age_group = 4;
    walker.settlement = "Троян";
    ASSERT_TRUE(app->db.add_user(walker).ok);
    run();

    // No start device: the earliest check-in is the reference.
    TimeDetailWindow* maria = open_details_of("Мария Петрова");
    ASSERT_NE(maria, nullptr);
    EXPECT_EQ(detail_cells(*maria),
              QStringList({"Контролна точка 1 | ✅ 1 | 00:00:00 | 09:10:00 |  | time",
                           "Устройство за финал | 🎯 ФИНАЛ | 00:50:00 | 10:00:00 | 00:50:00 | "
                           "time"}));
    if (fonts_ready()) {
        // The PDF counts from the same check-in, never from midnight.
        prompts().answer(pdf_dir() / "maria.pdf");
        maria->findChild<QPushButton*>("detail_pdf_button")->click();
        const QString text = PdfTools::text(pdf_dir() / "maria.pdf");
        EXPECT_EQ(text.count("09:10:00"), 1) << "the real time alone: " << utf8(text);
        EXPECT_EQ(text.count("00:50:00"), 2) << "the relative time and the difference";
    }

    TimeDetailWindow* petya = open_details_of("Петя Без Чекване");
    ASSERT_NE(petya, nullptr);
    EXPECT_EQ(detail_cells(*petya), QStringList{"Няма чеквания |  |  |  |  | "});
    EXPECT_TRUE(petya->participant_label->text().contains("\nСтартов №: \n"));
    EXPECT_EQ(petya->summary_label->text(),
              "Общ брой чеквания: 0\nSTART реално: N/A  |  FINAL реално: N/A\n"
              "FINAL - START: 00:00:00");
    EXPECT_TRUE(petya->details().rows.empty());
    EXPECT_EQ(app->card_sync_cache.count("E0000001"), 0u);
    prompts().answer(txt_dir() / "petya.txt");
    petya->findChild<QPushButton*>("detail_txt_button")->click();
    EXPECT_TRUE(QString::fromStdString(read_bytes(txt_dir() / "petya.txt"))
                    .contains("\nОБОБЩЕНИЕ:\nОбщ брой чеквания: 0\n"));
}

TEST_F(ClassificationExportsTest, AFailureWhileBuildingTheWindowIsShownAndTheWindowStays) {
    run();
    // A check-in stored after the run whose seconds are no number.
    ASSERT_TRUE(app->db.execute_safe_query(
        "UPDATE checkins SET time_in_seconds = 'девет' WHERE card_uid = 'A1000002' AND "
        "device_id = 3"));
    TimeDetailWindow* window = open_details_of("Георги Иванов");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_EQ(prompts().calls()[0].kind, Kind::Error);
    EXPECT_EQ(prompts().calls()[0].title, "Грешка");
    EXPECT_TRUE(
        prompts().calls()[0].text.startsWith("Грешка при показване на подробна информация: "))
        << utf8(prompts().calls()[0].text);
    EXPECT_EQ(window->windowTitle(), "Подробно по време и устройства: Георги Иванов");
}

// A window whose filling failed after it opened (seconds that are no number, a failed read of
// the card's check-ins) has nothing true to export: both exports show the filling's error and
// write nothing, without asking for a file.
TEST_F(ClassificationExportsTest, AWindowWhoseFillingFailedExportsNothing) {
    const struct {
        const char* what;
        const char* damage;
        const char* error; // nullptr: any text
    } cases[] = {
        {"seconds that are no number",
         "UPDATE checkins SET time_in_seconds = 'девет' WHERE card_uid = 'A1000002' AND "
         "device_id = 3",
         nullptr},
        {"a failed read of the check-ins", "DROP TABLE checkins", "no such table: checkins"},
    };
    run();
    const auto nothing_in = [](const fs::path& folder) {
        return !fs::exists(folder) || fs::is_empty(folder);
    };
    for (const auto& c : cases) {
        SQLite::Database(app->config.DATABASE_PATH, SQLite::OPEN_READWRITE).exec(c.damage);
        app->db.reconnect();
        TimeDetailWindow* window = open_details_of("Георги Иванов");
        ASSERT_NE(window, nullptr) << c.what;
        const QString opening = QStringLiteral("Грешка при показване на подробна информация: ");
        ASSERT_EQ(prompts().calls().size(), 1u) << c.what;
        ASSERT_TRUE(prompts().calls()[0].text.startsWith(opening)) << c.what;
        const QString failure = prompts().calls()[0].text.mid(opening.size());
        EXPECT_FALSE(failure.isEmpty()) << c.what;
        if (c.error != nullptr) {
            EXPECT_EQ(failure, c.error);
        }

        prompts().clear();
        window->findChild<QPushButton*>("detail_txt_button")->click();
        window->findChild<QPushButton*>("detail_pdf_button")->click();
        EXPECT_EQ(prompts().summary(),
                  QStringList({"error: Грешка / Грешка при експорт в TXT: " + failure,
                               "error: Грешка / Грешка при експорт в PDF: " + failure}))
            << c.what;
        EXPECT_TRUE(nothing_in(txt_dir())) << c.what;
        EXPECT_TRUE(nothing_in(pdf_dir())) << c.what;
    }
}

// The time details name the participant's route as stored now: routes that cannot be read are
// no route at all (an empty table would give the full course, which nobody runs here). A window
// opened before the fault writes no TXT; one opened under it is not filled and exports nothing.
TEST_F(ClassificationExportsTest, TimeDetailsOfUnreadableRoutesSayTheErrorAndWriteNothing) {
    run();
    const auto nothing_in = [](const fs::path& folder) {
        return !fs::exists(folder) || fs::is_empty(folder);
    };
    for (const test::StoreFault& fault :
         {test::StoreFault::dropped("route_settings"), test::StoreFault::held(),
          test::StoreFault::random_bytes()}) {
        SCOPED_TRACE(fault.name());
        TimeDetailWindow* opened = open_details_of("Георги Иванов");
        ASSERT_NE(opened, nullptr);
        ASSERT_EQ(prompts().calls().size(), 0u);
        test::BrokenStore broken(app->db, fault);
        const QString error = test::StoreFault::read_error(app->db, "route_settings");

        prompts().answer(txt_dir() / "details.txt");
        opened->findChild<QPushButton*>("detail_txt_button")->click();
        ASSERT_EQ(prompts().calls().size(), 2u);
        EXPECT_EQ(prompts().calls()[0].kind, Kind::SaveFile);
        EXPECT_EQ(prompts().summary()[1], "error: Грешка / Грешка при експорт в TXT: " + error);
        EXPECT_TRUE(nothing_in(txt_dir()));

        TimeDetailWindow* window = open_details_of("Мария Петрова");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(
            prompts().summary(),
            QStringList{"error: Грешка / Грешка при показване на подробна информация: " + error});
        EXPECT_FALSE(window->participant_label->text().contains("Маршрут")) << utf8(error);
        prompts().clear();
        window->findChild<QPushButton*>("detail_txt_button")->click();
        window->findChild<QPushButton*>("detail_pdf_button")->click();
        EXPECT_EQ(prompts().summary(),
                  QStringList({"error: Грешка / Грешка при експорт в TXT: " + error,
                               "error: Грешка / Грешка при експорт в PDF: " + error}));
        EXPECT_TRUE(nothing_in(txt_dir()));
        EXPECT_TRUE(nothing_in(pdf_dir()));
        opened->close();
        window->close();
    }
}

TEST_F(ClassificationExportsTest, DetailsGoByTheLinesIdentityNeverByItsName) {
    // A second "Иван Петров" with another card and other check-ins.
    User twin("F0000001", "Иван");
    twin.family = "Петров";
    twin.gender = "Мъж";
    twin.age_group = 4;
    twin.settlement = "Ловеч";
    twin.start_number = 50;
    ASSERT_TRUE(app->db.add_user(twin).ok);
    Checkin start("F0000001", 13, QString());
    start.time_in_seconds = 40000;
    ASSERT_TRUE(app->db.add_checkin(start).ok);
    run("Класиране по селища");

    const auto& rows = tab->results_model->rows();
    int twin_row = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].card_uid == "F0000001") {
            twin_row = static_cast<int>(i);
        }
    }
    ASSERT_GT(twin_row, line_of("Иван Петров"));
    select_line(twin_row);
    click("details_button");
    ASSERT_EQ(windows<TimeDetailWindow>().size(), 1u);
    const TimeDetailWindow* window = windows<TimeDetailWindow>().front();
    EXPECT_EQ(window->participant().card_uid, "F0000001");
    EXPECT_EQ(window->details().rows.size(), 1u);
    EXPECT_TRUE(window->participant_label->text().contains("Селище: Ловеч"));

    // Section headers and team-stats lines are no participant; nothing opens.
    for (int row : {0, 1}) {
        select_line(row);
        prompts().clear();
        click("details_button");
        EXPECT_EQ(prompts().summary(),
                  QStringList{"warning: Предупреждение / Данните за участника не са намерени!"});
    }
    EXPECT_EQ(windows<TimeDetailWindow>().size(), 1u);
}

// Start numbers beyond 32 bits come out whole in the results table, the classification TXT and
// PDF, and the time-detail window with both of its files.
TEST_F(ClassificationExportsTest, StartNumbersBeyond32BitsShowWholeEverywhere) {
    const test::WideStartNumbers wide = test::WideStartNumbers::event();
    wide.store_in(app->db);
    // Built again so that its settlement list holds the new settlement.
    build_tab();
    choose(tab->class_settlement, test::WideStartNumbers::SETTLEMENT);
    run();
    const bool pdf = fonts_ready();
    export_to("export_txt_button", txt_dir() / "wide.txt");
    const QString txt = QString::fromStdString(read_bytes(txt_dir() / "wide.txt"));
    std::map<QString, QStringList> pdf_cells;
    if (pdf) {
        export_to("export_pdf_button", pdf_dir() / "wide.pdf");
        pdf_cells = start_number_cells(pdf_dir() / "wide.pdf", wide.participants[0].name);
    }

    for (const test::FixtureParticipant& p : wide.participants) {
        const QString number = QString::number(*p.start_number);
        const QString name = p.name + " " + p.family;
        SCOPED_TRACE(number.toStdString());
        const int row = line_of(name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(tab->class_tree->model()->index(row, StartNumberColumn).data().toString(),
                  number);
        EXPECT_TRUE(txt.contains(" " + number + " " + name + " ")) << utf8(txt);
        if (pdf) {
            EXPECT_EQ(pdf_cells[p.family], QStringList{number}) << "on one line";
        }

        TimeDetailWindow* window = open_details_of(name);
        ASSERT_NE(window, nullptr);
        const QString number_line = "Стартов №: " + number + "\n";
        EXPECT_TRUE(window->participant_label->text().contains("\n" + number_line));
        prompts().answer(txt_dir() / "details.txt");
        window->findChild<QPushButton*>("detail_txt_button")->click();
        EXPECT_TRUE(QString::fromStdString(read_bytes(txt_dir() / "details.txt"))
                        .contains("\n" + number_line));
        if (pdf) {
            prompts().answer(pdf_dir() / "details.pdf");
            window->findChild<QPushButton*>("detail_pdf_button")->click();
            EXPECT_TRUE(PdfTools::text(pdf_dir() / "details.pdf").contains(number_line));
        }
    }
}

TEST_F(ClassificationExportsTest, PrintingHandsATemporaryFileToTheSystem) {
    run();
    const ClassificationResult georgi = tab->classification_results.at(1);
    ASSERT_EQ(georgi.name, "Георги Иванов");
    const TimeDetailData data =
        TimeDetails::build(app->db.get_checkins_for_route(georgi.card_uid, 1));

    fs::path handed;
    tab->print_file = [&](const fs::path& file) { handed = file; };
    tab->print_detailed_times(georgi, data.rows);
    EXPECT_EQ(prompts().summary().back(),
              "information: Успех / Информацията е изпратена за разпечатване!");
    const QString text = QString::fromStdString(read_bytes(handed));
    EXPECT_EQ(handed.extension(), ".txt");
    EXPECT_TRUE(text.startsWith("ПОДРОБНА ИНФОРМАЦИЯ ЗА УЧАСТНИК\n"));
    EXPECT_TRUE(text.contains("\nSTART релационно: 00:00:00\nFINAL релационно: 01:00:01\n"
                              "Статус: "));
    EXPECT_TRUE(text.endsWith("ОБОБЩЕНИЕ:\nОбщ брой чеквания: 7\nSTART релационно: 00:00:00\n"
                              "FINAL релационно: 01:00:01\nFINAL - START: 01:00:01\n"));
    fs::remove(handed);

    tab->print_file = [](const fs::path&) { throw std::runtime_error("няма принтер"); };
    tab->print_detailed_times(georgi, data.rows);
    EXPECT_EQ(prompts().summary().back(), "error: Грешка / Грешка при разпечатване: няма принтер");
}

} // namespace
} // namespace tarvik
