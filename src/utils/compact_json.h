#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tarvik {

// The compact JSON layout the stored lists use (saved participant lists, start-group
// participants): items separated by ", ", keys by ": ", keys in insertion order, text as raw
// UTF-8 with only the quote, the backslash and control characters escaped, real numbers in their
// shortest form with a decimal point ("60.0"). Stored texts of earlier runs read back the same.
std::string to_compact_json(const nlohmann::ordered_json& value);

} // namespace tarvik
