/*
 * Builds a top-level window for one participant: an information frame, a check-in table, a bold
 * summary, and export and close buttons. The constructor only lays out empty widgets; show_details
 * later fills them from a TimeDetailData, or filling_failed notes an error instead. The export
 * buttons hand the window's own copies of the participant and rows back to the tab, but only while
 * the tab still exists and no filling error was noted.
 */
#include "gui/classification/time_detail_window.h"

#include "gui/classification/classification_tab.h"
#include "gui/classification/detail_table_model.h"
#include "gui/common/eliding_label.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/table_view.h"
#include "gui/common/window_fit.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

TimeDetailWindow::TimeDetailWindow(QWidget* parent, ClassificationTab& tab,
                                   ClassificationResult participant)
    : QWidget(parent, Qt::Window), tab_(&tab), participant_(std::move(participant)) {
    setObjectName(QStringLiteral("time_detail_window"));
    // With this attribute the window frees itself when closed, so a holder must not use a pointer
    // to it after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Подробно по време и устройства: %1").arg(participant_.name));
    fit_window_to_screen(this, {1300, 750});

    auto* layout = new QVBoxLayout(this);
    auto* info_frame = new QGroupBox(QStringLiteral("📋 Информация за участника"), this);
    auto* info_layout = new QVBoxLayout(info_frame);
    participant_label = new ElidingLabel(info_frame);
    participant_label->setObjectName(QStringLiteral("participant_label"));
    participant_label->setTextFormat(Qt::PlainText);
    participant_label->setAccessibleName(QStringLiteral("Информация за участника"));
    participant_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info_layout->addWidget(participant_label);
    layout->addWidget(info_frame);

    auto* table_frame =
        new QGroupBox(QStringLiteral("⏱️ Чеквания по устройства"), this);
    auto* table_layout = new QVBoxLayout(table_frame);
    // The model is parented to the window rather than to the table, so it lives exactly as long as
    // the window.
    checkins_model = new DetailTableModel(this);
    checkins_table = new TableView(table_frame, QStringLiteral("Чеквания по устройства"));
    checkins_table->setObjectName(QStringLiteral("checkins_table"));
    checkins_table->set_table_model(checkins_model);
    checkins_table->set_visible_rows(12);
    table_layout->addWidget(checkins_table);
    // Stretch factor 1 gives the table all spare height, leaving the information and summary
    // frames at their natural size.
    layout->addWidget(table_frame, 1);

    auto* summary_frame = new QGroupBox(QStringLiteral("📊 ОБОБЩЕНИЕ"), this);
    auto* summary_layout = new QVBoxLayout(summary_frame);
    summary_label = new QLabel(summary_frame);
    summary_label->setObjectName(QStringLiteral("summary_label"));
    summary_label->setTextFormat(Qt::PlainText);
    summary_label->setAccessibleName(QStringLiteral("Обобщение"));
    QFont bold(QStringLiteral("Arial"), 10);
    bold.setBold(true);
    summary_label->setFont(bold);
    summary_layout->addWidget(summary_label);
    layout->addWidget(summary_frame);

    auto* buttons = new QHBoxLayout();
    // action is taken as auto so each lambda keeps its own closure type when passed to guarded.
    const auto add_button = [&](const QString& text, const char* name, auto action) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(text);
        connect(button, &QPushButton::clicked, this, guarded(action));
        buttons->addWidget(button);
    };
    add_button(QStringLiteral("📄 Експорт TXT"), "detail_txt_button", [this] {
        // The tab check must come first: refused_export reaches the tab's prompts and root, which
        // would be gone with it.
        if (tab_ && !refused_export(QStringLiteral("Грешка при експорт в TXT: %1"))) {
            tab_->export_detailed_times_txt(participant_, data_.rows, data_.start_real_time,
                                            data_.final_real_time);
        }
    });
    add_button(QStringLiteral("📑 Експорт PDF"), "detail_pdf_button", [this] {
        if (tab_ && !refused_export(QStringLiteral("Грешка при експорт в PDF: %1"))) {
            tab_->export_detailed_times_pdf(participant_, data_.rows, data_.start_real_time,
                                            data_.final_real_time);
        }
    });
    // The stretch pushes the close button to the far end, apart from the two exports.
    buttons->addStretch(1);
    add_button(QStringLiteral("❌ Затвори"), "detail_close_button", [this] { close(); });
    layout->addLayout(buttons);
}

void TimeDetailWindow::filling_failed(const QString& error) {
    filling_error_ = error;
}

bool TimeDetailWindow::refused_export(const QString& message) {
    // Without a noted filling error the export goes ahead.
    if (!filling_error_) {
        return false;
    }
    // The template's %1 takes the filling error, shown over the app's root window under the common
    // error title.
    tab_->app.prompts.error(tab_->app.root, kErrorTitle, message.arg(*filling_error_));
    return true;
}

void TimeDetailWindow::show_details(const QString& route_name, TimeDetailData data) {
    // The whole data is kept because the export buttons later pass its rows and its real start and
    // final times back to the tab.
    data_ = std::move(data);
    // A screen reader reads the whole texts, which the labels may show cut.
    participant_label->setText(TimeDetails::participant_info(participant_, data_.start_real_time,
                                                             data_.final_real_time, route_name));
    participant_label->setAccessibleDescription(participant_label->text());
    std::vector<DetailLine> lines;
    // With no rows, one placeholder line, only its first cell set and index 0, stands in for the
    // table's content.
    if (data_.rows.empty()) {
        lines.push_back(DetailLine{{QStringLiteral("Няма чеквания")}, 0});
    }
    // Each row's position becomes its line's identity, so identities run 0, 1, 2 in row order; the
    // placeholder's 0 never clashes, since it only appears when there are no rows.
    for (std::size_t i = 0; i < data_.rows.size(); ++i) {
        const DetailRow& row = data_.rows[i];
        lines.push_back(DetailLine{{row.device_desc, TimeDetails::window_type(row), row.rel_time,
                                    row.real_time, row.time_diff, row.real_source},
                                   static_cast<int>(i)});
    }
    checkins_model->set_rows(std::move(lines));
    // The summary gets the real row count, so the placeholder is not counted: no check-ins gives
    // 0, not 1.
    summary_label->setText(TimeDetails::summary(participant_, static_cast<int>(data_.rows.size()),
                                                data_.start_real_time, data_.final_real_time));
    summary_label->setAccessibleDescription(summary_label->text());
}

} // namespace tarvik
