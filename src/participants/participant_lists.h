#pragma once

#include "database/db_row.h"

#include <QDateTime>
#include <QString>

namespace tarvik {

class AgeLabels;

// The stored text of a saved participant list: a JSON array of one object per participant, in
// the rows' order, with the ten users columns as keys in column order; whole numbers as JSON
// numbers, texts as strings, empty columns as null; written on one line in the compact ", " and
// ": " layout with raw UTF-8.
QString participants_list_json(const DbRows& users);

// The participant TXT list (every line ended by "\n"): the title block stamped with `now` (local
// time, dd.mm.YYYY HH:MM:SS), then the fixed-width table of the participants in the rows' order.
QString participants_txt(const DbRows& users, const AgeLabels& ages, const QDateTime& now);

} // namespace tarvik
