#include "screen_test_app.h"

#include "gui/common/classification_page.h"
#include "gui/common/registration_page.h"
#include "gui/common/settings_page.h"
#include "gui/common/start_page.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik::test {

void LogSerialPage::display_card_in_ui(const QString& card_uid, const QString& message) {
    shown.append(QStringLiteral("%1:%2").arg(card_uid, message));
}

void LogSerialPage::log_status(const QString& message) {
    std::lock_guard guard(mutex_);
    logs_.append(message);
}

QStringList LogSerialPage::logs() const {
    std::lock_guard guard(mutex_);
    return logs_;
}

ScreenTestStore::ScreenTestStore() : config_(folder_.path()), db_(config_) {}

ScreenTestApp::ScreenTestApp(const Clock& clock)
    : ScreenTestStore(), AppInterface(&window_, config_, prompts_, db_, deferred_, clock),
      recorder_(
          db, route_option,
          [this](const QString& card_uid, const CardInfo&) { drop_sync_cache_entry(card_uid); },
          [this](const QString& message) { serial_tab->log_status(message); }),
      intake_(clock, [this](const CardInfo& record) { recorder_.record(record); }) {
    auto* central = new QWidget(root);
    auto* layout = new QVBoxLayout(central);
    notebook = new QTabWidget(central);
    notebook->setObjectName(QStringLiteral("notebook"));
    layout->addWidget(notebook);
    root->setCentralWidget(central);
    root->resize(1000, 600);

    log_page_ = new LogSerialPage(notebook);
    serial_tab = log_page_;
    registration_tab = new RegistrationPage(notebook);
    start_tab = new StartPage(notebook);
    classification_tab = new ClassificationPage(notebook);
    settings_tab = new SettingsPage(notebook);
    notebook->addTab(serial_tab, QStringLiteral("🔌 COM Порт"));
    notebook->addTab(registration_tab, QStringLiteral("👥 Регистрация"));
    notebook->addTab(start_tab, QStringLiteral("🚀 Старт"));
    notebook->addTab(classification_tab, QStringLiteral("🏆 Класиране"));
    notebook->addTab(settings_tab, QStringLiteral("⚙️ Настройки"));
}

ScreenTestApp::~ScreenTestApp() {
    rfid_reader.set_error_callback({});
    delete notebook;
    notebook = nullptr;
}

void ScreenTestApp::put_page(int index, QWidget* page) {
    const QString title = notebook->tabText(index);
    QWidget* old = notebook->widget(index);
    notebook->removeTab(index);
    notebook->insertTab(index, page, title);
    switch (index) {
    case SerialPageIndex:
        serial_tab = static_cast<SerialPage*>(page);
        break;
    case RegistrationPageIndex:
        registration_tab = static_cast<RegistrationPage*>(page);
        break;
    case StartPageIndex:
        start_tab = static_cast<StartPage*>(page);
        break;
    case ClassificationPageIndex:
        classification_tab = static_cast<ClassificationPage*>(page);
        break;
    default:
        settings_tab = static_cast<SettingsPage*>(page);
        break;
    }
    if (old != log_page_) {
        delete old;
    }
}

QStringList ScreenTestApp::process_serial_data(const QByteArray& raw_data) {
    const SerialIntake::Result result = intake_.process_serial_data(raw_data);
    accepted_detections.append(result.accepted_detections);
    return result.parsed_cards;
}

void ScreenTestApp::refresh_all_data() {
    registration_tab->refresh_users();
    start_tab->refresh_start_groups();
    settings_tab->refresh_control_times();
    settings_tab->refresh_settlements();
    settings_tab->refresh_route_view();
    card_sync_cache.clear();
}

void ScreenTestApp::drop_sync_cache_entry(const QString& card_uid) {
    card_sync_cache.erase(card_uid);
}

QString ScreenTestApp::current_card_uid() const {
    return intake_.current_card_uid();
}

} // namespace tarvik::test
