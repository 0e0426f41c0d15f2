/*
 * Defines Config's constant texts and default tables, builds and checks the folder tree a Config
 * names, finds the executable's folder, and converts paths to and from Qt text. Static members in
 * this file are initialised in the order they appear, so values built from other constants (the
 * route label, the control-time table, the default routes) come after what they use. The default
 * tables are what the store's start-up seeding writes into its tables.
 */
#include "config.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvik {

namespace fs = std::filesystem;

const QString Config::DEFAULT_START_INTERVAL = QStringLiteral("300");
const QString Config::DEFAULT_CONTROL_START_TIME = QStringLiteral("09:00");
const QString Config::NTP_TIME_HOST = QStringLiteral("pool.ntp.org");
const QString Config::HTTP_TIME_HOST = QStringLiteral("worldtimeapi.org");

// Defined before the default routes, which are made of them.
const QString Config::FULL_COURSE = QStringLiteral("13,1,2,3,4,5,14,6,7,8,9,10,15");
const QString Config::ROUTE_1 = QStringLiteral("Маршрут 1");
// Built from ROUTE_1 during static initialisation, which works because ROUTE_1 is defined just
// above in this same file.
const QString Config::ROUTE_1_LABEL =
    Config::ROUTE_1 + QStringLiteral(": Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал");

// Twelve labels; age-group number n is the label at index n - 1, so 1 is "14" and 12 is "70+".
const QStringList Config::AGE_GROUPS = {"14", "16", "19", "21", "35", "40",
                                        "45", "50", "55", "60", "65", "70+"};

const QStringList Config::ROMAN_NUMERALS = {"I",    "II",  "III",  "IV",    "V",   "VI",   "VII",
                                            "VIII", "IX",  "X",    "XI",    "XII", "XIII", "XIV",
                                            "XV",   "XVI", "XVII", "XVIII", "XIX", "XX"};

namespace {

// Twenty-four rows: age groups 1 to 12 for each gender, each with 60 minutes and the group's label
// as description. at() cannot throw because number - 1 runs 0 to 11 over the twelve labels.
// Example: number 3 gets AGE_GROUPS.at(2), "19". AGE_GROUPS is already set up here because it is
// defined earlier in this file.
std::vector<ControlTimeDefault> make_default_control_times() {
    std::vector<ControlTimeDefault> rows;
    for (const QString& gender : {QStringLiteral("Мъж"), QStringLiteral("Жена")}) {
        for (int number = 1; number <= 12; ++number) {
            rows.push_back({number, gender, 60, Config::AGE_GROUPS.at(number - 1)});
        }
    }
    return rows;
}

} // namespace

const std::vector<ControlTimeDefault> Config::DEFAULT_CONTROL_TIMES = make_default_control_times();

// Eight defaults, all route option 1: age group 0 is the whole course for all ages, and groups 1,
// 2 and 3 (labels 14, 16 and 19) get shorter courses for each gender. Each (option, gender, age
// group) triple occurs once.
const std::vector<RouteDefault> Config::DEFAULT_ROUTE_SETTINGS = {
    {1, "Мъж", 0, Config::FULL_COURSE, Config::ROUTE_1_LABEL},
    {1, "Жена", 0, Config::FULL_COURSE, Config::ROUTE_1_LABEL},
    {1, "Мъж", 1, "13,1,2,3,4,15", "М14 Старт-1-2-3-4-Финал"},
    {1, "Мъж", 3, "13,1,2,3,5,15", "М19 Старт-1-2-3-5-Финал"},
    {1, "Мъж", 2, "13,1,2,3,4,14,6,7,8,9,10,15", "М16 Старт-1-2-3-4-МФ14-6-7-8-9-10-Финал"},
    {1, "Жена", 1, "13,1,2,3,4,15", "Ж14 Старт-1-2-3-4-Финал"},
    {1, "Жена", 3, "13,1,2,3,5,15", "Ж19 Старт-1-2-3-5-Финал"},
    {1, "Жена", 2, "13,1,2,3,4,14,6,7,8,9,10,15", "Ж16 Старт-1-2-3-4-МФ14-6-7-8-9-10-Финал"},
};

// The last field is the device's place in FULL_COURSE, counting from 1: start device 13 is 1,
// device 14 is 7 and finish device 15 is 13. Only 13 is marked start, only 15 final and only 14
// intermediate.
const std::vector<DeviceDefault> Config::DEVICES = {
    {1, "Device Writes", "Контролна точка 1", false, false, false, 2},
    {2, "Device Writes", "Контролна точка 2", false, false, false, 3},
    {3, "Device Writes", "Контролна точка 3", false, false, false, 4},
    {4, "Device Writes", "Контролна точка 4", false, false, false, 5},
    {5, "Device Writes", "Контролна точка 5", false, false, false, 6},
    {6, "Device Writes", "Контролна точка 6", false, false, false, 8},
    {7, "Device Writes", "Контролна точка 7", false, false, false, 9},
    {8, "Device Writes", "Контролна точка 8", false, false, false, 10},
    {9, "Device Writes", "Контролна точка 9", false, false, false, 11},
    {10, "Device Writes", "Контролна точка 10", false, false, false, 12},
    {13, "Device Writes", "Устройство за старт", true, false, false, 1},
    {14, "Device Writes", "Междинен финал (МФ14)", false, false, true, 7},
    {15, "Device Writes", "Устройство за финал", false, true, false, 13},
};

const QStringList Config::DEFAULT_SETTLEMENTS = {
    "София",     "Пловдив",   "Варна",       "Бургас",         "Русе",    "Стара Загора",
    "Плевен",    "Добрич",    "Сливен",      "Шумен",          "Перник",  "Ямбол",
    "Хасково",   "Пазарджик", "Благоевград", "Велико Търново", "Враца",   "Габрово",
    "Видин",     "Кюстендил", "Кърджали",    "Монтана",        "Ловеч",   "Силистра",
    "Търговище", "Разград",   "Смолян",      "Троян",          "Севлиево"};

// Members are initialised in their declaration order in the header, which puts each parent folder
// before the paths built on it. DATABASE_PATH and CURRENT_DB_SYMLINK are files and are not created
// here.
Config::Config(const fs::path& base_dir)
    : BASE_DIR(base_dir), DATA_DIR(base_dir / "data"), BACKUPS_DIR(DATA_DIR / "backups"),
      DATABASE_DIR(DATA_DIR / "database"), ARCHIVES_DIR(DATABASE_DIR / "archives"),
      USER_PROFILES_DIR(DATA_DIR / "user_profiles"), EXPORTS_DIR(base_dir / "exports"),
      USER_LISTS_DIR(EXPORTS_DIR / "user_lists"), PDF_EXPORTS_DIR(EXPORTS_DIR / "pdf"),
      TXT_EXPORTS_DIR(EXPORTS_DIR / "txt"), DATABASE_PATH(DATABASE_DIR / "rfid_database.db"),
      CURRENT_DB_SYMLINK(DATABASE_DIR / "current.db") {
    // Folders are made in folders() order, parents before children. The throwing
    // create_directories overload reports a failed creation, and the is_directory check also fails
    // a path that exists as something other than a folder.
    for (const fs::path& folder : folders()) {
        fs::create_directories(folder);
        if (!fs::is_directory(folder)) {
            throw fs::filesystem_error("not a folder", folder,
                                       std::make_error_code(std::errc::not_a_directory));
        }
    }
}

std::vector<fs::path> Config::folders() const {
    return {DATA_DIR,    BACKUPS_DIR,    DATABASE_DIR,    ARCHIVES_DIR,   USER_PROFILES_DIR,
            EXPORTS_DIR, USER_LISTS_DIR, PDF_EXPORTS_DIR, TXT_EXPORTS_DIR};
}

// Qt's answer is used once an application object exists. Before that, the platform's own record of
// the executable is read (the module file name for a null module on Windows, the /proc/self/exe
// link elsewhere) and its parent folder is returned.
fs::path Config::get_base_path() {
    if (QCoreApplication::instance() != nullptr) {
        return qstring_to_path(QCoreApplication::applicationDirPath());
    }
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    return fs::path(std::wstring(buffer, length)).parent_path();
#else
    return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

// Example: 12 gives "70+", while 0 and 13 give an empty text.
QString Config::age_group_label(int number) {
    if (number < 1 || number > AGE_GROUPS.size()) {
        return {};
    }
    return AGE_GROUPS.at(number - 1);
}

// indexOf gives -1 for an unknown label, which becomes 0; "21" is at index 3 and gives 4.
int Config::age_group_number(const QString& label) {
    const auto index = AGE_GROUPS.indexOf(label);
    return index < 0 ? 0 : static_cast<int>(index) + 1;
}

// Windows paths go through wide strings, others through std::string, which QString reads as UTF-8.
QString path_to_qstring(const fs::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QString::fromStdString(path.string());
#endif
}

// The reverse of path_to_qstring, so a path read back from Qt text keeps the same characters.
fs::path qstring_to_path(const QString& text) {
#ifdef _WIN32
    return fs::path(text.toStdWString());
#else
    return fs::path(text.toStdString());
#endif
}

} // namespace tarvik
