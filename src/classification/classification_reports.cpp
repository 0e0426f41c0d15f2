/*
 * Turns a ClassificationView into the fixed-width text of the preview and the classification and
 * team-statistics TXT files, the PDF title and information paragraph, and the row structs of the
 * two tables. data_line and team_line pad each cell to the width its header line gives that
 * column. preview_text and classification_txt put the headings first, then the result lines, then
 * a team block taken from view.team_lines. Both hand the finished list to lines_text. Nothing here
 * reads the store or classifies.
 */
#include "classification/classification_reports.h"

#include "classification/classification_engine.h"
#include "classification/route_texts.h"
#include "utils/pdf_markup.h"
#include "utils/text_columns.h"

#include <QStringList>

namespace tarvik {
namespace {

// A run of width copies of mark; rule(140, '-') is the 140-dash separator under the column
// headers.
QString rule(int width, char mark) {
    return QString(width, QChar::fromLatin1(mark));
}

// Pads on the right up to width with ljust, so text sits at the left of its column; right pads on
// the left.
QString left(const QString& text, int width) {
    return ljust(text, width);
}

QString right(const QString& text, int width) {
    return rjust(text, width);
}

// Returns a reference into the line's cells, so building a text copies no cell until it is padded.
const QString& cell(const ResultLine& line, ResultColumn column) {
    return line.cells[column];
}

} // namespace

QString ClassificationView::clean_route_name() const {
    return RouteTexts::remove_device_numbers_except_14(route_name);
}

// Each label is padded to the width its column has in data_line, in the same order, so header and
// data cells share widths.
QString ClassificationReports::column_header_line() {
    return QStringList{right(QStringLiteral("Място"), 4),
                       right(QStringLiteral("Ст.№"), 6),
                       left(QStringLiteral("Име и фамилия"), 25),
                       left(QStringLiteral("Селище"), 15),
                       left(QStringLiteral("Устройства"), 15),
                       right(QStringLiteral("Време"), 8),
                       right(QStringLiteral("Възр/Пол"), 7),
                       left(QStringLiteral("Статус"), 25),
                       left(QStringLiteral("Старт-фин(релац)"), 17),
                       left(QStringLiteral("Старт-фин(реално)"), 17)}
        .join(u' ');
}

// The place is right-aligned in four characters and followed by ". ". Place "3" gives "   3. ",
// then the nine cells joined by single spaces.
QString ClassificationReports::data_line(const ResultLine& line, const QString& place) {
    return right(place, 4) + QStringLiteral(". ") +
           QStringList{
               right(cell(line, StartNumberColumn), 6), left(cell(line, NameColumn), 25),
               left(cell(line, SettlementColumn), 15),  left(cell(line, DevicesColumn), 15),
               right(cell(line, TimeColumn), 8),        right(cell(line, AgeGenderColumn), 7),
               left(cell(line, StatusColumn), 25),      left(cell(line, RelativeColumn), 17),
               left(cell(line, RealColumn), 17)}
               .join(u' ');
}

// The team header and team_line use the same six widths (4, 20, 10, 10, 12, 14) in the same order.
QString ClassificationReports::team_header_line() {
    return QStringList{
        right(QStringLiteral("Място"), 4),       left(QStringLiteral("Отбор"), 20),
        right(QStringLiteral("Класирани"), 10),  right(QStringLiteral("Устройства"), 10),
        right(QStringLiteral("Общо време"), 12), right(QStringLiteral("Средно време"), 14)}
        .join(u' ');
}

QString ClassificationReports::team_line(const TeamLine& line) {
    return right(line.cells[TeamPlaceColumn], 4) + QStringLiteral(". ") +
           QStringList{
               left(line.cells[TeamNameColumn], 20), right(line.cells[TeamClassifiedColumn], 10),
               right(line.cells[TeamDevicesColumn], 10), right(line.cells[TeamTotalTimeColumn], 12),
               right(line.cells[TeamAverageTimeColumn], 14)}
               .join(u' ');
}

// A section header becomes a blank line, its name and a dash rule. Every other line, team-stats
// lines included, becomes a data line.
QString ClassificationReports::preview_text(const ClassificationView& view) {
    QStringList lines{QStringLiteral("ДЕТАЙЛИ ЗА КЛАСИРАНЕТО - %1").arg(view.request.mode),
                      view.clean_route_name(),
                      rule(120, '='),
                      QString(),
                      column_header_line(),
                      rule(140, '-')};
    for (const ResultLine& line : view.lines) {
        if (line.kind == ResultLineKind::SectionHeader) {
            lines << QString() << cell(line, NameColumn) << rule(140, '-');
            continue;
        }
        // The preview shows team-stats lines too, as data lines.
        const QString& place = cell(line, PlaceColumn);
        // A line with no place text shows "--" in the place column.
        lines << data_line(line, place.isEmpty() ? QStringLiteral("--") : place);
    }
    lines << rule(140, '-') << QString();
    // The team block and its headings appear only when there are team lines; otherwise the text
    // ends after the closing rule.
    if (!view.team_lines.empty()) {
        lines << QString() << QStringLiteral("ОТБОРНА СТАТИСТИКА:") << rule(80, '-')
              << team_header_line() << rule(80, '-');
        for (const TeamLine& line : view.team_lines) {
            lines << team_line(line);
        }
    }
    return lines_text(lines);
}

// Differs from the preview in its generation-time line, its 140-character double rule and a
// results heading. It also writes team-stats lines only in the team block.
QString ClassificationReports::classification_txt(const ClassificationView& view,
                                                  const QString& generated_at) {
    QStringList lines{QStringLiteral("КЛАСИРАНЕ - %1").arg(view.request.mode),
                      view.clean_route_name(),
                      QStringLiteral("Генерирано на: %1").arg(generated_at),
                      rule(140, '='),
                      QString(),
                      QStringLiteral("РЕЗУЛТАТИ ОТ КЛАСИРАНЕТО:"),
                      rule(140, '-'),
                      column_header_line(),
                      rule(140, '-')};
    for (const ResultLine& line : view.lines) {
        switch (line.kind) {
        case ResultLineKind::SectionHeader:
            lines << QString() << cell(line, NameColumn) << rule(140, '-');
            break;
        // Team-stats lines of the table are dropped here; the team figures are written once, from
        // view.team_lines, after the results.
        case ResultLineKind::TeamStats:
            break;
        case ResultLineKind::Participant:
            // The place cell is written as it stands, even when empty.
            lines << data_line(line, cell(line, PlaceColumn));
            break;
        }
    }
    lines << QString() << rule(140, '=') << QString();
    if (!view.team_lines.empty()) {
        lines << QStringLiteral("ОТБОРНА СТАТИСТИКА:") << rule(120, '-') << team_header_line()
              << rule(120, '-');
        for (const TeamLine& line : view.team_lines) {
            lines << team_line(line);
        }
    }
    return lines_text(lines);
}

QString ClassificationReports::team_stats_txt(const std::vector<TeamLine>& team_lines) {
    // Only the team block, for the separate team-statistics file.
    QStringList lines{QStringLiteral("ОТБОРНА СТАТИСТИКА"), rule(80, '='), QString(),
                      team_header_line(), rule(80, '-')};
    for (const TeamLine& line : team_lines) {
        lines << team_line(line);
    }
    return lines_text(lines);
}

QString ClassificationReports::filter_line(const ClassificationView& view) {
    const QString all = ClassificationEngine::ALL;
    QString text = QStringLiteral("Маршрут: %1").arg(view.clean_route_name());
    // Filters are appended in a fixed order: age group, gender, settlement. With only the gender
    // set the text is "Маршрут: {name} | Пол: {gender}".
    if (view.request.age_group != all) {
        text += QStringLiteral(" | Възрастова група: %1").arg(view.request.age_group);
    }
    if (view.request.gender != all) {
        text += QStringLiteral(" | Пол: %1").arg(view.request.gender);
    }
    if (view.request.settlement != all) {
        text += QStringLiteral(" | Селище: %1").arg(view.request.settlement);
    }
    return text;
}

QString ClassificationReports::info_text(const ClassificationView& view,
                                         const QString& generated_at) {
    // Only the data values are escaped; the bold and line-break tags are the writer's own markup
    // and must stay live.
    return QStringLiteral("<b>Генерирано на:</b> %1<br/><b>Тип класиране:</b> %2<br/>%3")
        .arg(PdfMarkup::escape(generated_at), PdfMarkup::escape(view.request.mode),
             PdfMarkup::escape(filter_line(view)));
}

QString ClassificationReports::title(const ClassificationView& view) {
    return QStringLiteral("КЛАСИРАНЕ - %1").arg(view.request.mode);
}

std::vector<ClassificationRow>
ClassificationReports::tree_data(const std::vector<ResultLine>& lines) {
    std::vector<ClassificationRow> rows;
    for (const ResultLine& line : lines) {
        // Section headers and team-stats lines have no row in the participants' table.
        if (line.kind != ResultLineKind::Participant) {
            continue;
        }
        ClassificationRow row;
        row.place = cell(line, PlaceColumn);
        row.start_num = cell(line, StartNumberColumn);
        row.name = cell(line, NameColumn);
        row.settlement = cell(line, SettlementColumn);
        row.devices = cell(line, DevicesColumn);
        row.total_time = cell(line, TimeColumn);
        row.age_gender = cell(line, AgeGenderColumn);
        row.status = cell(line, StatusColumn);
        // The relative start-finish cell is split on " - ". "09:00:00 - 10:15:30" gives start
        // "09:00:00" and final "10:15:30". An empty cell, or any cell that does not split into
        // exactly two parts, leaves both times empty.
        const QStringList parts = cell(line, RelativeColumn).split(QStringLiteral(" - "));
        if (parts.size() == 2) {
            row.start_time = parts[0];
            row.final_time = parts[1];
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<TeamRow> ClassificationReports::team_stats(const std::vector<TeamLine>& team_lines) {
    std::vector<TeamRow> rows;
    for (const TeamLine& line : team_lines) {
        // The six team cells are copied in column order into a TeamRow.
        rows.push_back(TeamRow{line.cells[TeamPlaceColumn], line.cells[TeamNameColumn],
                               line.cells[TeamClassifiedColumn], line.cells[TeamDevicesColumn],
                               line.cells[TeamTotalTimeColumn], line.cells[TeamAverageTimeColumn]});
    }
    return rows;
}

} // namespace tarvik
