#pragma once

#include "base/clock.h"
#include "utils/pdf_fonts.h"
#include "utils/report_rows.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

namespace tarvik {

// The PDF reports: A4 files in a Cyrillic TrueType face chosen once per process. Every export
// lets its errors reach the caller (std::runtime_error, std::invalid_argument for rows that lack
// a required value, std::filesystem::filesystem_error for the folder); an existing file of the
// name is then left as it was.
class PDFUtils {
public:
    // Chooses and registers the face at the first call, with its console lines; later calls
    // return the same face name at once and print nothing.
    static QString register_cyrillic_fonts();
    // The face after registration.
    static FontChoice registered_fonts();
    // "<base_font>-Bold" when that bold face was registered, otherwise base_font.
    static QString _get_font_name(const QString& base_font, bool bold = false);
    // Where the first registration looks for the candidates; the standard system folders unless
    // set before it.
    static void set_font_source(const FontSource& source);

    static QString get_pdf_filename(const QString& prefix,
                                    const QString& suffix = QStringLiteral(".pdf"),
                                    const Clock& clock = system_clock());

    static void export_classification_pdf(
        const std::filesystem::path& filename, const std::vector<ClassificationRow>& tree_data,
        const std::optional<std::vector<TeamRow>>& team_stats = std::nullopt,
        const QString& title = QStringLiteral("КЛАСИРАНЕ"), const QString& subtitle = {},
        const QString& info_text = {}, const QString& additional_info = {});
    static void export_team_stats_pdf(const std::filesystem::path& filename,
                                      const std::vector<TeamRow>& team_stats);
    static void export_detailed_times_pdf(const std::filesystem::path& filename,
                                          const DetailParticipant& participant_data,
                                          const std::vector<DetailCheckin>& checkins);
    static void export_participant_info_pdf(const std::filesystem::path& filename,
                                            const InfoParticipant& participant_data,
                                            const std::vector<InfoCheckin>& checkins);
    static void export_start_groups_pdf(const std::filesystem::path& filename,
                                        const std::vector<StartListGroup>& groups_data,
                                        const QString& additional_info = {});
};

} // namespace tarvik
