#pragma once

#include "classification/classification_data.h"
#include "utils/report_rows.h"

#include <QString>
#include <vector>

namespace tarvik {

// What the classification screen's two tables show, together with the run that produced them:
// its mode, its filters and its route's display name. The preview and every export are written
// from this, so a heading always belongs to the rows under it.
struct ClassificationView {
    ClassificationRequest request;
    QString route_name;
    std::vector<ResultLine> lines;
    std::vector<TeamLine> team_lines;

    // The route name without device numbers (the second heading line).
    QString clean_route_name() const;
};

// The texts and rows written from the classification tables: the preview, the two TXT files and
// the rows and information text of the two PDF files. Lines are told apart by their kind, never
// by what their cells say.
class ClassificationReports {
public:
    // Fixed-width lines; widths count characters and a longer value pushes the line along.
    static QString column_header_line();
    // A participant or team-stats line with the given place text in front.
    static QString data_line(const ResultLine& line, const QString& place);
    static QString team_header_line();
    static QString team_line(const TeamLine& line);

    // The preview window's text; every line ends with a line feed.
    static QString preview_text(const ClassificationView& view);
    // The classification TXT and the team-statistics TXT, lines ended by line feeds (the file
    // writer turns them into the platform's line ends).
    static QString classification_txt(const ClassificationView& view, const QString& generated_at);
    static QString team_stats_txt(const std::vector<TeamLine>& team_lines);

    // "Маршрут: {clean name}" and each filter that is not "Всички"; plain text.
    static QString filter_line(const ClassificationView& view);
    // The PDF's information paragraph in the writer's markup, every data value escaped.
    static QString info_text(const ClassificationView& view, const QString& generated_at);
    // "КЛАСИРАНЕ - {mode}".
    static QString title(const ClassificationView& view);
    // The participant lines only.
    static std::vector<ClassificationRow> tree_data(const std::vector<ResultLine>& lines);
    static std::vector<TeamRow> team_stats(const std::vector<TeamLine>& team_lines);
};

} // namespace tarvik
