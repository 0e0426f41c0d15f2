#include "classification/time_details.h"

#include "classification/classification_engine.h"
#include "classification/classification_time.h"
#include "utils/text_columns.h"
#include "utils/time_utils.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace tarvik {
namespace {

constexpr int kStart = ClassificationEngine::START_DEVICE;
constexpr int kFinal = ClassificationEngine::FINAL_DEVICE;
constexpr int kIntermediate = ClassificationEngine::INTERMEDIATE_DEVICE;

QString relative(qint64 seconds) {
    if (seconds < 0) {
        seconds += ClassificationTime::DAY_SECONDS;
    }
    return TimeUtils::seconds_to_time_format_relative(static_cast<double>(seconds));
}

int device_number(const DbValue& value) {
    const std::optional<std::int64_t> number = value.to_optional_int();
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(*number);
}

QString start_number_text(const ClassificationResult& participant) {
    return participant.start_number ? QString::number(*participant.start_number) : QString();
}

QString table_line(const QStringList& values) {
    static const int widths[] = {25, 20, 12, 20, 12, 10};
    QStringList padded;
    for (int i = 0; i < values.size(); ++i) {
        padded << ljust(values[i], widths[i]);
    }
    return padded.join(u' ');
}

QString real_times_line(const QString& start_real_time, const QString& final_real_time) {
    return QStringLiteral("START реално: %1  |  FINAL реално: %2")
        .arg(start_real_time, final_real_time);
}

QStringList participant_lines(const ClassificationResult& participant,
                              const QString& start_real_time, const QString& final_real_time,
                              const QString& route_name) {
    return {QStringLiteral("Участник: %1").arg(participant.name),
            QStringLiteral("Селище: %1").arg(participant.settlement),
            QStringLiteral("Стартов №: %1").arg(start_number_text(participant)),
            QStringLiteral("Възраст/Пол: %1").arg(participant.age_gender),
            QStringLiteral("Общо време (FINAL - START): %1").arg(participant.total_time_formatted),
            QStringLiteral("START релационно: %1  |  START реално: %2")
                .arg(participant.rel_start_time, start_real_time),
            QStringLiteral("FINAL релационно: %1  |  FINAL реално: %2")
                .arg(participant.rel_final_time, final_real_time),
            QStringLiteral("Статус: %1").arg(participant.status),
            QStringLiteral("Маршрут: %1").arg(route_name)};
}

} // namespace

TimeDetailData TimeDetails::build(const DbRows& checkins, const Clock& clock) {
    struct Reading {
        int device_id;
        qint64 seconds;
        qint64 device_time;
    };
    std::vector<Reading> readings;
    TimeDetailData data;
    for (const DbRow& row : checkins) {
        const DbValue stored_unix = row.value("unix_time");
        Reading reading{device_number(row.value("device_id")),
                        ClassificationTime::correct_overflow(ClassificationTime::read_integer(
                            row.value("time_in_seconds").to_variant())),
                        ClassificationTime::fix_unix_time(stored_unix.to_variant())};
        if (stored_unix.to_int(0) > 0 && reading.device_time > 0) {
            const QString clock_text =
                ClassificationTime::unix_to_datetime(reading.device_time, clock)
                    .toString(QStringLiteral("HH:mm:ss"));
            if (reading.device_id == kStart) {
                data.start_real_time = clock_text;
            } else if (reading.device_id == kFinal) {
                data.final_real_time = clock_text;
            }
        }
        readings.push_back(reading);
    }
    if (readings.empty()) {
        return data;
    }

    // The start device's first row, else the earliest check-in; the rows are in stored order,
    // which after an overflow correction need not be the order of the corrected seconds.
    const auto start = std::find_if(readings.begin(), readings.end(),
                                    [](const Reading& r) { return r.device_id == kStart; });
    const qint64 reference = start != readings.end()
                                 ? start->seconds
                                 : std::min_element(readings.begin(), readings.end(),
                                                    [](const Reading& a, const Reading& b) {
                                                        return a.seconds < b.seconds;
                                                    })
                                       ->seconds;

    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Reading& reading = readings[i];
        const DbRow& row = checkins[i];
        DetailRow detail;
        detail.device_id = reading.device_id;
        detail.device_desc = row.value("device_description").to_text();
        detail.checkpoint_type = row.value("checkpoint_type").to_text();
        detail.time_seconds = reading.seconds;
        detail.rel_time = reading.device_id == kStart ? QStringLiteral("00:00:00")
                                                      : relative(reading.seconds - reference);
        if (reading.device_time > 0) {
            detail.real_time = ClassificationTime::unix_to_datetime(reading.device_time, clock)
                                   .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            detail.real_source = QStringLiteral("sync");
        } else {
            detail.real_time =
                TimeUtils::seconds_to_time_format(static_cast<double>(reading.seconds));
            detail.real_source = QStringLiteral("time");
        }
        if (i > 0) {
            detail.time_diff = relative(reading.seconds - readings[i - 1].seconds);
        }
        data.rows.push_back(detail);
    }
    return data;
}

QString TimeDetails::window_type(const DetailRow& row) {
    if (row.checkpoint_type == u"S") {
        return QStringLiteral("🏁 СТАРТ");
    }
    if (row.checkpoint_type == u"F") {
        return QStringLiteral("🎯 ФИНАЛ");
    }
    if (row.checkpoint_type == u"I" || row.device_id == kIntermediate) {
        return QStringLiteral("⏱️ МФ14");
    }
    return QStringLiteral("✅ %1").arg(row.device_id);
}

QString TimeDetails::txt_type(const DetailRow& row) {
    if (row.checkpoint_type == u"S") {
        return QStringLiteral("СТАРТ");
    }
    if (row.checkpoint_type == u"F") {
        return QStringLiteral("ФИНАЛ");
    }
    if (row.checkpoint_type == u"I" || row.device_id == kIntermediate) {
        return QStringLiteral("МФ14");
    }
    return QStringLiteral("УСТР %1").arg(row.device_id);
}

QString TimeDetails::participant_info(const ClassificationResult& participant,
                                      const QString& start_real_time,
                                      const QString& final_real_time, const QString& route_name) {
    return lines_text(participant_lines(participant, start_real_time, final_real_time, route_name));
}

QString TimeDetails::summary(const ClassificationResult& participant, int checkin_count,
                             const QString& start_real_time, const QString& final_real_time) {
    return QStringList{QStringLiteral("Общ брой чеквания: %1").arg(checkin_count),
                       real_times_line(start_real_time, final_real_time),
                       QStringLiteral("FINAL - START: %1").arg(participant.total_time_formatted)}
        .join(u'\n');
}

namespace {

// The TXT layout; without real times (the printed form) the participant lines and the summary
// carry the relative times instead.
QString detail_text(const ClassificationResult& participant, const std::vector<DetailRow>& rows,
                    const std::optional<std::pair<QString, QString>>& real_times,
                    const QString& route_name, const QString& report_date) {
    QStringList lines{QStringLiteral("ПОДРОБНА ИНФОРМАЦИЯ ЗА УЧАСТНИК"), QString(60, u'=')};
    QStringList participant_part =
        participant_lines(participant, real_times ? real_times->first : QString(),
                          real_times ? real_times->second : QString(), route_name);
    if (!real_times) {
        participant_part[5] =
            QStringLiteral("START релационно: %1").arg(participant.rel_start_time);
        participant_part[6] =
            QStringLiteral("FINAL релационно: %1").arg(participant.rel_final_time);
    }
    lines << participant_part;
    lines << QStringLiteral("Дата на отчет: %1").arg(report_date);
    lines << QString() << QString(60, u'=') << QString()
          << QStringLiteral("ЧЕКВАНИЯ ПО УСТРОЙСТВА:") << QString(120, u'-')
          << table_line({QStringLiteral("Устройство"), QStringLiteral("Тип"),
                         QStringLiteral("Релационно"), QStringLiteral("Реално време"),
                         QStringLiteral("Разлика"), QStringLiteral("Източник")})
          << QString(120, u'-');
    for (const DetailRow& row : rows) {
        lines << table_line({row.device_desc, TimeDetails::txt_type(row), row.rel_time,
                             row.real_time, row.time_diff, row.real_source});
    }
    lines << QString(120, u'-') << QString() << QStringLiteral("ОБОБЩЕНИЕ:")
          << QStringLiteral("Общ брой чеквания: %1").arg(rows.size());
    if (real_times) {
        lines << real_times_line(real_times->first, real_times->second);
    } else {
        lines << QStringLiteral("START релационно: %1").arg(participant.rel_start_time)
              << QStringLiteral("FINAL релационно: %1").arg(participant.rel_final_time);
    }
    lines << QStringLiteral("FINAL - START: %1").arg(participant.total_time_formatted);
    return lines_text(lines);
}

} // namespace

QString TimeDetails::txt(const ClassificationResult& participant,
                         const std::vector<DetailRow>& rows, const QString& start_real_time,
                         const QString& final_real_time, const QString& route_name,
                         const QString& report_date) {
    return detail_text(participant, rows, std::pair{start_real_time, final_real_time}, route_name,
                       report_date);
}

QString TimeDetails::print_text(const ClassificationResult& participant,
                                const std::vector<DetailRow>& rows, const QString& route_name,
                                const QString& report_date) {
    return detail_text(participant, rows, std::nullopt, route_name, report_date);
}

DetailParticipant TimeDetails::pdf_participant(const ClassificationResult& participant) {
    DetailParticipant data;
    data.name = participant.name;
    data.settlement = participant.settlement;
    // An empty value or 0 is written as nothing.
    data.start_number = participant.start_number && *participant.start_number != 0
                            ? QString::number(*participant.start_number)
                            : QString();
    data.age_gender = participant.age_gender;
    data.total_time_formatted = participant.total_time_formatted;
    data.rel_start_time = participant.rel_start_time;
    data.rel_final_time = participant.rel_final_time;
    data.status = participant.status;
    return data;
}

std::vector<DetailCheckin> TimeDetails::pdf_checkins(const std::vector<DetailRow>& rows) {
    std::vector<DetailCheckin> checkins;
    for (const DetailRow& row : rows) {
        checkins.push_back(DetailCheckin{row.device_id, row.device_desc, row.checkpoint_type,
                                         row.time_seconds, row.real_time});
    }
    return checkins;
}

QString TimeDetails::default_file_name(const QString& name, const QString& stamp,
                                       const QString& suffix) {
    QString safe = name;
    for (QChar& character : safe) {
        if (character == u' ' || character.unicode() < 0x20 || character.unicode() == 0x7f ||
            QStringLiteral("<>:\"/\\|?*").contains(character)) {
            character = u'_';
        }
    }
    return QStringLiteral("detailed_times_%1_%2%3").arg(safe, stamp, suffix);
}

} // namespace tarvik
