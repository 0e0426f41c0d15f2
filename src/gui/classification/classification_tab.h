#pragma once

#include "classification/classification_reports.h"
#include "classification/classification_run.h"
#include "classification/time_details.h"
#include "gui/common/app_interface.h"
#include "gui/common/classification_page.h"
#include "gui/common/refresh_failures.h"
#include "utils/time_utils.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarvik {

class ResultsTableModel;
class TableView;
class TeamTableModel;

// The classification screen: the filters of a run, the route they select, the run itself, the
// results and team tables it fills, the preview, the TXT and PDF exports and the time-detail
// window of the selected participant.
class ClassificationTab : public ClassificationPage {
    Q_OBJECT
public:
    ClassificationTab(QWidget* parent, AppInterface& app);

    static QStringList get_age_groups();
    QStringList get_settlements_for_classification();

    void on_route_option_change(int index);
    // Shows the route of the age and gender filters. The store's error text when it could not
    // be read; the fields then show no route and the information line says the failure.
    std::optional<QString> update_route_display();
    QString get_route_display_name(const QString& age_group_selection,
                                   const QString& gender_selection);
    QString get_route_info_with_devices(const QString& age_group_selection,
                                        const QString& gender_selection);
    QString get_route_clean_name(const QString& age_group_selection,
                                 const QString& gender_selection);

    void run_classification();
    void refresh_classification_tab();
    void view_classification();
    void process_card_for_classification(const QString& card_uid) override;
    // Throws the store's error text when the card's records cannot be read (nothing is kept).
    const CardSyncEntry& load_card_sync_history(const QString& card_uid);
    QString convert_unix_to_local(std::optional<qint64> unix_timestamp) const;
    // Throws the store's error text when the routes cannot be read.
    RouteChoice get_route_and_devices_for_participant(int age_group, const QString& gender) const;

    void export_classification_txt();
    void export_classification_pdf();
    void export_team_stats_txt();
    void export_team_stats_pdf();

    void show_detailed_times_devices();
    void export_detailed_times_txt(const ClassificationResult& participant_data,
                                   const std::vector<DetailRow>& checkins,
                                   const QString& start_real_time = QStringLiteral("N/A"),
                                   const QString& final_real_time = QStringLiteral("N/A"));
    void export_detailed_times_pdf(const ClassificationResult& participant_data,
                                   const std::vector<DetailRow>& checkins,
                                   const QString& start_real_time = QStringLiteral("N/A"),
                                   const QString& final_real_time = QStringLiteral("N/A"));
    // Writes the details to a temporary file and hands it to the system's print action.
    void print_detailed_times(const ClassificationResult& participant_data,
                              const std::vector<DetailRow>& checkins);

    // What the two tables show now, with the heading of the run that filled them.
    ClassificationView shown_view() const;

    AppInterface& app;
    TimeUtils time_utils;
    // The system's print action for a file (only Windows has one); tests put their own here.
    std::function<void(const std::filesystem::path&)> print_file;
    // The result maps of the last completed run, in the store's order.
    std::vector<ClassificationResult> classification_results;

    QComboBox* route_option_combo = nullptr;
    QComboBox* class_age_group = nullptr;
    QComboBox* class_gender = nullptr;
    QComboBox* class_settlement = nullptr;
    QComboBox* classification_by = nullptr;
    QLabel* classification_info = nullptr;
    TableView* class_tree = nullptr;
    TableView* team_stats_tree = nullptr;
    ResultsTableModel* results_model = nullptr;
    TeamTableModel* team_model = nullptr;

private:
    // The run that filled the tables: its request and route name.
    struct ShownRun {
        ClassificationRequest request;
        QString route_name;
    };

    void create_interface();
    QWidget* create_parameters_frame();
    QWidget* create_results_frame();
    QComboBox* add_filter(const QString& label, const char* name, const QStringList& items,
                          std::optional<int> least_characters = std::nullopt);
    QPushButton* make_button(const QString& text, const char* name,
                             void (ClassificationTab::*action)());
    void clear_tables();
    void fill_tables(const ClassificationOutcome& outcome);
    ClassificationRequest current_request() const;
    // The route display, then the run, under one wait cursor; stops at the first failed read.
    ClassificationRun::Report read_and_classify(const ClassificationRequest& request);
    QString additional_info() const;
    std::optional<std::filesystem::path> ask_export_file(const std::filesystem::path& folder,
                                                         const QString& name, bool pdf);

    ClassificationRun run_;
    std::optional<ShownRun> shown_run_;
    // A card arrives every few seconds: a held store shows one box per run of failed lookups.
    RefreshFailures card_lookup_failures_;
};

} // namespace tarvik
