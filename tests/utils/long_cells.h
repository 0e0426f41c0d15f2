#pragma once

#include "utils/report_rows.h"

#include <QStringList>
#include <vector>

namespace tarvik::test {

// The longest texts an event puts into report cells: a 54-character name, the statuses of a
// late finish and of missed devices, a 300-character settlement and the visits of an 11-device
// route, and on the start list a 61-character name.
inline const QString kLongName =
    QStringLiteral("Христиана-Александра Константинова-Попхристова-Иванова");
inline const QString kLongStartListName = QStringLiteral("Александра-Мария");
inline const QString kLongStartListFamily =
    QStringLiteral("Христова-Константинова-Попиванова-Димитриева");

inline QString long_settlement() {
    return QStringLiteral("с. Горно Александрово, общ. Сливен, обл. Сливен, ")
        .repeated(7)
        .left(300);
}

inline std::vector<ClassificationRow> long_cell_classification() {
    const QStringList statuses = {
        "Класиран", "Извън контролно време (+00:12:30)",
        "Некласиран (липсва поне едно от 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, МФ14)"};
    std::vector<ClassificationRow> rows;
    for (int i = 1; i <= 12; ++i) {
        rows.push_back({i % 3 == 0 ? QString::number(i / 3) : QString(), QString::number(100 + i),
                        i % 2 == 1 ? kLongName : QStringLiteral("Иван Петров"),
                        i % 2 == 0 ? long_settlement() : QStringLiteral("Русе"),
                        "11/11 (1,2,3,4,5,6,7,8,9,10,МФ14)", "01:02:03", "21М", statuses.at(i % 3),
                        "00:00:00", "01:02:03"});
    }
    return rows;
}

inline std::vector<StartListGroup> long_cell_start_list() {
    StartListGroup group{"I", "09:00:00", {}};
    for (int i = 1; i <= 50; ++i) {
        const bool long_name = i % 10 == 3;
        group.participants.push_back({long_name ? kLongStartListName : QStringLiteral("Мария"),
                                      long_name ? kLongStartListFamily : QStringLiteral("Иванова"),
                                      "35", "Жена", i == 7 ? long_settlement() : "Шумен", i});
    }
    return {group};
}

} // namespace tarvik::test
