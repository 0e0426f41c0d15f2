#include "app/main_interface.h"

#include "app/main_window.h"
#include "app/table_size_controller.h"
#include "base/console.h"
#include "base/error_text.h"
#include "config.h"
#include "gui/common/classification_page.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/registration_page.h"
#include "gui/common/serial_page.h"
#include "gui/common/settings_page.h"
#include "gui/common/start_page.h"
#include "gui/common/window_fit.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <exception>

namespace tarvik {

DatabaseManager& ShellParts::store(DatabaseManager* given, const Config& config) {
    if (given != nullptr) {
        return *given;
    }
    owned_db = std::make_unique<DatabaseManager>(config);
    return *owned_db;
}

DeferredCalls& ShellParts::deferred_calls(DeferredCalls* given) {
    return given != nullptr ? *given : timer_calls;
}

RFIDMainInterface::RFIDMainInterface(MainWindow* root_window, const Config& config_,
                                     Prompts& prompts_, ScreenFactory screens, DatabaseManager* db_,
                                     const Clock& clock, DeferredCalls* given_calls)
    : AppInterface(root_window, config_, prompts_, store(db_, config_), deferred_calls(given_calls),
                   clock),
      processing_delay(Config::PROCESSING_DELAY), window_(root_window),
      screens_(std::move(screens)),
      recorder_(
          db, route_option,
          [this](const QString& card_uid, const CardInfo&) {
              drop_sync_cache_entry(card_uid);
              if (stored_hook_) {
                  stored_hook_(card_uid);
              }
          },
          [this](const QString& message) { serial_tab->log_status(message); }, clock,
          PendingCheckins(PendingCheckins::in_folder(config_.DATA_DIR)),
          [this] { post_waiting_checkins(); },
          [this](const CheckinRecorder::Alert& alert) { post_waiting_alert(alert); }),
      intake_(clock, [this](const CardInfo& record) { recorder_.record(record); }),
      router_(
          card_usage_mode, message_queue, routed_screens(),
          [this](int delay_ms, std::function<void()> call) {
              deferred.call_later(this, delay_ms, std::move(call));
          },
          [this](std::function<void()> call) {
              QMetaObject::invokeMethod(this, guarded(std::move(call)), Qt::QueuedConnection);
          }),
      reading_loop_(
          rfid_reader, auto_reading_enabled,
          [this](const QByteArray& bytes, const InputSegment& segment) {
              if (hand_over_hook_) {
                  hand_over_hook_(bytes);
              }
              process_reading_round(bytes, segment);
          },
          [this] { serial_tab->show_connection_state(); },
          [this](const QString& line) {
              if (debug_mode()) {
                  Console::print(line);
              }
          }) {
    root->setWindowTitle(QStringLiteral("🎯 Tarvik за Управление"));
    create_interface();
    // Once the interface is built, so that the window is placed at the size it settles at.
    center_window();
    process_message_queue();
    // What an earlier run could not store heads the recorder's queue, so every new line waits
    // behind it; the reading thread's first round reads the file, and its passes write it while
    // the window is up.
    reading_loop_.set_after_round([this] { recorder_.retry_if_due(); });
    start_auto_reading();
    window_->set_close_handler([this] { on_closing(); });
    window_->set_close_check([this] { return may_close(); });
}

RFIDMainInterface::~RFIDMainInterface() {
    stop_auto_reading();
    window_->set_close_check({});
    // The screens hold this object; they go first, and the reader must not call back into the
    // COM port screen once it is gone.
    rfid_reader.set_error_callback({});
    delete notebook;
    notebook = nullptr;
}

void RFIDMainInterface::center_window() {
    if (root->layout() != nullptr) {
        root->layout()->activate();
    }
    centre_window_on_screen(root, QSize(1000, 600));
}

void RFIDMainInterface::create_interface() {
    auto* central = new QWidget(root);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 5);
    notebook = new QTabWidget(central);
    notebook->setObjectName(QStringLiteral("notebook"));
    layout->addWidget(notebook);
    root->setCentralWidget(central);

    serial_tab = screens_.serial(notebook, *this);
    registration_tab = screens_.registration(notebook, *this);
    start_tab = screens_.start(notebook, *this);
    classification_tab = screens_.classification(notebook, *this);
    settings_tab = screens_.settings(notebook, *this);

    notebook->addTab(serial_tab, QStringLiteral("🔌 COM Порт"));
    notebook->addTab(registration_tab, QStringLiteral("👥 Регистрация"));
    notebook->addTab(start_tab, QStringLiteral("🚀 Старт"));
    notebook->addTab(classification_tab, QStringLiteral("🏆 Класиране"));
    notebook->addTab(settings_tab, QStringLiteral("⚙️ Настройки"));

    add_table_size_controls_to_settings();
    layout->activate();
}

void RFIDMainInterface::refresh_all_data() {
    try {
        registration_tab->refresh_users();
        start_tab->refresh_start_groups();
        settings_tab->refresh_control_times();
        settings_tab->refresh_settlements();
        settings_tab->refresh_route_view();
        card_sync_cache.clear();
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при обновяване: %1").arg(error_text(error)));
    }
}

void RFIDMainInterface::on_closing() {
    try {
        auto_reading_enabled = false;
        stop_auto_reading();
        rfid_reader.disconnect();
        db.close();
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при затваряне: %1").arg(error_text(error)));
    }
}

bool RFIDMainInterface::may_close() {
    const int waiting = recorder_.waiting();
    if (waiting == 0) {
        return true;
    }
    const int lost = recorder_.waiting_outside_file();
    QString text;
    if (lost == 0) {
        text = QStringLiteral("%1 чеквания още не са записани в базата данни и ще бъдат записани "
                              "при следващото стартиране. Затваряне?")
                   .arg(waiting);
    } else {
        text = QStringLiteral("%1 чеквания още не са записани в базата данни. %2 от тях не "
                              "можаха да бъдат записани и във файла %3 и ще бъдат загубени при "
                              "затваряне. Затваряне?")
                   .arg(waiting)
                   .arg(lost)
                   .arg(path_to_qstring(recorder_.pending_file()->path()));
    }
    return prompts.ask_yes_no(root, kConfirmTitle, text);
}

// --- the intake -------------------------------------------------------------------------------

void RFIDMainInterface::process_reading_round(const QByteArray& bytes,
                                              const InputSegment& segment) {
    const int refusals_before = recorder_.refusals();
    const QStringList lines_with_cards = process_bytes(bytes, segment);
    // The round's one pass (after it) goes on at once while the store takes check-ins; a
    // refusal in this round waits for the retry interval.
    if (recorder_.waiting() > 0 && !lines_with_cards.isEmpty() &&
        recorder_.refusals() == refusals_before) {
        recorder_.ask_for_pass();
    }
}

void RFIDMainInterface::post_waiting_checkins() {
    // Queued also from the UI thread: the count is read when the call runs, so calls posted
    // from two threads never leave an older count on the screen.
    QMetaObject::invokeMethod(
        this, [this] { serial_tab->show_waiting_checkins(recorder_.waiting()); },
        Qt::QueuedConnection);
}

void RFIDMainInterface::post_waiting_alert(const CheckinRecorder::Alert& alert) {
    const QString text = waiting_alert_text(alert);
    QMetaObject::invokeMethod(this,
                              guarded([this, text] { prompts.error(root, kErrorTitle, text); }),
                              Qt::QueuedConnection);
}

QString RFIDMainInterface::waiting_alert_text(const CheckinRecorder::Alert& alert) const {
    const QString file = path_to_qstring(recorder_.pending_file()->path());
    switch (alert.kind) {
    case CheckinRecorder::Alert::Kind::store_refuses:
        break;
    case CheckinRecorder::Alert::Kind::not_kept_on_disk:
        return QStringLiteral("Чакащите чеквания не се пазят на диска: файлът %1 не може да бъде "
                              "записан: %2.\n\nТе са само в паметта на програмата и ще бъдат "
                              "загубени, ако тя бъде затворена.")
            .arg(file, alert.reason);
    case CheckinRecorder::Alert::Kind::file_not_emptied:
        return QStringLiteral("Файлът с чакащи чеквания %1 не може да бъде изпразнен: %2.\n\n"
                              "Чекванията в него вече са записани в базата данни. Докато файлът "
                              "не бъде изпразнен, новите чеквания на същите карти и устройства "
                              "чакат и не се записват. Отстранете причината.")
            .arg(file, alert.reason);
    }
    return QStringLiteral("Чекванията не се записват в базата данни: %1.\n\nТе чакат и ще бъдат "
                          "записани, щом причината бъде отстранена.")
        .arg(alert.reason);
}

bool RFIDMainInterface::on_ui_thread() const {
    return QThread::currentThread() == thread();
}

QStringList RFIDMainInterface::process_serial_data(const QByteArray& raw_data) {
    // The bytes of a one-shot read take their place among the reads; bytes of no read go on
    // with the reader's current segment.
    return process_bytes(raw_data,
                         rfid_reader.take_one_shot_segment().value_or(rfid_reader.input_segment()));
}

QStringList RFIDMainInterface::process_bytes(const QByteArray& raw_data,
                                             const InputSegment& segment) {
    const SerialIntake::Result result = intake_.process_serial_data(raw_data, segment);
    router_.route(result.accepted_detections);
    return result.parsed_cards;
}

void RFIDMainInterface::process_single_line(const QString& line) {
    router_.route(intake_.process_single_line(line).accepted_detections);
}

CardRouter::Screens RFIDMainInterface::routed_screens() {
    CardRouter::Screens routed;
    routed.show_card = [this](const QString& card_uid, const QString& message) {
        serial_tab->display_card_in_ui(card_uid, message);
    };
    routed.selected_page = [this] {
        switch (notebook->currentIndex()) {
        case RegistrationPageIndex:
            return CardRouter::Page::registration;
        case ClassificationPageIndex:
            return CardRouter::Page::classification;
        default:
            return CardRouter::Page::other;
        }
    };
    routed.fill_registration = [this](const QString& card_uid) {
        registration_tab->auto_fill_card_uid(card_uid);
    };
    routed.look_up_for_classification = [this](const QString& card_uid) {
        classification_tab->process_card_for_classification(card_uid);
    };
    routed.show_mode = [this](const QString& mode) { serial_tab->show_card_usage_mode(mode); };
    return routed;
}

void RFIDMainInterface::drop_sync_cache_entry(const QString& card_uid) {
    // The cache belongs to the UI thread; a drop posted after the commit is always in time: a
    // read that raced with the write either saw the new row or has its entry dropped now.
    if (on_ui_thread()) {
        card_sync_cache.erase(card_uid);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, card_uid] { card_sync_cache.erase(card_uid); }, Qt::QueuedConnection);
}

// --- the table-size row -----------------------------------------------------------------------

void RFIDMainInterface::add_table_size_controls_to_settings() {
    auto* strip = new QWidget(settings_tab);
    strip->setObjectName(QStringLiteral("table_size_strip"));
    settings_tab->page_layout()->addWidget(strip);
    create_compact_size_controls(strip);
}

void RFIDMainInterface::create_compact_size_controls(QWidget* strip) {
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(5, 2, 5, 2);
    column->setSpacing(0);
    auto* row = new QHBoxLayout();
    column->addLayout(row);

    QFont bold(QStringLiteral("Arial"), 8);
    bold.setBold(true);
    auto* title = new QLabel(QStringLiteral("📏 Размер:"), strip);
    title->setFont(bold);
    row->addWidget(title);

    const int char_width = strip->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    auto make_button = [&](const QString& text, const char* name) {
        auto* button = new QPushButton(text, strip);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("look", "resize");
        button->setFixedWidth(char_width * 2 + 16);
        return button;
    };
    btn_table_down = make_button(QStringLiteral("−"), "btn_table_down");
    row->addWidget(btn_table_down);
    current_size_label = new QLabel(strip);
    current_size_label->setObjectName(QStringLiteral("current_size_label"));
    current_size_label->setFont(bold);
    current_size_label->setAlignment(Qt::AlignCenter);
    current_size_label->setMinimumWidth(char_width * 2);
    row->addWidget(current_size_label);
    btn_table_up = make_button(QStringLiteral("+"), "btn_table_up");
    row->addWidget(btn_table_up);
    btn_table_save = make_button(QStringLiteral("💾"), "btn_table_save");
    row->addWidget(btn_table_save);
    row->addStretch(1);

    auto* hint = new QLabel(QStringLiteral("(брой редове)"), strip);
    hint->setFont(QFont(QStringLiteral("Arial"), 7));
    hint->setStyleSheet(QStringLiteral("color: grey;"));
    hint->setAlignment(Qt::AlignLeft);
    column->addWidget(hint);

    connect(btn_table_down, &QPushButton::clicked, this,
            guarded([this] { decrease_table_size(); }));
    connect(btn_table_up, &QPushButton::clicked, this, guarded([this] { increase_table_size(); }));
    connect(btn_table_save, &QPushButton::clicked, this,
            guarded([this] { save_current_table_size(); }));
}

void RFIDMainInterface::attach_table_controller(TableSizeController* controller) {
    table_controller = controller;
    get_table_controller = [controller] { return controller; };
    if (controller != nullptr && current_size_label != nullptr) {
        current_size_label->setText(QString::number(controller->default_table_height));
    }
}

void RFIDMainInterface::step_table_size(int delta) {
    if (table_controller == nullptr || !table_controller->step_within_limits(delta)) {
        return;
    }
    update_all_table_sizes();
    current_size_label->setText(QString::number(table_controller->default_table_height));
}

void RFIDMainInterface::decrease_table_size() {
    step_table_size(-2);
}

void RFIDMainInterface::increase_table_size() {
    step_table_size(2);
}

void RFIDMainInterface::update_all_table_sizes() {
    if (table_controller != nullptr) {
        resize_offered_tables(table_controller->default_table_height);
    }
}

void RFIDMainInterface::save_current_table_size() {
    if (table_controller == nullptr) {
        return;
    }
    const int rows = table_controller->default_table_height;
    const std::optional<QString> error = table_controller->save_config(rows, root->size());
    if (error) {
        prompts.error(root, kErrorTitle,
                      QStringLiteral("Грешка при запазване на конфигурация: %1").arg(*error));
        return;
    }
    prompts.information(root, kInformationTitle,
                        QStringLiteral("✅ Размерът на таблицата (%1 реда) е запазен!").arg(rows));
}

} // namespace tarvik
