// Starts the program on a given base folder, saves a PNG of each notebook page (and each inner
// page) at every window size the program must work at, and closes it:
//   tarvik_screenshots [--sample] BASE_FOLDER OUTPUT_FOLDER
// Pictures go to OUTPUT_FOLDER/WIDTHxHEIGHT/page-N.png and page-N-M.png. With --sample the store
// is first filled with a sample event (participants, a few with long names and settlements, start
// groups, check-ins) and a classification is run; the secondary windows (the operating manual, a
// group's edit, add and view windows, a time-detail window, the classification preview) are then
// pictured in OUTPUT_FOLDER/windows/, each on its own and on the whole screen. scripts/screenshots
// runs it under Xvfb with HOME in a temporary folder.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "base/card_info.h"
#include "config.h"
#include "database/db_manager.h"
#include "database/models.h"
#include "gui/common/prompts.h"
#include "gui/common/table_view.h"
#include "gui/screen_factory.h"
#include "start_groups/start_group_participant.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSize>
#include <QTabWidget>
#include <QThread>
#include <cstdio>
#include <vector>

namespace tarvik {
namespace {

// Boxes and dialogs would wait for a click nobody makes: each one is printed instead and
// answered with "no" or cancel.
class PrintedPrompts final : public Prompts {
public:
    void information(QWidget*, const QString& title, const QString& text) override {
        print("information", title, text);
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        print("warning", title, text);
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        print("error", title, text);
    }
    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
        print("question", title, text);
        return false;
    }
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label) override {
        print("text", title, label);
        return std::nullopt;
    }
    std::optional<int> ask_integer(QWidget*, const QString& title, const QString& label, int, int,
                                   int) override {
        print("number", title, label);
        return std::nullopt;
    }
    std::optional<std::filesystem::path> open_file(QWidget*, const QString& title,
                                                   const std::filesystem::path&,
                                                   const std::vector<FileType>&) override {
        print("open file", title, {});
        return std::nullopt;
    }
    std::optional<std::filesystem::path> save_file(QWidget*, const QString& title,
                                                   const std::filesystem::path&, const QString&,
                                                   const QString&,
                                                   const std::vector<FileType>&) override {
        print("save file", title, {});
        return std::nullopt;
    }

private:
    static void print(const char* kind, const QString& title, const QString& text) {
        std::fprintf(stderr, "%s: %s / %s\n", kind, qUtf8Printable(title), qUtf8Printable(text));
    }
};

// Lets layouts, deferred calls and painting catch up.
void settle() {
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
        QThread::msleep(40);
    }
}

bool save_picture(const QPixmap& picture, const QString& file) {
    if (!picture.save(file)) {
        std::fprintf(stderr, "could not save %s\n", qUtf8Printable(file));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(file));
    return true;
}

// --- the sample event ------------------------------------------------------------------------

struct SampleParticipant {
    const char* name;
    const char* family;
    const char* settlement;
};

// Among the ordinary entries, a few that test the screens: a 61-character name, a long family
// name, and settlements far longer than any column.
const SampleParticipant kSampleParticipants[] = {
    {"Иван", "Петров", "Троян"},
    {"Мария", "Георгиева", "Ловеч"},
    {"Христо-Александър", "Попконстантинов-Светославов-Хаджиниколови", "Априлци"},
    {"Елена", "Димитрова", "Тетевен"},
    {"Георги", "Стоянов",
     "Село Голямо Белово край язовир Белмекен, община Белово, област Пазарджик"},
    {"Десислава", "Иванова-Шишманова", "Габрово"},
    {"Николай", "Тодоров", "Троян"},
    {"Радостина", "Петкова", "Горно Драглище над Разложката котловина"},
    {"Стефан", "Колев", "Ловеч"},
    {"Виктория", "Николова", "Априлци"},
    {"Петър", "Христов", "Тетевен"},
    {"Йоана", "Маринова", "Троян"},
    {"Калоян", "Ангелов", "Габрово"},
    {"Теодора", "Василева", "Ловеч"},
    {"Борислав", "Митев",
     "Село Голямо Белово край язовир Белмекен, община Белово, област Пазарджик"},
    {"Гергана", "Симеонова", "Троян"},
    {"Димитър", "Йорданов", "Априлци"},
    {"Силвия", "Кирилова", "Тетевен"},
    {"Александър", "Лазаров", "Габрово"},
    {"Цветелина", "Борисова", "Троян"},
    {"Мартин", "Ковачев", "Ловеч"},
    {"Ралица", "Пенева", "Горно Драглище над Разложката котловина"},
    {"Васил", "Драганов", "Троян"},
    {"Надежда", "Танева", "Априлци"},
};
constexpr int kGroupSize = 8;
// The devices every age group's default route asks for, in course order.
const std::vector<std::int64_t> kCourse = {13, 1, 2, 3, 4, 14, 6, 7, 8, 9, 10, 15};
// Seconds from 2025-01-01 00:00:00 (the readers' epoch) to the race day, 2025-06-14.
constexpr std::int64_t kRaceDay = 164 * 86400;

QString checkpoint_type_of(std::int64_t device) {
    switch (device) {
    case 13:
        return QStringLiteral("S");
    case 15:
        return QStringLiteral("F");
    case 14:
        return QStringLiteral("I");
    default:
        return QStringLiteral("C");
    }
}

bool add_checkin(DatabaseManager& db, const QString& card, std::int64_t device,
                 std::int64_t seconds, bool with_device_time) {
    CardInfo record;
    record.card_id = card;
    record.device_id = device;
    record.time_seconds = seconds;
    record.checkpoint_type = checkpoint_type_of(device);
    if (with_device_time) {
        record.unix_time = kRaceDay + seconds;
    }
    return db.save_checkin(card, device, seconds, record).ok;
}

// The course of participant `index` starting at `start` (seconds of the day): most run it whole
// in 35 to 58 minutes; every eighth misses two devices, one runs past the control time, one never
// reaches the finish.
bool add_course(DatabaseManager& db, const QString& card, int index, std::int64_t start) {
    const int kind = index % kGroupSize;
    const std::int64_t minutes = kind == 6 ? 75 : 35 + index;
    const bool with_device_time = index % 2 == 1;
    bool ok = true;
    for (std::size_t step = 0; step < kCourse.size(); ++step) {
        const std::int64_t device = kCourse[step];
        if ((kind == 5 && (device == 3 || device == 4)) || (kind == 7 && device == 15)) {
            continue;
        }
        const std::int64_t at = start + minutes * 60 * static_cast<std::int64_t>(step) /
                                            static_cast<std::int64_t>(kCourse.size() - 1);
        ok = add_checkin(db, card, device, at, with_device_time) && ok;
    }
    return ok;
}

// Fills the store through its own operations: participants, three start groups of eight with
// their start times, each participant's check-ins, and the long settlements in the list.
bool fill_sample_event(DatabaseManager& db) {
    bool ok = true;
    QSet<QString> settlements;
    const QStringList group_names = {QStringLiteral("I"), QStringLiteral("II"),
                                     QStringLiteral("III")};
    std::vector<StartGroupEntries> groups(static_cast<std::size_t>(group_names.size()));
    int index = 0;
    for (const SampleParticipant& sample : kSampleParticipants) {
        User user(QStringLiteral("A1B2%1").arg(index + 1, 4, 10, QLatin1Char('0')),
                  QString::fromUtf8(sample.name));
        user.family = QString::fromUtf8(sample.family);
        user.gender = index % 2 == 0 ? QStringLiteral("Мъж") : QStringLiteral("Жена");
        user.age_group = index % 12 + 1;
        user.settlement = QString::fromUtf8(sample.settlement);
        if (index != 3) { // one participant without a start number
            user.start_number = 100 + index;
        }
        ok = db.add_user(user).ok && ok;
        settlements.insert(user.settlement);
        const int group_number = index / kGroupSize;
        if (const std::optional<DbRow> stored = db.get_user_by_card(user.card_uid)) {
            groups[static_cast<std::size_t>(group_number)].push_back(
                StartGroupParticipant::from_user(*stored));
        }
        const std::int64_t start = 9 * 3600 + group_number * 300 + (index % kGroupSize) * 20;
        ok = add_course(db, user.card_uid, index, start) && ok;
        ++index;
    }
    for (const DbRow& stored : db.get_all_settlements()) {
        settlements.remove(stored.value(QStringLiteral("settlement_name")).to_text());
    }
    for (const QString& settlement : settlements) {
        ok = db.add_settlement(settlement).ok && ok;
    }
    for (int number = 0; number < group_names.size(); ++number) {
        const QString start_time = QStringLiteral("09:%1").arg(number * 5, 2, 10, QLatin1Char('0'));
        ok = db.add_start_group(group_names[number], start_time, QStringLiteral("09:00"),
                                participants_to_json(groups[static_cast<std::size_t>(number)]))
                 .ok &&
             ok;
    }
    return ok;
}

// --- pictures --------------------------------------------------------------------------------

QPushButton* button_on_page(RFIDMainInterface& app, int page, const char* name) {
    return app.notebook->widget(page)->findChild<QPushButton*>(QString::fromLatin1(name));
}

TableView* table_on_page(RFIDMainInterface& app, int page, const char* name) {
    return app.notebook->widget(page)->findChild<TableView*>(QString::fromLatin1(name));
}

// Every page and inner page at the window's present size; false when a picture failed.
bool picture_pages(RFIDMainInterface& app, MainWindow& window, const QString& folder) {
    bool ok = true;
    for (int page = 0; page < app.notebook->count(); ++page) {
        app.notebook->setCurrentIndex(page);
        settle();
        ok = save_picture(window.grab(), QStringLiteral("%1/page-%2.png").arg(folder).arg(page)) &&
             ok;
        for (QTabWidget* inner : app.notebook->widget(page)->findChildren<QTabWidget*>()) {
            for (int tab = 1; tab < inner->count(); ++tab) {
                inner->setCurrentIndex(tab);
                settle();
                ok = save_picture(
                         window.grab(),
                         QStringLiteral("%1/page-%2-%3.png").arg(folder).arg(page).arg(tab)) &&
                     ok;
            }
            inner->setCurrentIndex(0);
        }
    }
    app.notebook->setCurrentIndex(0);
    return ok;
}

QSet<QWidget*> open_windows() {
    QSet<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            windows.insert(widget);
        }
    }
    return windows;
}

// Presses the button, pictures the window it opens (alone, and on the screen as the operator sees
// it placed) and closes it again.
bool picture_window_of(QPushButton* button, const QString& folder, const QString& name) {
    if (button == nullptr) {
        std::fprintf(stderr, "no button opens the %s window\n", qUtf8Printable(name));
        return false;
    }
    const QSet<QWidget*> before = open_windows();
    button->click();
    settle();
    QSet<QWidget*> opened = open_windows() - before;
    if (opened.size() != 1) {
        std::fprintf(stderr, "the %s window did not open\n", qUtf8Printable(name));
        return false;
    }
    QWidget* opened_window = *opened.begin();
    opened_window->raise();
    opened_window->activateWindow();
    settle();
    bool ok = save_picture(opened_window->grab(), QStringLiteral("%1/%2.png").arg(folder, name));
    if (QScreen* screen = opened_window->screen()) {
        ok = save_picture(screen->grabWindow(0),
                          QStringLiteral("%1/%2-on-screen.png").arg(folder, name)) &&
             ok;
    }
    opened_window->close();
    settle();
    return ok;
}

// The secondary windows, each opened by its button with a row of its table selected first where
// the button needs one.
bool picture_secondary_windows(RFIDMainInterface& app, const QString& folder) {
    struct Opener {
        int page;
        const char* table;
        const char* button;
        const char* picture;
    };
    static const Opener kOpeners[] = {
        {AppInterface::SettingsPageIndex, nullptr, "instructions_button", "instructions"},
        {AppInterface::StartPageIndex, "start_tree", "edit_button", "group-edit"},
        {AppInterface::StartPageIndex, "start_tree", "manual_add_button", "manual-add"},
        {AppInterface::StartPageIndex, "start_tree", "view_button", "group-view"},
        {AppInterface::ClassificationPageIndex, "class_tree", "details_button", "time-detail"},
        {AppInterface::ClassificationPageIndex, nullptr, "view_button", "classification-preview"},
    };
    QDir().mkpath(folder);
    bool ok = true;
    for (const Opener& opener : kOpeners) {
        if (opener.table != nullptr) {
            if (TableView* table = table_on_page(app, opener.page, opener.table)) {
                table->selectRow(0);
            }
        }
        ok = picture_window_of(button_on_page(app, opener.page, opener.button), folder,
                               QString::fromLatin1(opener.picture)) &&
             ok;
    }
    return ok;
}

// The smallest window the program allows, the size it opens at, and a large desktop window.
const QSize kWindowSizes[] = {{900, 550}, {1000, 600}, {1600, 1000}};

} // namespace
} // namespace tarvik

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const bool sample = arguments.removeAll(QStringLiteral("--sample")) > 0;
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: %s [--sample] BASE_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const tarvik::Config config(tarvik::qstring_to_path(arguments[0]));
    const QString output = arguments[1];

    tarvik::PrintedPrompts prompts;
    tarvik::StartupOptions options;
    options.platform = tarvik::PlatformInfo::current();
    options.prompts = &prompts;
    options.screens = tarvik::default_screens();
    options.config = &config;
    bool ok = true;
    options.on_running = [&](tarvik::RFIDMainInterface& app, tarvik::MainWindow& window) {
        if (sample) {
            ok = tarvik::fill_sample_event(app.db);
            app.refresh_all_data();
            if (QPushButton* run = tarvik::button_on_page(
                    app, tarvik::AppInterface::ClassificationPageIndex, "run_button")) {
                run->click();
            }
            tarvik::settle();
        }
        for (const QSize& size : tarvik::kWindowSizes) {
            window.resize(size);
            tarvik::settle();
            if (window.size() != size) {
                std::fprintf(stderr, "the window takes %dx%d, not %dx%d\n", window.width(),
                             window.height(), size.width(), size.height());
            }
            const QString folder =
                QStringLiteral("%1/%2x%3").arg(output).arg(size.width()).arg(size.height());
            QDir().mkpath(folder);
            ok = tarvik::picture_pages(app, window, folder) && ok;
        }
        window.resize(tarvik::kWindowSizes[1]);
        tarvik::settle();
        if (sample) {
            ok = tarvik::picture_secondary_windows(app, output + QStringLiteral("/windows")) && ok;
        }
        window.close();
    };
    const int code = tarvik::run_application(options);
    return code == 0 && ok ? 0 : 1;
}
