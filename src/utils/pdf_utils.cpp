#include "utils/pdf_utils.h"

#include "utils/file_utils.h"
#include "utils/report_layouts.h"

#include <mutex>

namespace tarvik {

namespace {

struct FontState {
    std::mutex mutex;
    std::optional<FontSource> source;
    std::optional<FontChoice> choice;
};

FontState& font_state() {
    static FontState state;
    return state;
}

ReportLayouts layouts() {
    PDFUtils::register_cyrillic_fonts();
    return ReportLayouts(PDFUtils::registered_fonts());
}

} // namespace

QString PDFUtils::register_cyrillic_fonts() {
    return registered_fonts().face_name;
}

FontChoice PDFUtils::registered_fonts() {
    FontState& state = font_state();
    std::lock_guard lock(state.mutex);
    if (!state.choice) {
        const FontSource source = state.source.value_or(FontSource::current());
        state.choice = PdfFonts::choose(source, PdfFonts::register_with_qt,
                                        [](const std::filesystem::path& file) {
                                            std::error_code error;
                                            return std::filesystem::is_regular_file(file, error);
                                        });
    }
    return *state.choice;
}

QString PDFUtils::_get_font_name(const QString& base_font, bool bold) {
    if (!bold) {
        return base_font;
    }
    const FontChoice fonts = registered_fonts();
    return fonts.face_name == base_font ? fonts.face_for(true) : base_font;
}

void PDFUtils::set_font_source(const FontSource& source) {
    FontState& state = font_state();
    std::lock_guard lock(state.mutex);
    state.source = source;
}

QString PDFUtils::get_pdf_filename(const QString& prefix, const QString& suffix,
                                   const Clock& clock) {
    return prefix + u'_' + FileUtils::get_timestamp(clock) + suffix;
}

void PDFUtils::export_classification_pdf(const std::filesystem::path& filename,
                                         const std::vector<ClassificationRow>& tree_data,
                                         const std::optional<std::vector<TeamRow>>& team_stats,
                                         const QString& title, const QString& subtitle,
                                         const QString& info_text, const QString& additional_info) {
    layouts()
        .classification(tree_data, team_stats, title, subtitle, info_text, additional_info)
        .write(filename);
}

void PDFUtils::export_team_stats_pdf(const std::filesystem::path& filename,
                                     const std::vector<TeamRow>& team_stats) {
    layouts().team_stats(team_stats).write(filename);
}

void PDFUtils::export_detailed_times_pdf(const std::filesystem::path& filename,
                                         const DetailParticipant& participant_data,
                                         const std::vector<DetailCheckin>& checkins) {
    layouts().detailed_times(participant_data, checkins).write(filename);
}

void PDFUtils::export_participant_info_pdf(const std::filesystem::path& filename,
                                           const InfoParticipant& participant_data,
                                           const std::vector<InfoCheckin>& checkins) {
    layouts().participant_info(participant_data, checkins).write(filename);
}

void PDFUtils::export_start_groups_pdf(const std::filesystem::path& filename,
                                       const std::vector<StartListGroup>& groups_data,
                                       const QString& additional_info) {
    layouts().start_groups(groups_data, additional_info).write(filename);
}

} // namespace tarvik
