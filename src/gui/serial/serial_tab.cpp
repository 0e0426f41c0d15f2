/*
 * Runs the COM-port screen: choosing a port and connecting, disconnecting, testing or restarting
 * the app's RFID reader, reading a card on demand, switching the card usage mode, and passing the
 * current card to the registration or classification screen. It also writes an arriving card's
 * stored details, read from the database, into the card panel. The constructor builds the widgets
 * through create_interface and its group builders, then fills the port list. The reader, database,
 * prompts, notebook and mode string all belong to the shared app object. log_status and
 * show_connection_state repost themselves to the widget's thread, so the reader's error callback
 * can call them.
 */
#include "gui/serial/serial_tab.h"

#include "base/console.h"
#include "base/error_text.h"
#include "gui/common/app_interface.h"
#include "gui/common/classification_page.h"
#include "gui/common/deferred_calls.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/registration_page.h"
#include "gui/common/scrolling_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

namespace tarvik {

namespace {

// This text is used both as the list's only item and as the log line when no port is found.
const QString kNoPorts = QStringLiteral("Няма намерени COM портове");
const QString kNotConnectedText = QStringLiteral("Не сте свързани с COM порт");
const QString kRegistrationMode = QStringLiteral("registration");
const QString kClassificationMode = QStringLiteral("classification");
const QString kCheckinMode = QStringLiteral("checkin");

// Sets the text and the style-sheet colour together, so a label never keeps an old colour with new
// text.
void set_coloured(QLabel* label, const QString& text, const char* colour) {
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
}

QPlainTextEdit* make_text_area(QWidget* parent, const char* name, int lines) {
    auto* area = new QPlainTextEdit(parent);
    area->setObjectName(QString::fromLatin1(name));
    area->setReadOnly(true);
    area->setWordWrapMode(QTextOption::WordWrap);
    // The minimum height fits the requested number of lines plus 10 pixels; for example, 15 lines
    // at a 16-pixel line spacing give 250.
    area->setMinimumHeight(area->fontMetrics().lineSpacing() * lines + 10);
    return area;
}

} // namespace

// The port list can only be filled after create_interface has created port_listbox, which
// refresh_ports writes to.
SerialTab::SerialTab(QWidget* parent, AppInterface& app_) : SerialPage(parent), app(app_) {
    setObjectName(QStringLiteral("serial_tab"));
    create_interface();
    refresh_ports();
}

void SerialTab::create_interface() {
    auto* layout = new QHBoxLayout(scrolling_content(this));
    layout->addWidget(create_port_group());
    auto* right = new QVBoxLayout();
    right->addWidget(create_card_group(), 1);
    right->addWidget(create_log_group());
    layout->addLayout(right, 1);
}

QPushButton* SerialTab::add_button(const QString& text, const char* name,
                                   void (SerialTab::*action)()) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    // The member-function pointer is bound to this, so one helper serves every button; each click
    // runs the action wrapped by guarded.
    connect(button, &QPushButton::clicked, this, guarded([this, action] { (this->*action)(); }));
    return button;
}

QWidget* SerialTab::create_port_group() {
    auto* group = new QGroupBox(QStringLiteral("🛠️ Контрол на COM Порт"), this);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(new QLabel(QStringLiteral("Налични COM портове:"), group));

    port_listbox = new QListWidget(group);
    port_listbox->setObjectName(QStringLiteral("port_listbox"));
    const QFontMetrics metrics = port_listbox->fontMetrics();
    // The width is fixed at 30 widths of the digit zero plus 8 pixels, and the height is at least
    // 10 lines plus 8 pixels.
    port_listbox->setFixedWidth(metrics.horizontalAdvance(QLatin1Char('0')) * 30 + 8);
    port_listbox->setMinimumHeight(metrics.lineSpacing() * 10 + 8);
    layout->addWidget(port_listbox, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(add_button(QStringLiteral("🔄 Обнови портове"), "refresh_ports_button",
                                  &SerialTab::refresh_ports));
    buttons->addWidget(
        add_button(QStringLiteral("🔗 Свържи"), "connect_button", &SerialTab::connect_serial));
    buttons->addWidget(add_button(QStringLiteral("🔓 Изключи"), "disconnect_button",
                                  &SerialTab::disconnect_serial));
    buttons->addWidget(
        add_button(QStringLiteral("🧪 Тест"), "test_button", &SerialTab::test_communication));
    layout->addLayout(buttons);

    connection_status = new QLabel(group);
    connection_status->setObjectName(QStringLiteral("connection_status"));
    connection_status->setTextFormat(Qt::PlainText);
    set_coloured(connection_status, QStringLiteral("❌ Несвързан"), "red");
    layout->addWidget(connection_status);

    auto* modes = new QHBoxLayout();
    // Both mode buttons share one minimum width of 20 zero-widths.
    const int mode_width = metrics.horizontalAdvance(QLatin1Char('0')) * 20;
    // Each tuple holds a text, an object name and an action. Only the registration and check-in
    // modes get buttons here; classification mode is set by use_for_classification.
    for (auto [text, name, action] :
         {std::tuple{QStringLiteral("📝 Режим: Регистрация"), "registration_mode_button",
                     &SerialTab::set_registration_mode},
          std::tuple{QStringLiteral("🏁 Режим: Чекване"), "checkin_mode_button",
                     &SerialTab::set_checkin_mode}}) {
        QPushButton* button = add_button(text, name, action);
        button->setMinimumWidth(mode_width);
        modes->addWidget(button);
    }
    layout->addLayout(modes);
    return group;
}

QWidget* SerialTab::create_card_group() {
    auto* group = new QGroupBox(QStringLiteral("💳 Информация за RFID Карта"), this);
    auto* layout = new QVBoxLayout(group);
    card_info_text = make_text_area(group, "card_info_text", 15);
    layout->addWidget(card_info_text, 1);

    // Two rows of two: the four texts side by side are wider than the card group at the
    // window's 1000 pixels, and a button must show its whole text.
    auto* buttons = new QGridLayout();
    buttons->addWidget(add_button(QStringLiteral("📖 Ръчно прочитане"), "manual_read_button",
                                  &SerialTab::manual_read_card),
                       0, 0);
    buttons->addWidget(add_button(QStringLiteral("🔄 Рестартирай четене"), "restart_button",
                                  &SerialTab::restart_reading),
                       0, 1);
    buttons->addWidget(add_button(QStringLiteral("🎯 Използвай за регистрация"),
                                  "use_for_registration_button", &SerialTab::use_for_registration),
                       1, 0);
    buttons->addWidget(add_button(QStringLiteral("🏆 Използвай за класиране"),
                                  "use_for_classification_button",
                                  &SerialTab::use_for_classification),
                       1, 1);
    layout->addLayout(buttons);

    auto_read_status = new QLabel(group);
    auto_read_status->setObjectName(QStringLiteral("auto_read_status"));
    auto_read_status->setTextFormat(Qt::PlainText);
    set_coloured(auto_read_status, QStringLiteral("Автоматично четене: ✅ Включено"), "green");
    layout->addWidget(auto_read_status);

    card_usage_status = new QLabel(group);
    card_usage_status->setObjectName(QStringLiteral("card_usage_status"));
    card_usage_status->setTextFormat(Qt::PlainText);
    // The mode label starts from the app's current mode rather than a fixed default.
    show_card_usage_mode(app.card_usage_mode);
    layout->addWidget(card_usage_status);

    waiting_checkins_label = new QLabel(group);
    waiting_checkins_label->setObjectName(QStringLiteral("waiting_checkins_label"));
    waiting_checkins_label->setTextFormat(Qt::PlainText);
    waiting_checkins_label->setStyleSheet(QStringLiteral("color: darkorange;"));
    // The label stays hidden until show_waiting_checkins receives a positive count.
    waiting_checkins_label->hide();
    layout->addWidget(waiting_checkins_label);
    return group;
}

QWidget* SerialTab::create_log_group() {
    auto* group = new QGroupBox(QStringLiteral("📋 Лог на събитията"), this);
    auto* layout = new QVBoxLayout(group);
    status_text = make_text_area(group, "status_text", 8);
    layout->addWidget(status_text);
    return group;
}

// Every time stamp on this screen comes from the app's clock, converted to local time.
QString SerialTab::now_text(const char* format) const {
    return app.clock().now().toLocalTime().toString(QString::fromLatin1(format));
}

void SerialTab::log_status(const QString& message) {
    // When called from any other thread, the call is queued to the widget's thread with the
    // message copied into the lambda, so status_text is written only on that thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, message] { log_status(message); }, Qt::QueuedConnection);
        return;
    }
    // Moving the cursor to the end first keeps the insert at the bottom even after the operator
    // clicks elsewhere in the text; the scroll then keeps the newest line in view.
    status_text->moveCursor(QTextCursor::End);
    status_text->insertPlainText(QStringLiteral("[%1] %2\n").arg(now_text("HH:mm:ss"), message));
    status_text->verticalScrollBar()->setValue(status_text->verticalScrollBar()->maximum());
}

void SerialTab::refresh_ports() {
    port_listbox->clear();
    QStringList ports = RFIDReader::get_available_ports();
    // With no ports, the placeholder text becomes the list's single item, so the list is never
    // shown empty.
    if (ports.isEmpty()) {
        port_listbox->addItem(kNoPorts);
        log_status(kNoPorts);
        return;
    }
    // Ports are sorted as plain strings, so COM10 comes before COM2.
    std::sort(ports.begin(), ports.end());
    port_listbox->addItems(ports);
    log_status(QStringLiteral("Намерени %1 COM порта").arg(ports.size()));
}

void SerialTab::show_connection_state() {
    // This uses the same thread hop as log_status, so it may be called from outside the widget's
    // thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { show_connection_state(); }, Qt::QueuedConnection);
        return;
    }
    // After a failed connect or restart the old port may be closed already: the labels say
    // what the reader really is.
    if (app.rfid_reader.is_connected()) {
        set_coloured(connection_status, QStringLiteral("✅ Свързан: %1").arg(app.rfid_reader.port()),
                     "green");
        set_coloured(auto_read_status, QStringLiteral("Автоматично четене: ✅ Включено"), "green");
    } else {
        show_disconnected();
    }
}

// Both labels turn red together. This is used after a disconnect and whenever the reader reports
// that it is not connected.
void SerialTab::show_disconnected() {
    set_coloured(auto_read_status, QStringLiteral("Автоматично четене: ❌ Изключено"), "red");
    set_coloured(connection_status, QStringLiteral("❌ Несвързан"), "red");
}

void SerialTab::connect_serial() {
    QListWidgetItem* item = port_listbox->currentItem();
    // A current item that is not selected counts as no choice, so the operator must highlight a
    // port.
    if (item == nullptr || !item->isSelected()) {
        app.prompts.warning(app.root, kWarningTitle, QStringLiteral("Моля, изберете COM порт!"));
        return;
    }
    // The item text is trimmed so that surrounding spaces do not reach the reader's connect call.
    const QString port = item->text().trimmed();
    if (!app.rfid_reader.connect(port)) {
        app.prompts.error(app.root, kErrorTitle,
                          QStringLiteral("Неуспешно свързване с %1").arg(port));
        // The labels follow the reader's real state instead of being assumed disconnected.
        show_connection_state();
        return;
    }
    set_coloured(connection_status, QStringLiteral("✅ Свързан: %1").arg(port), "green");
    // From here on, reader messages go to the log; the callback may run on another thread, which
    // log_status handles by queuing itself.
    app.rfid_reader.set_error_callback([this](const QString& message) { log_status(message); });
    log_status(QStringLiteral("Свързан с COM порт: %1").arg(port));
    set_coloured(auto_read_status, QStringLiteral("Автоматично четене: ✅ Включено"), "green");
}

void SerialTab::disconnect_serial() {
    app.rfid_reader.disconnect();
    show_disconnected();
    log_status(QStringLiteral("COM връзка е прекъсната"));
}

// A connected reader is required. The result is both logged and shown in a box.
void SerialTab::test_communication() {
    if (!app.rfid_reader.is_connected()) {
        app.prompts.error(app.root, kErrorTitle, kNotConnectedText);
        return;
    }
    if (app.rfid_reader.test_communication()) {
        log_status(QStringLiteral("✅ Тестът премина успешно"));
        app.prompts.information(app.root, QStringLiteral("Тест"),
                                QStringLiteral("Комуникацията е успешна!"));
    } else {
        log_status(QStringLiteral("❌ Тестът не премина"));
        app.prompts.warning(app.root, QStringLiteral("Тест"),
                            QStringLiteral("Няма отговор от устройството."));
    }
}

void SerialTab::manual_read_card() {
    if (!app.rfid_reader.is_connected()) {
        app.prompts.error(app.root, kErrorTitle, kNotConnectedText);
        return;
    }
    // This is one read bounded by manual_read_timeout; an empty result means the device sent
    // nothing in that time.
    const QByteArray bytes = app.rfid_reader.read_once(manual_read_timeout);
    if (bytes.isEmpty()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Няма отговор от устройството."));
        return;
    }
    // Success only with a card from this read's own bytes, never with one read before.
    const QStringList cards = app.process_serial_data(bytes);
    if (cards.isEmpty()) {
        app.prompts.warning(app.root, kWarningTitle, QStringLiteral("Неуспешно четене на карта."));
        return;
    }
    // When one read holds several cards, the last one parsed is the one reported.
    const QString& uid = cards.constLast();
    log_status(QStringLiteral("✅ Карта прочетена: %1").arg(uid));
    app.prompts.information(app.root, kSuccessTitle,
                            QStringLiteral("Картата е прочетена: %1").arg(uid));
}

void SerialTab::restart_reading() {
    if (!app.rfid_reader.is_connected()) {
        app.prompts.warning(app.root, kWarningTitle, kNotConnectedText);
        return;
    }
    // The reconnect uses the port name the reader still reports after disconnecting, and waits
    // restart_pause between closing and reopening.
    app.rfid_reader.disconnect();
    std::this_thread::sleep_for(restart_pause);
    const QString port = app.rfid_reader.port();
    if (app.rfid_reader.connect(port)) {
        log_status(QStringLiteral("RFID четенето е рестартирано"));
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("RFID четенето е рестартирано успешно!"));
    } else {
        app.prompts.error(app.root, kErrorTitle,
                          QStringLiteral("Неуспешно свързване с %1").arg(port));
        // A failed reconnect leaves the labels showing what the reader really is.
        show_connection_state();
    }
}

// Any mode other than classification or check-in, including an empty string, is shown as
// registration in blue.
void SerialTab::show_card_usage_mode(const QString& mode) {
    if (mode == kClassificationMode) {
        set_coloured(card_usage_status, QStringLiteral("Режим: Класиране"), "green");
    } else if (mode == kCheckinMode) {
        set_coloured(card_usage_status, QStringLiteral("Режим: Чекване"), "green");
    } else {
        set_coloured(card_usage_status, QStringLiteral("Режим: Регистрация"), "blue");
    }
}

void SerialTab::show_waiting_checkins(int count) {
    waiting_checkins_label->setText(QStringLiteral("⏳ Чакащи за запис чеквания: %1").arg(count));
    // A count of zero or less hides the label, but its text is still updated.
    waiting_checkins_label->setVisible(count > 0);
}

// The app's mode and the label change together; every mode switch on this screen goes through
// here.
void SerialTab::use_mode(const QString& mode) {
    app.card_usage_mode = mode;
    show_card_usage_mode(mode);
}

void SerialTab::set_registration_mode() {
    use_mode(kRegistrationMode);
    log_status(QStringLiteral("Режимът е променен на: Регистрация"));
}

void SerialTab::set_checkin_mode() {
    use_mode(kCheckinMode);
    log_status(QStringLiteral("Режимът е променен на: Чекване"));
}

// A card must already have been read; otherwise a warning appears and nothing changes.
void SerialTab::use_for_registration() {
    const QString uid = app.current_card_uid();
    if (uid.isEmpty()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Все още няма прочетена карта"));
        return;
    }
    use_mode(kRegistrationMode);
    app.notebook->setCurrentIndex(AppInterface::RegistrationPageIndex);
    AppInterface* owner = &app;
    // The fill runs 100 ms later, after the page switch, and reads current_card_uid again at that
    // moment. A card read in between is therefore the one filled, while the log line below uses
    // the UID read now.
    app.deferred.call_later(app.registration_tab, 100, [owner] {
        owner->registration_tab->auto_fill_card_uid(owner->current_card_uid());
    });
    log_status(QStringLiteral("Карта %1 се използва за регистрация").arg(uid));
}

void SerialTab::use_for_classification() {
    const QString uid = app.current_card_uid();
    if (uid.isEmpty()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Все още няма прочетена карта"));
        return;
    }
    // Unlike registration, the log line here is written before the deferred call is scheduled; the
    // classification screen also receives the card as it is 100 ms later.
    use_mode(kClassificationMode);
    app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
    log_status(QStringLiteral("Карта %1 се използва за класиране").arg(uid));
    AppInterface* owner = &app;
    app.deferred.call_later(app.classification_tab, 100, [owner] {
        owner->classification_tab->process_card_for_classification(owner->current_card_uid());
    });
}

// Appends the card's details to card_info_text one line at a time. It returns false after the
// first failed database read, and true when every needed read succeeded, including for an
// unregistered card.
bool SerialTab::write_card_text(const QString& card_uid) {
    // Each line goes in as soon as it is known, so what was written stays when a lookup fails.
    auto write = [this](const QString& line) {
        card_info_text->moveCursor(QTextCursor::End);
        card_info_text->insertPlainText(line + QLatin1Char('\n'));
    };
    // The UID and time lines come before any database read, so they are shown even when every read
    // fails.
    write(QStringLiteral("Card UID: %1").arg(card_uid));
    write(QStringLiteral("Време: %1").arg(now_text("HH:mm:ss")));
    write(QStringLiteral("Дата: %1").arg(now_text("dd.MM.yyyy")));
    write(QString());
    // A failed read is no answer: its error takes the place of what it would have shown.
    auto write_failure = [&write](const QString& error) {
        const QString text = QStringLiteral("Грешка при показване на информация: %1").arg(error);
        Console::print(text);
        write(text);
        return false;
    };
    // Three reads run in order: the participant, its group's control row, then its check-in count.
    // A failure in any of them stops the rest.
    const ReadResult<std::optional<DbRow>> found = app.db.read_user_by_card(card_uid);
    if (!found) {
        return write_failure(found.error);
    }
    const std::optional<DbRow>& user = found.value;
    // An unknown card stops here, without the group or check-in reads.
    if (!user) {
        write(QStringLiteral("⚠️ НОВА КАРТА - НЕРЕГИСТРИРАНА"));
        write(QStringLiteral("Може да я регистрирате в раздела 'Регистрация'"));
        return true;
    }
    // The age group and gender are kept because the control-time lookup below needs both.
    const int age_group = static_cast<int>((*user)[QStringLiteral("age_group")].to_int());
    const QString gender = (*user)[QStringLiteral("gender")].to_text();
    const DbValue& start_number = (*user)[QStringLiteral("start_number")];
    write(QStringLiteral("✅ РЕГИСТРИРАНА КАРТА"));
    write(QStringLiteral("Потребител: %1 %2")
              .arg((*user)[QStringLiteral("name")].to_text(),
                   (*user)[QStringLiteral("family")].to_text()));
    write(QStringLiteral("Пол: %1, Селище: %2")
              .arg(gender, (*user)[QStringLiteral("settlement")].to_text()));
    // A null start number prints as an empty value.
    write(QStringLiteral("Стартов №: %1")
              .arg(start_number.is_null() ? QString() : start_number.to_text()));
    const ReadResult<std::optional<DbRow>> read_control =
        app.db.read_control_time(age_group, gender);
    if (!read_control) {
        return write_failure(read_control.error);
    }
    const std::optional<DbRow>& control = read_control.value;
    // Column 1 of the control row is the group's label. Without a row, the number is shown
    // instead; for example, age group 3 gives "Група 3".
    write(QStringLiteral("Възрастова група: %1")
              .arg(control ? (*control)[1].to_text() : QStringLiteral("Група %1").arg(age_group)));
    write(QString());
    const ReadResult<std::int64_t> checkins = app.db.count_checkins_by_card(card_uid);
    if (!checkins) {
        return write_failure(checkins.error);
    }
    write(QStringLiteral("Общо чеквания: %1").arg(checkins.value));
    return true;
}

// The second argument is ignored. The panel is cleared first, so each card replaces the previous
// one.
void SerialTab::display_card_in_ui(const QString& card_uid, const QString&) {
    card_info_text->clear();
    try {
        // A card arrives while the operator works: a held store must not freeze the window for
        // it. The text is written as the reads go, with no box among them.
        const BusyWaitLimit limit = app.db.limit_busy_wait(AppInterface::kCardLookupBusyTimeout);
        // The success line is logged only when every read succeeded; on failure, the error is
        // already in the panel and on the console.
        if (write_card_text(card_uid)) {
            log_status(QStringLiteral("✅ Карта прочетена: %1").arg(card_uid));
        }
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral("Грешка при показване на информация: %1").arg(error_text(error)));
    }
}

} // namespace tarvik
