#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tarvik {

// The outcome of a store write: success (with the new row's id for inserts) or failure with
// the database's own error text, such as "UNIQUE constraint failed: settlements.settlement_name".
struct [[nodiscard]] WriteResult {
    bool ok = false;
    QString error;
    std::optional<std::int64_t> id;

    static WriteResult success(std::optional<std::int64_t> new_id = std::nullopt) {
        return {true, {}, new_id};
    }
    static WriteResult failure(const QString& text) { return {false, text, std::nullopt}; }

    explicit operator bool() const { return ok; }
};

} // namespace tarvik
