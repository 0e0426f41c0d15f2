#pragma once

#include "database/db_row.h"

#include <QString>

namespace tarvik {

// Reads the list_data text of a saved participant list: a JSON array of objects whose keys are
// the users columns. Texts become text values, whole numbers integer values, null and absent
// keys stay as they are (absent keys are simply not in the row). Throws std::invalid_argument
// with a readable text when the text is not valid JSON or not of that structure (an entry that
// is no object, a card UID that is not a non-empty text, a name that is not a text, a number
// where a text belongs or the reverse, a card listed twice), so a load can refuse it before
// anything is changed.
DbRows parse_saved_list(const QString& list_data);

} // namespace tarvik
