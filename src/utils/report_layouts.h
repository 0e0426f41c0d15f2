#pragma once

#include "base/clock.h"
#include "utils/pdf_document.h"
#include "utils/report_rows.h"

#include <optional>
#include <vector>

namespace tarvik {

// The five PDF reports as documents, before they are written: tests read their pages, PDFUtils
// writes them. Data values are always printed literally; only info_text of the classification
// holds markup.
class ReportLayouts {
public:
    explicit ReportLayouts(FontChoice fonts, const Clock& clock = system_clock());

    PdfDocument classification(const std::vector<ClassificationRow>& tree_data,
                               const std::optional<std::vector<TeamRow>>& team_stats,
                               const QString& title, const QString& subtitle,
                               const QString& info_text, const QString& additional_info) const;
    PdfDocument team_stats(const std::vector<TeamRow>& team_stats) const;
    PdfDocument detailed_times(const DetailParticipant& participant_data,
                               const std::vector<DetailCheckin>& checkins) const;
    PdfDocument participant_info(const InfoParticipant& participant_data,
                                 const std::vector<InfoCheckin>& checkins) const;
    // Throws std::invalid_argument for a group without a name or a start time, and for a
    // participant without a name, family name, settlement or gender.
    PdfDocument start_groups(const std::vector<StartListGroup>& groups_data,
                             const QString& additional_info) const;

private:
    QString now_text() const;

    FontChoice fonts_;
    const Clock* clock_;
};

} // namespace tarvik
