#include "classification/time_details.h"
#include "expected_files.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// A stored check-in row as get_checkins_for_route gives it (the columns the window reads).
DbRow checkin(DbValue device, DbValue seconds, DbValue unix_time, const QString& type = "C",
              const QString& description = {}) {
    return DbRow{{"device_id", device},
                 {"time_in_seconds", seconds},
                 {"unix_time", unix_time},
                 {"checkpoint_type", type},
                 {"device_description", description}};
}

// Type, relative time, real time, difference and source of each row, as one text.
QStringList describe(const TimeDetailData& data) {
    QStringList lines;
    for (const DetailRow& row : data.rows) {
        lines << QStringList{QString::number(row.device_id),
                             TimeDetails::window_type(row),
                             TimeDetails::txt_type(row),
                             row.rel_time,
                             row.real_time,
                             row.time_diff,
                             row.real_source}
                     .join(" | ");
    }
    return lines;
}

TEST(TimeDetails, RowsFromStoredCheckins) {
    struct Case {
        const char* what;
        DbRows checkins;
        QStringList rows;
        QString start_real, final_real;
    };
    const Case cases[] = {
        {"device clock with the 32-bit overflow; seconds alone without one",
         {checkin(13, 32400, std::int64_t{4294967300}, "S"), checkin(1, 32707, 0),
          checkin(15, 33000, 86400, "F")},
         {"13 | 🏁 СТАРТ | СТАРТ | 00:00:00 | 01.01.2025 00:00:04 |  | sync",
          "1 | ✅ 1 | УСТР 1 | 00:05:07 | 09:05:07 | 00:05:07 | time",
          "15 | 🎯 ФИНАЛ | ФИНАЛ | 00:10:00 | 02.01.2025 00:00:00 | 00:04:53 | sync"},
         "00:00:04",
         "00:00:00"},
        {"a check-in after midnight is listed first, by its stored seconds",
         {checkin(3, 20, 0), checkin(13, 86390, 0, "S")},
         {"3 | ✅ 3 | УСТР 3 | 00:00:30 | 00:00:20 |  | time",
          "13 | 🏁 СТАРТ | СТАРТ | 00:00:00 | 23:59:50 | 23:59:30 | time"},
         "N/A",
         "N/A"},
        {"without a start device the smallest corrected seconds are the reference",
         {checkin(1, 300, 0), checkin(2, 400, 0), checkin(3, std::int64_t{4294967396}, 0)},
         {"1 | ✅ 1 | УСТР 1 | 00:03:20 | 00:05:00 |  | time",
          "2 | ✅ 2 | УСТР 2 | 00:05:00 | 00:06:40 | 00:01:40 | time",
          "3 | ✅ 3 | УСТР 3 | 00:00:00 | 00:01:40 | 23:55:00 | time"},
         "N/A",
         "N/A"},
        {"the type goes by the letter, 14 and a start by its device number",
         {checkin(13, 1000, 0, "C"), checkin(14, 1600, 0, "S"), checkin(14, 1700, 0, "C"),
          checkin(7, 1800, 0, "I"), checkin("x", "1900", "", "")},
         {"13 | ✅ 13 | УСТР 13 | 00:00:00 | 00:16:40 |  | time",
          "14 | 🏁 СТАРТ | СТАРТ | 00:10:00 | 00:26:40 | 00:10:00 | time",
          "14 | ⏱️ МФ14 | МФ14 | 00:11:40 | 00:28:20 | 00:01:40 | time",
          "7 | ⏱️ МФ14 | МФ14 | 00:13:20 | 00:30:00 | 00:01:40 | time",
          "0 | ✅ 0 | УСТР 0 | 00:15:00 | 00:31:40 | 00:01:40 | time"},
         "N/A",
         "N/A"},
        {"the later start and finish rows give the real times",
         {checkin(13, 100, 3600, "S"), checkin(13, 200, 7200, "S"), checkin(15, 300, 0, "F")},
         {"13 | 🏁 СТАРТ | СТАРТ | 00:00:00 | 01.01.2025 01:00:00 |  | sync",
          "13 | 🏁 СТАРТ | СТАРТ | 00:00:00 | 01.01.2025 02:00:00 | 00:01:40 | sync",
          "15 | 🎯 ФИНАЛ | ФИНАЛ | 00:03:20 | 00:05:00 | 00:01:40 | time"},
         "02:00:00",
         "N/A"},
        {"no check-ins", {}, {}, "N/A", "N/A"},
    };
    for (const Case& c : cases) {
        const TimeDetailData data = TimeDetails::build(c.checkins);
        EXPECT_EQ(describe(data), c.rows) << c.what;
        EXPECT_EQ(data.start_real_time, c.start_real) << c.what;
        EXPECT_EQ(data.final_real_time, c.final_real) << c.what;
    }
    EXPECT_THROW(TimeDetails::build({checkin(1, "девет", 0)}), std::invalid_argument);
}

ClassificationResult georgi() {
    ClassificationResult result;
    result.card_uid = "A1000002";
    result.name = "Георги Иванов";
    result.settlement = "Ловеч";
    result.start_number = 1;
    result.total_time_formatted = "01:00:01";
    result.rel_start_time = "00:00:00";
    result.rel_final_time = "01:00:01";
    result.age_gender = "21М";
    result.status = "Извън контролно време (+00:00:01)";
    result.age_group = 4;
    result.gender = "Мъж";
    return result;
}

DbRows georgi_checkins() {
    return {checkin(13, 32400, 30000000, "S", "Устройство за старт"),
            checkin(1, 33000, 0, "C", "Контролна точка 1"),
            checkin(2, 33500, 0, "C", "Контролна точка 2"),
            checkin(3, 34000, 0, "C", "Контролна точка 3"),
            checkin(4, 34500, 0, "C", "Контролна точка 4"),
            checkin(5, 35000, 0, "C", "Контролна точка 5"),
            checkin(15, 36001, std::int64_t{4324970897}, "F", "Устройство за финал")};
}

TEST(TimeDetails, TxtMatchesTheHandWrittenFile) {
    const TimeDetailData data = TimeDetails::build(georgi_checkins());
    EXPECT_EQ(TimeDetails::txt(georgi(), data.rows, data.start_real_time, data.final_real_time,
                               "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал",
                               "14.03.2026 10:15:00"),
              test::expected_file("detailed_times_georgi.txt"));
}

TEST(TimeDetails, WithoutStartNumberOrCheckins) {
    ClassificationResult participant = georgi();
    participant.start_number.reset();
    const QString text =
        TimeDetails::txt(participant, {}, "N/A", "N/A", "Маршрут", "14.03.2026 10:15:00");
    EXPECT_TRUE(text.contains("\nСтартов №: \n"));
    EXPECT_TRUE(text.contains(QString(120, u'-') + "\n" + QString(120, u'-') +
                              "\n\nОБОБЩЕНИЕ:\n"
                              "Общ брой чеквания: 0\nSTART реално: N/A  |  FINAL реално: N/A\n"));
    EXPECT_TRUE(TimeDetails::participant_info(participant, "N/A", "N/A", "Маршрут")
                    .contains("\nСтартов №: \n"));
    EXPECT_EQ(TimeDetails::pdf_participant(participant).start_number, "");
    participant.start_number = 0;
    EXPECT_EQ(TimeDetails::pdf_participant(participant).start_number, "");
}

TEST(TimeDetails, DefaultFileNames) {
    struct Case {
        QString name, expected;
    };
    const Case cases[] = {
        {"Иван Петров", "detailed_times_Иван_Петров_20260314_101500.txt"},
        {"Ана Мария Петрова", "detailed_times_Ана_Мария_Петрова_20260314_101500.txt"},
        {"../Иван/Петров", "detailed_times_.._Иван_Петров_20260314_101500.txt"},
        {"A<b>:\"c\\d|e?f*\tg", "detailed_times_A_b___c_d_e_f__g_20260314_101500.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeDetails::default_file_name(c.name, "20260314_101500", ".txt"), c.expected);
    }
}

} // namespace
} // namespace tarvik
