#pragma once

#include "database/read_result.h"

#include <QString>
#include <utility>

namespace tarvik {

class DatabaseManager;

// The route texts the classification screen shows and prints for a pair of filter values (the
// age and gender drop-downs): the display name, the name with device numbers and the clean name.
// Each falls back to a text of its own when the store cannot answer and never throws.
class RouteTexts {
public:
    // The route key of the filter values: all genders read as the men's route, all ages (or an
    // unknown label) as age group 0.
    static std::pair<QString, int> route_key(const QString& age_group_selection,
                                             const QString& gender_selection);

    // The two texts the screen shows for the filter values, from one read of the store.
    struct Display {
        QString name;
        QString with_devices;
    };
    // The display name and the name with device numbers; a failed read gives the store's error
    // text instead of a fallback route, which would read as the stored one.
    static ReadResult<Display> read_display(DatabaseManager& db, int route_option,
                                            const QString& age_group_selection,
                                            const QString& gender_selection);

    static QString get_route_display_name(DatabaseManager& db, int route_option,
                                          const QString& age_group_selection,
                                          const QString& gender_selection);
    static QString get_route_info_with_devices(DatabaseManager& db, int route_option,
                                               const QString& age_group_selection,
                                               const QString& gender_selection);
    static QString get_route_clean_name(DatabaseManager& db, int route_option,
                                        const QString& age_group_selection,
                                        const QString& gender_selection);

    // "Старт" as "Старт(13)", "Финал" as "Финал(15)", and the intermediate finish as "МФ14" when
    // the devices list 14, left out otherwise. A name that already holds parentheses is kept.
    static QString format_route_with_devices(const QString& route_name,
                                             const QString& required_devices);
    // Drops "(13)", "(15)" and every other parenthesised number except "(14)" and one that ends
    // the text.
    static QString remove_device_numbers_except_14(const QString& route_name);
};

} // namespace tarvik
