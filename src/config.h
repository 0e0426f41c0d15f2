#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <vector>

namespace tarvik {

struct DeviceDefault {
    int id;
    QString type;
    QString description;
    bool is_start;
    bool is_final;
    bool is_intermediate;
    int route_order;
};

struct ControlTimeDefault {
    int age_group;
    QString gender;
    int control_time_minutes;
    QString description;
};

struct RouteDefault {
    int route_option;
    QString gender;
    int age_group;
    QString required_devices;
    QString label;
};

// The program's constants and the folder tree beside it. Constructing a Config creates the
// nine folders under its base folder (parents included, existing ones left alone) and throws
// std::filesystem::filesystem_error when one cannot be made.
class Config {
public:
    explicit Config(const std::filesystem::path& base_dir);

    // The folder of the running executable.
    static std::filesystem::path get_base_path();

    const std::filesystem::path BASE_DIR;
    const std::filesystem::path DATA_DIR;
    const std::filesystem::path BACKUPS_DIR;
    const std::filesystem::path DATABASE_DIR;
    const std::filesystem::path ARCHIVES_DIR;
    const std::filesystem::path USER_PROFILES_DIR;
    const std::filesystem::path EXPORTS_DIR;
    const std::filesystem::path USER_LISTS_DIR;
    const std::filesystem::path PDF_EXPORTS_DIR;
    const std::filesystem::path TXT_EXPORTS_DIR;
    const std::filesystem::path DATABASE_PATH;
    const std::filesystem::path CURRENT_DB_SYMLINK;

    // The nine folders in the order they are created.
    std::vector<std::filesystem::path> folders() const;

    static constexpr double PROCESSING_DELAY = 0.5;
    static const QString DEFAULT_START_INTERVAL;
    static const QString DEFAULT_CONTROL_START_TIME;
    static constexpr int DEFAULT_TIMEZONE_OFFSET = 2;

    // Hosts asked for the time from the internet: an NTP pool first, then an HTTP time service.
    static const QString NTP_TIME_HOST;
    static const QString HTTP_TIME_HOST;

    // Route option 1 over the whole course, in course order: the all-ages default route of
    // either gender, the store's last resort, the route editor's all-ages proposal and the
    // classification screen's route entry.
    static const QString FULL_COURSE;
    static const QString ROUTE_1;
    static const QString ROUTE_1_LABEL;

    static const QStringList AGE_GROUPS;
    static const QStringList ROMAN_NUMERALS;
    static const std::vector<ControlTimeDefault> DEFAULT_CONTROL_TIMES;
    static const std::vector<RouteDefault> DEFAULT_ROUTE_SETTINGS;
    static const std::vector<DeviceDefault> DEVICES;
    static const QStringList DEFAULT_SETTLEMENTS;

    // Age label of an age-group number 1 to 12; empty for any other number (0 means all ages).
    static QString age_group_label(int number);
    // Age-group number of a label, 0 when the label is unknown.
    static int age_group_number(const QString& label);
};

// Paths to and from Qt text without losing non-ASCII characters on any platform.
QString path_to_qstring(const std::filesystem::path& path);
std::filesystem::path qstring_to_path(const QString& text);

} // namespace tarvik
