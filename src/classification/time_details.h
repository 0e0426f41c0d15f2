#pragma once

#include "base/clock.h"
#include "classification/classification_data.h"
#include "database/db_row.h"
#include "utils/report_rows.h"

#include <QString>
#include <vector>

namespace tarvik {

// One check-in of a participant as the time-detail window shows it and its exports write it.
struct DetailRow {
    int device_id = 0;
    QString device_desc;
    QString checkpoint_type;
    qint64 time_seconds = 0;
    QString rel_time;
    QString real_time;
    QString time_diff;
    // "sync" when the real time comes from the device clock, "time" when from the seconds.
    QString real_source;
};

// A card's check-ins worked out for the window: one row per check-in in the store's order, and
// the real times of the start and the finish ("N/A" without a device clock).
struct TimeDetailData {
    std::vector<DetailRow> rows;
    QString start_real_time = QStringLiteral("N/A");
    QString final_real_time = QStringLiteral("N/A");
};

// The time-detail texts of one participant: the rows from the stored check-ins, the window's
// cells, the TXT file and the rows for the PDF writer.
class TimeDetails {
public:
    // Rows of get_checkins_for_route, in that order. Throws std::invalid_argument for seconds
    // that are no whole number.
    static TimeDetailData build(const DbRows& checkins, const Clock& clock = system_clock());

    // "🏁 СТАРТ", "🎯 ФИНАЛ", "⏱️ МФ14" or "✅ {id}".
    static QString window_type(const DetailRow& row);
    // "СТАРТ", "ФИНАЛ", "МФ14" or "УСТР {id}".
    static QString txt_type(const DetailRow& row);

    // The nine lines of the window's participant frame, each ended by a line break.
    static QString participant_info(const ClassificationResult& participant,
                                    const QString& start_real_time, const QString& final_real_time,
                                    const QString& route_name);
    // The three summary lines.
    static QString summary(const ClassificationResult& participant, int checkin_count,
                           const QString& start_real_time, const QString& final_real_time);

    // The TXT file; every line ends with a line feed.
    static QString txt(const ClassificationResult& participant, const std::vector<DetailRow>& rows,
                       const QString& start_real_time, const QString& final_real_time,
                       const QString& route_name, const QString& report_date);

    // The text handed to the printer: the TXT layout with only the relative start and finish in
    // the participant lines and in the summary.
    static QString print_text(const ClassificationResult& participant,
                              const std::vector<DetailRow>& rows, const QString& route_name,
                              const QString& report_date);

    static DetailParticipant pdf_participant(const ClassificationResult& participant);
    static std::vector<DetailCheckin> pdf_checkins(const std::vector<DetailRow>& rows);

    // "detailed_times_{name}_{stamp}{suffix}": blanks become "_", and so do path separators,
    // the characters Windows forbids in names and control characters.
    static QString default_file_name(const QString& name, const QString& stamp,
                                     const QString& suffix);
};

} // namespace tarvik
