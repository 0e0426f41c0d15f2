#pragma once

#include "database/db_value.h"

#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tarvik {

// One result row: values in the statement's column order, readable by position (row[0]) and
// by column name (row["description"]). The store's "maps" are rows too: their keys are the
// column names in column order. Rows of one statement share one list of column names.
class DbRow {
public:
    using Columns = std::shared_ptr<const QStringList>;

    DbRow() = default;
    DbRow(Columns columns, std::vector<DbValue> values);
    // A map built by hand, in the order given: DbRow{{"name", "Иван"}, {"age_group", 3}}.
    DbRow(std::initializer_list<std::pair<QString, DbValue>> pairs);

    int size() const { return static_cast<int>(values_.size()); }
    bool empty() const { return values_.empty(); }
    const QStringList& columns() const;
    const std::vector<DbValue>& values() const { return values_; }

    // Throws std::out_of_range for a position or name the row does not have.
    const DbValue& operator[](int index) const;
    const DbValue& operator[](const QString& name) const;

    bool contains(const QString& name) const { return index_of(name) >= 0; }
    // Position of a column, -1 when the row has none of that name.
    int index_of(const QString& name) const;
    // The value under a name, or the fallback when the row has no such column.
    DbValue value(const QString& name, const DbValue& fallback = {}) const;

    // Replaces the value under a name, or appends the name at the end.
    void set(const QString& name, const DbValue& value);

    bool operator==(const DbRow& other) const;

private:
    Columns columns_;
    std::vector<DbValue> values_;
};

using DbMap = DbRow;
using DbRows = std::vector<DbRow>;
using QueryParams = std::vector<DbValue>;

} // namespace tarvik
