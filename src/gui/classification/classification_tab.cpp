/*
 * Drives the classification page. The operator sets the route, age group, gender, settlement and
 * mode filters; run_ reads and classifies; and participant lines and team figures fill two table
 * models. Running and refreshing first read the route through update_route_display, which writes
 * app.current_route_name and the information line, and a failed store read stops an action with a
 * prompt. shown_run_ keeps the request and route name behind the filled tables, so the preview and
 * the exports describe those tables even after the filters change. classification_results holds a
 * completed run's results, which the time-detail window reaches through a line's result_index.
 */
#include "gui/classification/classification_tab.h"

#include "base/console.h"
#include "base/error_text.h"
#include "base/file_error.h"
#include "classification/classification_engine.h"
#include "classification/route_texts.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/classification/classification_preview.h"
#include "gui/classification/results_table_model.h"
#include "gui/classification/team_table_model.h"
#include "gui/classification/time_detail_window.h"
#include "gui/common/eliding_combo_box.h"
#include "gui/common/eliding_label.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/scrolling_page.h"
#include "gui/common/table_splitter.h"
#include "gui/common/table_view.h"
#include "gui/common/wait_cursor.h"
#include "utils/file_utils.h"
#include "utils/pdf_utils.h"
#include "utils/whole_file_writer.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>

#ifdef Q_OS_WIN
#include <shellapi.h>
#include <windows.h>
#endif

namespace tarvik {
namespace {

// The first entry of the age group, gender and settlement filters; current_request passes it on as
// the selected text, like any other entry.
const QString kAll = QStringLiteral("Всички");
// Characters the settlement filter shows of its entry; a longer settlement elides.
constexpr int kSettlementWidth = 20;

// Writes the whole report as UTF-8. With platform_line_ends the file opens in QIODevice::Text
// mode, where Qt writes each '\n' as "\r\n" on Windows. NotOpen adds no flag, so the bytes go out
// unchanged. A reason returned by the writer becomes a runtime_error, which the caller's catch
// turns into a prompt.
void write_report_text(const std::filesystem::path& target, const QString& content,
                       bool platform_line_ends) {
    const QIODevice::OpenMode mode = platform_line_ends ? QIODevice::Text : QIODevice::NotOpen;
    if (const std::optional<QString> reason =
            WholeFileWriter::write(target, content.toUtf8(), mode)) {
        throw std::runtime_error(reason->toStdString());
    }
}

// The system's print action for a file; only Windows has one.
void print_with_system(const std::filesystem::path& file) {
#ifdef Q_OS_WIN
    // ShellExecuteW returns a handle value whose numbers up to 32 are error codes; that code goes
    // into the exception text for the print error prompt.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"print", file.c_str(), nullptr, nullptr, SW_HIDE));
    if (result <= 32) {
        throw std::runtime_error("ShellExecute print " + std::to_string(result));
    }
#else
    (void)file;
    // On every other platform each print attempt ends here, and print_detailed_times shows this
    // text in its error prompt.
    throw std::runtime_error("печат на файл се поддържа само под Windows");
#endif
}

} // namespace

// print_file is set to print_with_system, and print_detailed_times calls through this member.
// time_utils and run_ share the app's clock.
ClassificationTab::ClassificationTab(QWidget* parent, AppInterface& app_)
    : ClassificationPage(parent), app(app_),
      time_utils(Config::DEFAULT_TIMEZONE_OFFSET, app_.clock()), print_file(print_with_system),
      run_(app_.db, app_.clock()) {
    setObjectName(QStringLiteral("classification_tab"));
    // The reference date is taken once, from the app clock at construction.
    time_utils.set_reference_date(app.clock().now());
    // Must come before update_route_display, which reads the age and gender filters that
    // create_interface builds.
    create_interface();
    // A route that cannot be read is said on the information line.
    update_route_display();
}

// Returns the configured age groups; the filter lists them after kAll in this order.
QStringList ClassificationTab::get_age_groups() {
    return Config::AGE_GROUPS;
}

// Builds the settlement filter's entries. Empty names and repeats are dropped, keeping the first
// of each name, and the rest are sorted.
QStringList ClassificationTab::get_settlements_for_classification() {
    QSet<QString> seen;
    QStringList settlements;
    // A list that cannot be read is said, never offered as an event without settlements.
    const ReadResult<QStringList> registered = app.db.read_registered_settlements();
    // This prompt can appear during construction, because create_parameters_frame calls this
    // method.
    if (!registered) {
        app.prompts.error(
            app.root, kErrorTitle,
            QStringLiteral("Грешка при зареждане на селищата: %1").arg(registered.error));
    }
    for (const QString& settlement : registered.value) {
        if (!settlement.isEmpty() && !seen.contains(settlement)) {
            seen.insert(settlement);
            settlements.append(settlement);
        }
    }
    // QString's operator< compares UTF-16 code units, so the order is by code point rather than by
    // locale collation, and every uppercase Cyrillic letter sorts before any lowercase one.
    std::sort(settlements.begin(), settlements.end());
    return settlements;
}

// ---- layout -------------------------------------------------------------------------------

void ClassificationTab::create_interface() {
    // Only the results frame gets stretch 1, so extra height goes to the tables and the parameters
    // keep their natural height.
    auto* layout = new QVBoxLayout(scrolling_content(this));
    layout->addWidget(create_parameters_frame());
    layout->addWidget(create_results_frame(), 1);
}

// Binds a member-function pointer to this tab and runs it inside guarded on each click. The object
// name stays fixed whatever the text.
QPushButton* ClassificationTab::make_button(const QString& text, const char* name,
                                            void (ClassificationTab::*action)()) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    connect(button, &QPushButton::clicked, this, guarded([this, action] { (this->*action)(); }));
    return button;
}

QComboBox* ClassificationTab::add_filter(const QString& label, const char* name,
                                         const QStringList& items,
                                         std::optional<int> least_characters) {
    // A filter of fixed entries is as wide as its longest; one of data texts (settlements) keeps
    // to the characters given.
    int longest = 0;
    for (const QString& item : items) {
        longest = std::max(longest, static_cast<int>(item.size()));
    }
    // The width in characters is least_characters when given, else the longest item's length; the
    // gender items "Всички", "Мъж" and "Жена" give 6.
    auto* combo = new ElidingComboBox(this, least_characters.value_or(longest));
    combo->setObjectName(QString::fromLatin1(name));
    // The accessible name is the label without its last character, the colon: "Пол:" gives "Пол".
    combo->setAccessibleName(label.chopped(1));
    combo->addItems(items);
    // Each filter starts on its first entry: kAll for the first three, the overall mode for the
    // last.
    combo->setCurrentIndex(0);
    return combo;
}

QWidget* ClassificationTab::create_parameters_frame() {
    auto* frame =
        new QGroupBox(QStringLiteral("⚙️ Параметри за класиране"), this);
    auto* grid = new QGridLayout(frame);
    const auto add_label = [&](const QString& text, QWidget* buddy, int row, int column) {
        auto* label = new QLabel(text, frame);
        label->setBuddy(buddy);
        grid->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    };

    // An editable box whose line is read-only: it shows the route for the filters while its one
    // entry keeps the text a selection is checked against.
    route_option_combo = new ElidingComboBox(frame, 60);
    route_option_combo->setObjectName(QStringLiteral("route_option_combo"));
    route_option_combo->setAccessibleName(QStringLiteral("Маршрут"));
    route_option_combo->setEditable(true);
    route_option_combo->lineEdit()->setReadOnly(true);
    // With its line read-only and NoInsert set, the box keeps its single entry while setEditText
    // shows the current route name in the line.
    route_option_combo->setInsertPolicy(QComboBox::NoInsert);
    route_option_combo->addItem(Config::ROUTE_1_LABEL);
    route_option_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated fires only on the operator's choice, not on setEditText. guarded is built inside
    // the lambda because the handler needs the index argument.
    connect(route_option_combo, &QComboBox::activated, this,
            [this](int index) { guarded([this, index] { on_route_option_change(index); })(); });
    auto* route_row = new QHBoxLayout();
    auto* route_label = new QLabel(QStringLiteral("Маршрут:"), frame);
    route_label->setBuddy(route_option_combo);
    route_row->addWidget(route_label);
    route_row->addWidget(route_option_combo, 1);
    grid->addLayout(route_row, 0, 0, 1, 4);

    QStringList ages{kAll};
    ages << get_age_groups();
    class_age_group = add_filter(QStringLiteral("Възрастова група:"), "class_age_group", ages);
    class_gender = add_filter(QStringLiteral("Пол:"), "class_gender",
                              {kAll, QStringLiteral("Мъж"), QStringLiteral("Жена")});
    QStringList settlements{kAll};
    settlements << get_settlements_for_classification();
    class_settlement =
        add_filter(QStringLiteral("Селище:"), "class_settlement", settlements, kSettlementWidth);
    classification_by =
        add_filter(QStringLiteral("Класиране по:"), "classification_by",
                   {ClassificationEngine::MODE_OVERALL, ClassificationEngine::MODE_BY_SETTLEMENT});
    // Only age group and gender refresh the route text, since read_display takes just those two;
    // settlement and mode take effect at the next run.
    for (QComboBox* filter : {class_age_group, class_gender}) {
        connect(filter, &QComboBox::activated, this, guarded([this] { update_route_display(); }));
    }
    add_label(QStringLiteral("Възрастова група:"), class_age_group, 1, 0);
    grid->addWidget(class_age_group, 1, 1);
    add_label(QStringLiteral("Пол:"), class_gender, 1, 2);
    grid->addWidget(class_gender, 1, 3);
    add_label(QStringLiteral("Селище:"), class_settlement, 2, 0);
    grid->addWidget(class_settlement, 2, 1);
    add_label(QStringLiteral("Класиране по:"), classification_by, 2, 2);
    grid->addWidget(classification_by, 2, 3);

    // Two rows of three: the six side by side are wider than the page at the smallest window.
    auto* buttons = new QGridLayout();
    const struct {
        QString text;
        const char* name;
        void (ClassificationTab::*action)();
    } actions[] = {
        {QStringLiteral("🎯 Изпълни класиране"), "run_button",
         &ClassificationTab::run_classification},
        {QStringLiteral("📊 Преглед на класирането"), "view_button",
         &ClassificationTab::view_classification},
        {QStringLiteral("⏱️ Подробно по време и устройства"),
         "details_button", &ClassificationTab::show_detailed_times_devices},
        {QStringLiteral("🔄 Опресни"), "refresh_button",
         &ClassificationTab::refresh_classification_tab},
        {QStringLiteral("📄 Експорт в PDF"), "export_pdf_button",
         &ClassificationTab::export_classification_pdf},
        {QStringLiteral("📝 Експорт в TXT"), "export_txt_button",
         &ClassificationTab::export_classification_txt},
    };
    buttons->setColumnStretch(0, 1);
    buttons->setColumnStretch(4, 1);
    // The buttons go to row index / 3 and column 1 + index % 3, so index 4, the PDF export, lands
    // on row 1, column 2. The stretched empty columns 0 and 4 centre them.
    for (int index = 0; index < 6; ++index) {
        const auto& action = actions[index];
        buttons->addWidget(make_button(action.text, action.name, action.action), index / 3,
                           1 + index % 3);
    }
    grid->addLayout(buttons, 3, 0, 1, 4);

    auto* info_frame = new QGroupBox(QStringLiteral("ℹ️ Информация"), frame);
    auto* info_layout = new QVBoxLayout(info_frame);
    classification_info = new ElidingLabel(info_frame);
    classification_info->setObjectName(QStringLiteral("classification_info"));
    // Plain text, so a route name or error containing '<' shows literally instead of being read as
    // rich text.
    classification_info->setTextFormat(Qt::PlainText);
    classification_info->setStyleSheet(QStringLiteral("color: blue;"));
    classification_info->setAccessibleName(QStringLiteral("Информация"));
    info_layout->addWidget(classification_info);
    grid->addWidget(info_frame, 4, 0, 1, 4);
    // Columns 1 and 3 hold the filters; only they widen with the page, and the label columns keep
    // their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return frame;
}

QWidget* ClassificationTab::create_results_frame() {
    auto* frame = new QGroupBox(QStringLiteral("📊 Резултати от класирането"), this);
    auto* layout = new QHBoxLayout(frame);
    // The operator can give either table more room.
    auto* splitter = new TableSplitter(frame);
    splitter->setHandleWidth(10);
    layout->addWidget(splitter);

    auto* left_part = new QWidget(splitter);
    auto* left = new QVBoxLayout(left_part);
    left->setContentsMargins(0, 0, 0, 0);
    // The model is parented to the tab, not the view; fill_tables, clear_tables and shown_view use
    // it directly.
    results_model = new ResultsTableModel(this);
    class_tree = new TableView(left_part, QStringLiteral("Резултати от класирането"));
    class_tree->setObjectName(QStringLiteral("class_tree"));
    class_tree->set_table_model(results_model);
    class_tree->set_visible_rows(20);
    // Where the page has room, a long status (a list of missing devices) shows whole once the
    // names, settlements and times are at their layout widths and the team table has its own.
    class_tree->set_fit_order(FitOrder::TextsThenWholeCells);
    class_tree->setMinimumWidth(300);
    app.offer_sized_table(class_tree);
    left->addWidget(class_tree, 1);
    auto* left_buttons = new QHBoxLayout();
    left_buttons->addWidget(make_button(QStringLiteral("📄 Експорт TXT"), "results_txt_button",
                                        &ClassificationTab::export_classification_txt));
    left_buttons->addWidget(make_button(QStringLiteral("📑 Експорт PDF"), "results_pdf_button",
                                        &ClassificationTab::export_classification_pdf));
    left_buttons->addStretch(1);
    left->addLayout(left_buttons);
    splitter->add_part(left_part, class_tree);

    auto* team_frame =
        new QGroupBox(QStringLiteral("🏅 Отборна статистика"), splitter);
    auto* right = new QVBoxLayout(team_frame);
    team_model = new TeamTableModel(this);
    team_stats_tree = new TableView(team_frame, QStringLiteral("Отборна статистика"));
    team_stats_tree->setObjectName(QStringLiteral("team_stats_tree"));
    team_stats_tree->set_table_model(team_model);
    team_stats_tree->set_visible_rows(20);
    // A team's name says which row it is, and the long headers over short counts and times would
    // take the results' room: they elide (whole in their tool tips) before the names do.
    team_stats_tree->set_fit_order(FitOrder::TextsBeforeHeaders);
    team_stats_tree->setMinimumWidth(200);
    right->addWidget(team_stats_tree, 1);
    auto* right_buttons = new QHBoxLayout();
    right_buttons->addWidget(make_button(QStringLiteral("📄 Експорт TXT"), "team_txt_button",
                                         &ClassificationTab::export_team_stats_txt));
    right_buttons->addWidget(make_button(QStringLiteral("📑 Експорт PDF"), "team_pdf_button",
                                         &ClassificationTab::export_team_stats_pdf));
    right_buttons->addStretch(1);
    right->addLayout(right_buttons);
    splitter->add_part(team_frame, team_stats_tree);
    return frame;
}

// ---- route texts ----------------------------------------------------------------------------

QString ClassificationTab::get_route_display_name(const QString& age_group_selection,
                                                  const QString& gender_selection) {
    // These three helpers pass the app's current route option, with the given filter texts, to
    // RouteTexts and return its string unchanged.
    return RouteTexts::get_route_display_name(app.db, app.route_option, age_group_selection,
                                              gender_selection);
}

QString ClassificationTab::get_route_info_with_devices(const QString& age_group_selection,
                                                       const QString& gender_selection) {
    return RouteTexts::get_route_info_with_devices(app.db, app.route_option, age_group_selection,
                                                   gender_selection);
}

QString ClassificationTab::get_route_clean_name(const QString& age_group_selection,
                                                const QString& gender_selection) {
    return RouteTexts::get_route_clean_name(app.db, app.route_option, age_group_selection,
                                            gender_selection);
}

// Acts only on an entry containing ROUTE_1: it sets route option 1 and re-reads the route text.
// Any other entry text changes nothing.
void ClassificationTab::on_route_option_change(int index) {
    if (route_option_combo->itemText(index).contains(Config::ROUTE_1)) {
        app.route_option = 1;
        update_route_display();
    }
}

// Reads the route for the current age group and gender and shows it in the route box and on the
// information line. It returns the read error, or nothing on success, so run and refresh can stop
// on it. A success also stores the name in app.current_route_name, which shown_view falls back to
// when no run is shown.
std::optional<QString> ClassificationTab::update_route_display() {
    // The wait cursor lasts for this scope, covering the store read.
    const WaitCursor waiting;
    const ReadResult<RouteTexts::Display> route = RouteTexts::read_display(
        app.db, app.route_option, class_age_group->currentText(), class_gender->currentText());
    if (!route) {
        const QString text =
            QStringLiteral("Грешка при обновяване на показването на маршрут: %1").arg(route.error);
        Console::print(text);
        // Neither field shows a route that was not read: the line says why there is none.
        route_option_combo->setEditText(QString());
        classification_info->setText(QStringLiteral("❌ ") + text);
        return route.error;
    }
    app.current_route_name = route.value.name;
    route_option_combo->setEditText(route.value.name);
    // A long route reads from its beginning.
    route_option_combo->lineEdit()->setCursorPosition(0);
    classification_info->setText(route.value.with_devices);
    return std::nullopt;
}

// Each caller in this file calls this inside a try block that reports the thrown error in a
// prompt.
RouteChoice ClassificationTab::get_route_and_devices_for_participant(int age_group,
                                                                     const QString& gender) const {
    // The time-detail window and its reports stop at a failed read rather than print a route.
    return run_.read_route_and_devices_for_participant(age_group, gender, app.route_option)
        .value_or_throw();
}

// ---- the run --------------------------------------------------------------------------------

ClassificationRequest ClassificationTab::current_request() const {
    // Takes the filters' texts as they are displayed at call time, kAll included, together with
    // the app's route option.
    ClassificationRequest request;
    request.age_group = class_age_group->currentText();
    request.gender = class_gender->currentText();
    request.settlement = class_settlement->currentText();
    request.mode = classification_by->currentText();
    request.route_option = app.route_option;
    return request;
}

// Resetting shown_run_ makes shown_view fall back to the live filters and app.current_route_name.
void ClassificationTab::clear_tables() {
    results_model->set_rows({});
    team_model->set_rows({});
    shown_run_.reset();
}

// Records the request the outcome was made with, not the current filters. Section-header spans
// start at NameColumn and other non-participant spans at SettlementColumn; a header on row 0 gives
// {0, NameColumn}. Participant rows get no span.
void ClassificationTab::fill_tables(const ClassificationOutcome& outcome) {
    results_model->set_rows(outcome.lines);
    team_model->set_rows(outcome.team_lines);
    shown_run_ = ShownRun{outcome.request, outcome.route_name};
    // A section's heading and its team figures are wider than their cells; the empty cells to
    // their right lend them room, so they read whole.
    std::vector<TableView::RowSpan> spans;
    for (std::size_t row = 0; row < outcome.lines.size(); ++row) {
        const ResultLineKind kind = outcome.lines[row].kind;
        if (kind != ResultLineKind::Participant) {
            // Only non-participant lines are spanned; the span starts at the first column of that
            // line's wide text.
            const int first = kind == ResultLineKind::SectionHeader ? NameColumn : SettlementColumn;
            spans.push_back({static_cast<int>(row), first});
        }
    }
    class_tree->span_rows(spans);
}

// A failed route read becomes a Failed report with no outcome and the read error as its text, and
// run_.run is not called.
ClassificationRun::Report
ClassificationTab::read_and_classify(const ClassificationRequest& request) {
    const WaitCursor waiting;
    // A route that cannot be read stops the run before its own reads wait on the store again.
    if (const std::optional<QString> failure = update_route_display()) {
        return ClassificationRun::Report{ClassificationRun::Kind::Failed, std::nullopt, *failure};
    }
    return run_.run(request);
}

void ClassificationTab::run_classification() {
    const ClassificationRun::Report report = read_and_classify(current_request());
    switch (report.kind) {
    case ClassificationRun::Kind::Completed:
        // The results are kept first. clear_tables must run before fill_tables, because it resets
        // shown_run_, which fill_tables then sets for the new run.
        classification_results = report.outcome->results;
        clear_tables();
        fill_tables(*report.outcome);
        app.prompts.information(app.root, report.title(), report.message());
        break;
    case ClassificationRun::Kind::NoParticipants:
        // Both tables are emptied and shown_run_ is reset, so the exports find no rows.
        clear_tables();
        app.prompts.information(app.root, report.title(), report.message());
        break;
    case ClassificationRun::Kind::Failed:
        // A failed run leaves nothing of itself: the tables keep the run before, whose lines and
        // headings are all that the exports can write.
        app.prompts.error(app.root, report.title(), report.message());
        break;
    }
}

void ClassificationTab::refresh_classification_tab() {
    try {
        // The tables are emptied first, so they stay empty even when the route read below fails.
        clear_tables();
        // A refresh over a route it could not read is no refresh: its failure, never its success.
        if (const std::optional<QString> failure = update_route_display()) {
            // Throwing sends the route error through the same catch and prompt as any other
            // refresh failure.
            throw std::runtime_error(failure->toStdString());
        }
        app.prompts.information(app.root, QStringLiteral("Опреснено"),
                                QStringLiteral("Разделът за класиране е опреснен!"));
    } catch (const std::exception& error) {
        app.prompts.error(app.root, kErrorTitle,
                          QStringLiteral("Грешка при опресняване: %1").arg(error_text(error)));
    }
}

// Pairs the tables' current rows with the request and route name they came from. With no shown
// run, it uses the live filters and current route name instead.
ClassificationView ClassificationTab::shown_view() const {
    ClassificationView view;
    if (shown_run_) {
        view.request = shown_run_->request;
        view.route_name = shown_run_->route_name;
    } else {
        view.request = current_request();
        view.route_name = app.current_route_name;
    }
    view.lines = results_model->rows();
    view.team_lines = team_model->rows();
    return view;
}

void ClassificationTab::view_classification() {
    // Checks only the results table; the preview opens even when the team table is empty.
    if (results_model->rowCount() == 0) {
        app.prompts.warning(app.root, kWarningTitle, QStringLiteral("Няма данни за преглед!"));
        return;
    }
    // Each press opens a new window, parented to app.root and deleted when closed.
    auto* preview = new ClassificationPreview(app.root, *this);
    preview->set_text(ClassificationReports::preview_text(shown_view()));
    preview->show();
}

// ---- card hand-over and the sync cache ----------------------------------------------------------

void ClassificationTab::process_card_for_classification(const QString& card_uid) {
    // Looks up a scanned card. Only a failed store read is reported, through
    // card_lookup_failures_. A card with no user prints nothing and still counts as a success.
    try {
        // A failed lookup is not an unregistered card, which prints nothing. A card arrives
        // while the operator works: a held store must not freeze the window for it.
        ReadResult<std::optional<DbRow>> found;
        {
            // The busy-wait limit lasts only for this block, so just read_user_by_card runs under
            // kCardLookupBusyTimeout. found is declared outside the block so its result outlives
            // the limit.
            const BusyWaitLimit limit =
                app.db.limit_busy_wait(AppInterface::kCardLookupBusyTimeout);
            found = app.db.read_user_by_card(card_uid);
        }
        // A failed read throws here, so succeeded() is not reached.
        const std::optional<DbRow> user = std::move(found).value_or_throw();
        card_lookup_failures_.succeeded();
        if (user) {
            Console::print(QStringLiteral("Карта %1 - %2 %3")
                               .arg(card_uid, user->value(QStringLiteral("name")).to_text(),
                                    user->value(QStringLiteral("family")).to_text()));
        }
    } catch (const std::exception& error) {
        card_lookup_failures_.failed(app.prompts, app.root,
                                     QStringLiteral("Грешка при обработка на карта %1: %2")
                                         .arg(card_uid, error_text(error)));
    }
}

// Returns the card's sync records from app.card_sync_cache and reads the store only on the first
// request for that card. A cached entry is returned as it is, whatever its last_update.
const CardSyncEntry& ClassificationTab::load_card_sync_history(const QString& card_uid) {
    const auto found = app.card_sync_cache.find(card_uid);
    if (found != app.card_sync_cache.end()) {
        return found->second;
    }
    CardSyncEntry entry;
    // A failed read is never kept as a card without device clocks.
    entry.sync_records = app.db.read_checkin_sync_records(card_uid).value_or_throw();
    // last_update is in seconds since the epoch as a double: 1500 ms gives 1.5.
    entry.last_update = static_cast<double>(app.clock().now().toMSecsSinceEpoch()) / 1000.0;
    // Returns a reference to the entry stored in the cache, not to the local.
    return app.card_sync_cache[card_uid] = std::move(entry);
}

QString ClassificationTab::convert_unix_to_local(std::optional<qint64> unix_timestamp) const {
    return time_utils.convert_unix_to_local(unix_timestamp);
}

// ---- exports --------------------------------------------------------------------------------

QString ClassificationTab::additional_info() const {
    // The operator's additional text from the app, trimmed of surrounding blanks, for the
    // classification PDF.
    return app.additional_info_var.get().trimmed();
}

// Opens the save dialog in folder, with name as the suggested file and the matching extension; the
// type list starts with that file type. Callers treat an empty result as a cancel and return
// without a prompt.
std::optional<std::filesystem::path>
ClassificationTab::ask_export_file(const std::filesystem::path& folder, const QString& name,
                                   bool pdf) {
    const std::vector<FileType> types =
        pdf ? std::vector<FileType>{{QStringLiteral("PDF files"), QStringLiteral("*.pdf")},
                                    {QStringLiteral("All files"), QStringLiteral("*.*")}}
            : std::vector<FileType>{{QStringLiteral("Text files"), QStringLiteral("*.txt")},
                                    {QStringLiteral("All files"), QStringLiteral("*.*")}};
    return app.prompts.save_file(app.root, QString(), folder, name,
                                 pdf ? QStringLiteral(".pdf") : QStringLiteral(".txt"), types);
}

// Exports what the tables show, through shown_view, not a fresh run. The file name carries the
// route option and a clock timestamp: route option 1 gives "classification_route1_" followed by
// the timestamp.
void ClassificationTab::export_classification_txt() {
    if (results_model->rowCount() == 0) {
        app.prompts.warning(app.root, kWarningTitle, QStringLiteral("Няма данни за експорт!"));
        return;
    }
    const QString name = QStringLiteral("classification_route%1_%2.txt")
                             .arg(app.route_option)
                             .arg(FileUtils::get_timestamp(app.clock()));
    const auto file = ask_export_file(app.config.TXT_EXPORTS_DIR, name, false);
    if (!file) {
        return;
    }
    try {
        // true selects Text mode, so the line ends follow the platform.
        write_report_text(*file,
                          ClassificationReports::classification_txt(
                              shown_view(), FileUtils::get_formatted_datetime(app.clock())),
                          true);
        app.prompts.information(
            app.root, kSuccessTitle,
            QStringLiteral("Класирането е експортирано във файл: %1").arg(path_to_qstring(*file)));
    } catch (const std::exception& error) {
        const QString message =
            QStringLiteral("Грешка при експорт в TXT: %1").arg(error_text(error));
        report_failure(app.prompts, app.root, message);
    }
}

// Same checks and naming as the TXT export, with the PDF folder and suffix.
void ClassificationTab::export_classification_pdf() {
    if (results_model->rowCount() == 0) {
        app.prompts.warning(app.root, kWarningTitle, QStringLiteral("Няма данни за експорт!"));
        return;
    }
    const QString name = QStringLiteral("classification_route%1_%2.pdf")
                             .arg(app.route_option)
                             .arg(FileUtils::get_timestamp(app.clock()));
    const auto file = ask_export_file(app.config.PDF_EXPORTS_DIR, name, true);
    if (!file) {
        return;
    }
    try {
        const ClassificationView view = shown_view();
        // shown_view is taken once, so the rows, team figures, title, route name and info text all
        // come from the same shown run.
        PDFUtils::export_classification_pdf(
            *file, ClassificationReports::tree_data(view.lines),
            ClassificationReports::team_stats(view.team_lines), ClassificationReports::title(view),
            view.clean_route_name(),
            ClassificationReports::info_text(view, FileUtils::get_formatted_datetime(app.clock())),
            additional_info());
        app.prompts.information(
            app.root, kSuccessTitle,
            QStringLiteral("Класирането е експортирано във файл: %1").arg(path_to_qstring(*file)));
    } catch (const std::exception& error) {
        const QString message = QStringLiteral("Грешка при експорт: %1").arg(error_text(error));
        report_failure(app.prompts, app.root, message);
    }
}

void ClassificationTab::export_team_stats_txt() {
    // The team exports take rows straight from team_model, not through shown_view, so they carry
    // no request or route of their own.
    if (team_model->rowCount() == 0) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Няма отборна статистика за експорт!"));
        return;
    }
    const QString name =
        QStringLiteral("team_stats_%1.txt").arg(FileUtils::get_timestamp(app.clock()));
    const auto file = ask_export_file(app.config.TXT_EXPORTS_DIR, name, false);
    if (!file) {
        return;
    }
    try {
        write_report_text(*file, ClassificationReports::team_stats_txt(team_model->rows()), true);
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Отборната статистика е експортирана във файл: %1")
                                    .arg(path_to_qstring(*file)));
    } catch (const std::exception& error) {
        app.prompts.error(app.root, kErrorTitle,
                          QStringLiteral("Грешка при експорт: %1").arg(error_text(error)));
    }
}

// Writes the team table's figures as a PDF into a file the operator picks.
void ClassificationTab::export_team_stats_pdf() {
    if (team_model->rowCount() == 0) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Няма отборна статистика за експорт!"));
        return;
    }
    const QString name =
        QStringLiteral("team_stats_%1.pdf").arg(FileUtils::get_timestamp(app.clock()));
    const auto file = ask_export_file(app.config.PDF_EXPORTS_DIR, name, true);
    if (!file) {
        return;
    }
    try {
        PDFUtils::export_team_stats_pdf(*file,
                                        ClassificationReports::team_stats(team_model->rows()));
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Отборната статистика е експортирана във файл: %1")
                                    .arg(path_to_qstring(*file)));
    } catch (const std::exception& error) {
        const QString message = QStringLiteral("Грешка при експорт: %1").arg(error_text(error));
        report_failure(app.prompts, app.root, message);
    }
}

// ---- the time-detail window -------------------------------------------------------------------

void ClassificationTab::show_detailed_times_devices() {
    // classification_results is set in run_classification's completed case, so before that this
    // window has nothing to show.
    if (classification_results.empty()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Първо изпълнете класирането!"));
        return;
    }
    const std::vector<int> selected = class_tree->selected_rows();
    if (selected.empty()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Моля, изберете участник от класирането!"));
        return;
    }
    // Only the first selected row is used.
    const ResultLine& line = results_model->row(selected.front());
    // A line with fewer than three cells is rejected before its kind is checked.
    if (line.cells.size() < 3) {
        app.prompts.warning(app.root, kWarningTitle, QStringLiteral("Невалиден избор!"));
        return;
    }
    // The line's own identity, never its name: two participants may share one.
    if (line.kind != ResultLineKind::Participant || !line.result_index ||
        *line.result_index >= classification_results.size()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Данните за участника не са намерени!"));
        return;
    }
    // A copy, so the window's data stays the same even if a later run replaces
    // classification_results.
    const ClassificationResult participant = classification_results[*line.result_index];
    TimeDetailWindow* window = nullptr;
    try {
        // The window is shown before the reads, so a failing read can still be reported in it
        // through filling_failed.
        window = new TimeDetailWindow(app.root, *this, participant);
        window->show();
        const QString route =
            get_route_and_devices_for_participant(participant.age_group, participant.gender).name;
        // A failed read is never shown as a card without check-ins.
        const DbRows checkins =
            app.db.read_checkins_by_card(participant.card_uid, app.route_option).value_or_throw();
        if (!checkins.empty()) {
            // Called only to fill app.card_sync_cache for this card; the returned entry is not
            // used here, and a failed read throws into the catch.
            load_card_sync_history(participant.card_uid);
        }
        // The window gets the route name read above and the details built from the raw check-ins
        // and the clock.
        window->show_details(route, TimeDetails::build(checkins, app.clock()));
    } catch (const std::exception& error) {
        if (window != nullptr) {
            window->filling_failed(error_text(error));
        }
        const QString message = QStringLiteral("Грешка при показване на подробна информация: %1")
                                    .arg(error_text(error));
        report_failure(app.prompts, app.root, message);
    }
}

// false keeps each '\n' as written, with no line-end translation on any platform.
void ClassificationTab::export_detailed_times_txt(const ClassificationResult& participant_data,
                                                  const std::vector<DetailRow>& checkins,
                                                  const QString& start_real_time,
                                                  const QString& final_real_time) {
    const QString name = TimeDetails::default_file_name(
        participant_data.name, FileUtils::get_timestamp(app.clock()), QStringLiteral(".txt"));
    const auto file = ask_export_file(app.config.TXT_EXPORTS_DIR, name, false);
    if (!file) {
        return;
    }
    try {
        // The route as it is stored now.
        const QString route = get_route_and_devices_for_participant(participant_data.age_group,
                                                                    participant_data.gender)
                                  .name;
        write_report_text(*file,
                          TimeDetails::txt(participant_data, checkins, start_real_time,
                                           final_real_time, route,
                                           FileUtils::get_formatted_datetime(app.clock())),
                          false);
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Подробната информация е експортирана във файл: %1")
                                    .arg(path_to_qstring(*file)));
    } catch (const std::exception& error) {
        const QString message =
            QStringLiteral("Грешка при експорт в TXT: %1").arg(error_text(error));
        report_failure(app.prompts, app.root, message);
    }
}

// The start and finish time arguments are unnamed and not used here.
void ClassificationTab::export_detailed_times_pdf(const ClassificationResult& participant_data,
                                                  const std::vector<DetailRow>& checkins,
                                                  const QString&, const QString&) {
    const QString name = TimeDetails::default_file_name(
        participant_data.name, FileUtils::get_timestamp(app.clock()), QStringLiteral(".pdf"));
    const auto file = ask_export_file(app.config.PDF_EXPORTS_DIR, name, true);
    if (!file) {
        return;
    }
    try {
        // The writer works out its own start and finish times.
        PDFUtils::export_detailed_times_pdf(*file, TimeDetails::pdf_participant(participant_data),
                                            TimeDetails::pdf_checkins(checkins));
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Подробната информация е експортирана във файл: %1")
                                    .arg(path_to_qstring(*file)));
    } catch (const std::exception& error) {
        const QString message =
            QStringLiteral("Грешка при експорт в PDF: %1").arg(error_text(error));
        report_failure(app.prompts, app.root, message);
    }
}

// Writes the print text to a temporary file and hands that file to print_file. A failure at any
// step ends in a single error prompt.
void ClassificationTab::print_detailed_times(const ClassificationResult& participant_data,
                                             const std::vector<DetailRow>& checkins) {
    try {
        const QString route = get_route_and_devices_for_participant(participant_data.age_group,
                                                                    participant_data.gender)
                                  .name;
        const QByteArray bytes =
            TimeDetails::print_text(participant_data, checkins, route,
                                    FileUtils::get_formatted_datetime(app.clock()))
                .toUtf8();
        // The file stays after the hand-over: the print action reads it later.
        QTemporaryFile file(QDir::temp().filePath(QStringLiteral("XXXXXX.txt")));
        file.setAutoRemove(false);
        // errno is cleared first, so file_error_text sees only an error from this open or write. A
        // short write counts as a failure too.
        errno = 0;
        if (!file.open() || file.write(bytes) != bytes.size()) {
            throw std::runtime_error(file_error_text(errno, file.errorString()).toStdString());
        }
        // Closing flushes the bytes before print_file receives the file by name.
        file.close();
        print_file(qstring_to_path(file.fileName()));
        // Success here means only that print_file returned without throwing.
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Информацията е изпратена за разпечатване!"));
    } catch (const std::exception& error) {
        app.prompts.error(app.root, kErrorTitle,
                          QStringLiteral("Грешка при разпечатване: %1").arg(error_text(error)));
    }
}

} // namespace tarvik
