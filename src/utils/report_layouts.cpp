#include "utils/report_layouts.h"

#include "utils/file_utils.h"
#include "utils/time_utils.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tarvik {

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr int kStartDevice = 13;
constexpr int kIntermediateDevice = 14;
constexpr int kFinalDevice = 15;

ParagraphStyle title_style(double size, double after) {
    return {ParagraphRole::Title, size, Qt::AlignHCenter, after, QColor("black"), true};
}

ParagraphStyle heading_style(double size, double after) {
    return {ParagraphRole::Heading, size, Qt::AlignLeft, after, QColor("black"), true};
}

ParagraphStyle body_style(double size, Qt::Alignment align, double after,
                          QColor colour = QColor("black")) {
    return {ParagraphRole::Body, size, align, after, std::move(colour), false};
}

using Label = std::pair<QString, QString>;

// Lines of a bold label, a space and the value, one below the other.
std::vector<TextRun> labelled_lines(const std::vector<Label>& lines) {
    std::vector<TextRun> runs;
    for (const auto& [label, value] : lines) {
        if (!runs.empty()) {
            runs.push_back({QString(QChar::LineSeparator), false});
        }
        runs.push_back({label, true});
        runs.push_back({u' ' + value, false});
    }
    return runs;
}

void add_line_break(std::vector<TextRun>& runs) {
    runs.push_back({QString(QChar::LineSeparator), false});
}

// The first characters of a text (counted as characters, not UTF-16 units) and "...".
QString shortened(const QString& text, int characters) {
    const QList<uint> code_points = text.toUcs4();
    if (code_points.size() <= characters) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()),
                             characters) +
           QStringLiteral("...");
}

qint64 forward_difference(qint64 later, qint64 earlier) {
    const qint64 difference = later - earlier;
    return difference < 0 ? difference + kSecondsPerDay : difference;
}

// A column of a report table: its header, its fraction of the width and what it holds.
struct ColumnOf {
    QString header;
    double fraction = 0;
    CellKind kind = CellKind::Text;
};
constexpr CellKind kNumber = CellKind::Number;
constexpr CellKind kLabel = CellKind::Label;

// A table of centred columns.
TableSpec table_of(TableLook look, double header_pt, double body_pt, double header_bottom_pt,
                   const std::vector<ColumnOf>& columns) {
    TableSpec table;
    table.look = look;
    table.header_pt = header_pt;
    table.body_pt = body_pt;
    table.header_bottom_padding_pt = header_bottom_pt;
    for (const ColumnOf& column : columns) {
        table.columns.push_back(
            {column.header, column.fraction, Qt::AlignHCenter, false, column.kind});
    }
    return table;
}

TableSpec team_table(const std::vector<TeamRow>& team_stats) {
    TableSpec table = table_of(TableLook::Blue, 9, 8, 8,
                               {{"Място", 0.08, kNumber},
                                {"Отбор", 0.27},
                                {"Класирани", 0.12, kNumber},
                                {"Устройства", 0.12, kNumber},
                                {"Общо време", 0.20, kNumber},
                                {"Средно време", 0.21, kNumber}});
    for (const TeamRow& team : team_stats) {
        table.rows.push_back(
            {team.place, team.team, team.classified, team.devices, team.total_time, team.avg_time});
    }
    return table;
}

TableSpec results_table(const std::vector<ClassificationRow>& tree_data) {
    TableSpec table = table_of(TableLook::Grey, 8, 7, 6,
                               {{"Място", 0.05, kNumber},
                                {"Ст.№", 0.06, kNumber},
                                {"Име и фамилия", 0.18},
                                {"Селище", 0.10},
                                {"Устройства", 0.12},
                                {"ВремеF-S", 0.08, kNumber},
                                {"Възр/Пол", 0.07, kLabel},
                                {"Статус", 0.14, kLabel},
                                {"START", 0.07, kNumber},
                                {"FINAL", 0.08, kNumber}});
    table.columns[2].body_align = Qt::AlignLeft;
    table.columns[3].body_align = Qt::AlignLeft;
    table.rows.reserve(tree_data.size());
    for (const ClassificationRow& row : tree_data) {
        if (row.is_header) {
            continue;
        }
        table.rows.push_back({row.place, row.start_num, row.name, row.settlement, row.devices,
                              row.total_time, row.age_gender, row.status, row.start_time,
                              row.final_time});
    }
    return table;
}

bool is_start(const DetailCheckin& checkin) {
    return checkin.checkpoint_type == u"S" || checkin.device_id == kStartDevice;
}

bool is_final(const DetailCheckin& checkin) {
    return checkin.checkpoint_type == u"F" || checkin.device_id == kFinalDevice;
}

// The seconds relative times count from: the first start entry's or, without one, the smallest
// of all entries, as the time-detail window counts them (never from midnight).
qint64 reference_seconds(const std::vector<DetailCheckin>& checkins) {
    const auto start = std::find_if(checkins.begin(), checkins.end(), is_start);
    if (start != checkins.end()) {
        return start->time_seconds;
    }
    const auto earliest = std::min_element(checkins.begin(), checkins.end(),
                                           [](const DetailCheckin& a, const DetailCheckin& b) {
                                               return a.time_seconds < b.time_seconds;
                                           });
    return earliest != checkins.end() ? earliest->time_seconds : 0;
}

QString detail_type_text(const DetailCheckin& checkin) {
    if (checkin.checkpoint_type == u"S") {
        return QStringLiteral("СТАРТ");
    }
    if (checkin.checkpoint_type == u"F") {
        return QStringLiteral("ФИНАЛ");
    }
    if (checkin.checkpoint_type == u"I" || checkin.device_id == kIntermediateDevice) {
        return QStringLiteral("МФ14");
    }
    return QStringLiteral("УСТР %1").arg(checkin.device_id);
}

TableSpec detail_table(const std::vector<DetailCheckin>& checkins) {
    TableSpec table = table_of(TableLook::Grey, 8, 7, 8,
                               {{"Устройство", 0.25},
                                {"Тип", 0.12},
                                {"Релационно време", 0.20, kNumber},
                                {"Реално време", 0.25, kNumber},
                                {"Разлика", 0.18, kNumber}});
    const qint64 reference = reference_seconds(checkins);
    const DetailCheckin* previous = nullptr;
    for (const DetailCheckin& checkin : checkins) {
        const QString relative = is_start(checkin)
                                     ? QStringLiteral("00:00:00")
                                     : TimeUtils::seconds_to_time_format_relative(
                                           forward_difference(checkin.time_seconds, reference));
        const QString difference =
            previous == nullptr ? QString()
                                : TimeUtils::seconds_to_time_format_relative(forward_difference(
                                      checkin.time_seconds, previous->time_seconds));
        table.rows.push_back({shortened(checkin.device_desc, 25), detail_type_text(checkin),
                              relative, checkin.real_time.value_or(QString()), difference});
        previous = &checkin;
    }
    return table;
}

std::vector<TextRun> detail_summary(const std::vector<DetailCheckin>& checkins) {
    const DetailCheckin* start = nullptr;
    const DetailCheckin* final = nullptr;
    for (const DetailCheckin& checkin : checkins) {
        if (is_start(checkin)) {
            start = &checkin;
        } else if (is_final(checkin)) {
            final = &checkin;
        }
    }
    auto real_time_of = [](const DetailCheckin* checkin) {
        return checkin == nullptr ? QStringLiteral("N/A")
                                  : checkin->real_time.value_or(QStringLiteral("N/A"));
    };
    std::vector<TextRun> runs = {{QStringLiteral("Обобщение:"), true}};
    add_line_break(runs);
    runs.push_back({QStringLiteral("Общ брой чеквания: %1").arg(checkins.size()), false});
    add_line_break(runs);
    std::vector<Label> lines = {{"START Реално време:", real_time_of(start)},
                                {"FINAL Реално време:", real_time_of(final)}};
    if (start != nullptr && final != nullptr) {
        lines.push_back({"FINAL - START:", TimeUtils::seconds_to_time_format(forward_difference(
                                               final->time_seconds, start->time_seconds))});
    }
    const std::vector<TextRun> labelled = labelled_lines(lines);
    runs.insert(runs.end(), labelled.begin(), labelled.end());
    return runs;
}

TableSpec info_table(const InfoParticipant& participant) {
    TableSpec table;
    table.look = TableLook::Plain;
    table.has_header = false;
    table.body_pt = 10;
    table.body_padding_pt = 6;
    table.columns = {{QString(), 0.25, Qt::AlignRight, true},
                     {QString(), 0.65, Qt::AlignLeft, false}};
    table.rows = {{"Име и фамилия:", participant.name},
                  {"Стартов номер:", participant.start_number},
                  {"Селище:", participant.settlement},
                  {"Възраст/Пол:", participant.age_gender},
                  {"Отбор:", participant.team},
                  {"Статус:", participant.status},
                  {"Общо време:", participant.total_time_formatted},
                  {"START релационно:", participant.rel_start_time},
                  {"FINAL релационно:", participant.rel_final_time}};
    return table;
}

TableSpec chronology_table(const std::vector<InfoCheckin>& checkins) {
    TableSpec table = table_of(TableLook::Grey, 9, 8, 8,
                               {{"№", 0.05, kNumber},
                                {"Устройство", 0.20},
                                {"Тип", 0.08},
                                {"Време", 0.12, kNumber},
                                {"Разлика", 0.12, kNumber},
                                {"Дата и час", 0.33, kNumber}});
    const InfoCheckin* previous = nullptr;
    int position = 0;
    for (const InfoCheckin& checkin : checkins) {
        QString type = QStringLiteral("ТОЧКА %1").arg(checkin.device_id);
        if (checkin.checkpoint_type == u"S") {
            type = QStringLiteral("СТАРТ");
        } else if (checkin.checkpoint_type == u"F") {
            type = QStringLiteral("ФИНАЛ");
        }
        // No day is added here: an earlier time than the previous one shows "00:00:00".
        const QString difference = previous == nullptr
                                       ? QString()
                                       : TimeUtils::seconds_to_time_format(static_cast<double>(
                                             checkin.time_seconds - previous->time_seconds));
        table.rows.push_back(
            {QString::number(++position), shortened(checkin.device_desc, 20), type,
             TimeUtils::seconds_to_time_format(static_cast<double>(checkin.time_seconds)),
             difference, checkin.timestamp});
        previous = &checkin;
    }
    return table;
}

QString required(const std::optional<QString>& value, const QString& error) {
    if (!value) {
        throw std::invalid_argument(error.toStdString());
    }
    return *value;
}

QStringList start_list_row(int position, const StartListParticipant& participant,
                           const QString& group) {
    const QString where = QStringLiteral(" (група %1)").arg(group);
    const QString name = required(participant.name, "Участник без име" + where);
    const QString family = required(participant.family, "Участник без фамилия: " + name + where);
    const QString settlement =
        required(participant.settlement, "Участник без селище: " + name + u' ' + family + where);
    const QString gender =
        required(participant.gender, "Участник без пол: " + name + u' ' + family + where);
    if (gender.isEmpty()) {
        throw std::invalid_argument(
            QString("Участник без пол: " + name + u' ' + family + where).toStdString());
    }
    const QString start_number =
        participant.start_number ? QString::number(*participant.start_number) : QString();
    return {QString::number(position), name + u' ' + family,
            participant.age_display + gender.front(), settlement, start_number};
}

TableSpec group_table(const StartListGroup& group, const QString& name) {
    TableSpec table = table_of(TableLook::Grey, 10, 9, 8,
                               {{"№", 0.06, kNumber},
                                {"Име и фамилия", 0.40},
                                {"Възраст/Пол", 0.14, kLabel},
                                {"Селище", 0.20},
                                {"Стартов №", 0.20, kNumber}});
    int position = 0;
    for (const StartListParticipant& participant : group.participants) {
        table.rows.push_back(start_list_row(++position, participant, name));
    }
    return table;
}

} // namespace

ReportLayouts::ReportLayouts(FontChoice fonts, const Clock& clock)
    : fonts_(std::move(fonts)), clock_(&clock) {}

QString ReportLayouts::now_text() const {
    return FileUtils::get_formatted_datetime(*clock_);
}

PdfDocument ReportLayouts::classification(const std::vector<ClassificationRow>& tree_data,
                                          const std::optional<std::vector<TeamRow>>& team_stats,
                                          const QString& title, const QString& subtitle,
                                          const QString& info_text,
                                          const QString& additional_info) const {
    PdfDocument document(fonts_);
    document.add_text_paragraph(title, title_style(14, 15));
    if (!subtitle.isEmpty()) {
        document.add_text_paragraph(subtitle, body_style(10, Qt::AlignHCenter, 10));
    }
    const ParagraphStyle info = body_style(9, Qt::AlignLeft, 8);
    document.add_markup_paragraph(info_text, info);
    if (!additional_info.isEmpty()) {
        document.add_paragraph(
            {{QStringLiteral("ℹ️ Допълнителна информация:"), true},
             {u' ' + additional_info, false}},
            info);
    }
    document.add_space(15);
    document.add_table(results_table(tree_data));
    if (team_stats && !team_stats->empty()) {
        document.add_page_break();
        document.add_text_paragraph(QStringLiteral("ОТБОРНА СТАТИСТИКА"), title_style(14, 15));
        document.add_space(15);
        document.add_table(team_table(*team_stats));
    }
    return document;
}

PdfDocument ReportLayouts::team_stats(const std::vector<TeamRow>& team_stats) const {
    PdfDocument document(fonts_);
    document.add_text_paragraph(QStringLiteral("ОТБОРНА СТАТИСТИКА"), title_style(16, 20));
    document.add_text_paragraph("Генерирано на: " + now_text(),
                                body_style(10, Qt::AlignHCenter, 10));
    document.add_space(20);
    document.add_table(team_table(team_stats));
    return document;
}

PdfDocument ReportLayouts::detailed_times(const DetailParticipant& participant,
                                          const std::vector<DetailCheckin>& checkins) const {
    PdfDocument document(fonts_);
    document.add_text_paragraph(QStringLiteral("ПОДРОБНА ИНФОРМАЦИЯ ЗА УЧАСТНИК"),
                                title_style(16, 20));
    document.add_paragraph(
        labelled_lines({{"Участник:", participant.name},
                        {"Селище:", participant.settlement},
                        {"Стартов №:", participant.start_number},
                        {"Възраст/Пол:", participant.age_gender},
                        {"Общо време (FINAL - START):", participant.total_time_formatted},
                        {"START релационно:", participant.rel_start_time},
                        {"FINAL релационно:", participant.rel_final_time},
                        {"Статус:", participant.status},
                        {"Дата на отчет:", now_text()}}),
        body_style(10, Qt::AlignLeft, 6));
    document.add_space(20);
    document.add_text_paragraph(QStringLiteral("ЧЕКВАНИЯ ПО УСТРОЙСТВА"), heading_style(12, 10));
    document.add_table(detail_table(checkins));
    document.add_space(20);
    if (!checkins.empty()) {
        document.add_paragraph(detail_summary(checkins), body_style(10, Qt::AlignLeft, 6));
    }
    return document;
}

PdfDocument ReportLayouts::participant_info(const InfoParticipant& participant,
                                            const std::vector<InfoCheckin>& checkins) const {
    PdfDocument document(fonts_);
    document.add_text_paragraph(QStringLiteral("ИНФОРМАЦИЯ ЗА УЧАСТНИК"), title_style(16, 20));
    document.add_table(info_table(participant));
    document.add_space(20);
    if (!checkins.empty()) {
        document.add_text_paragraph(QStringLiteral("ХРОНОЛОГИЯ НА ЧЕКВАНИЯТА"),
                                    heading_style(12, 10));
        document.add_table(chronology_table(checkins));
    }
    document.add_space(30);
    document.add_text_paragraph("Генерирано на: " + now_text(),
                                body_style(8, Qt::AlignRight, 0, QColor("grey")));
    return document;
}

PdfDocument ReportLayouts::start_groups(const std::vector<StartListGroup>& groups_data,
                                        const QString& additional_info) const {
    PdfDocument document(fonts_);
    document.add_text_paragraph(QStringLiteral("СТАРТОВИ ГРУПИ"), title_style(16, 20));
    document.add_text_paragraph("Генерирано на: " + now_text(),
                                body_style(10, Qt::AlignHCenter, 10));
    if (!additional_info.isEmpty()) {
        document.add_text_paragraph("ℹ️ " + additional_info,
                                    body_style(10, Qt::AlignHCenter, 30, QColor("darkblue")));
    } else {
        document.add_space(20);
    }
    const ParagraphStyle group_line = body_style(11, Qt::AlignLeft, 6);
    bool first = true;
    for (const StartListGroup& group : groups_data) {
        const QString name = required(group.name, QStringLiteral("Стартова група без име"));
        const QString start_time =
            required(group.start_time, QStringLiteral("Група %1 няма стартово време").arg(name));
        if (!first) {
            document.add_page_break();
        }
        first = false;
        document.add_text_paragraph("Група №: " + name, heading_style(14, 10));
        document.add_text_paragraph("Стартово време: " + start_time, group_line);
        if (group.unreadable_notice) {
            document.add_text_paragraph(QStringLiteral("Участници (?):"), group_line);
            document.add_text_paragraph(*group.unreadable_notice, group_line);
        } else if (group.participants.empty()) {
            document.add_text_paragraph(QStringLiteral("Няма участници в тази група"), group_line);
        } else {
            document.add_text_paragraph(
                QStringLiteral("Участници (%1):").arg(group.participants.size()), group_line);
            document.add_space(10);
            document.add_table(group_table(group, name));
        }
        document.add_space(20);
    }
    return document;
}

} // namespace tarvik
