/*
 * Holds one row as a shared, read-only list of column names plus a matching vector of values, and
 * lets callers look values up by position or by name. A name lookup is a linear search of the
 * list, so if a name appears twice the first column wins. Rows from one statement can share one
 * list. set copies the list before appending a name, so the other rows never see that name.
 */
#include "database/db_row.h"

#include <stdexcept>

namespace tarvik {

DbRow::DbRow(Columns names, std::vector<DbValue> values)
    : columns_(std::move(names)), values_(std::move(values)) {
    // A null column pointer counts as no columns, so it can only be paired with an empty value
    // vector.
    if (columns().size() != static_cast<qsizetype>(values_.size())) {
        throw std::invalid_argument("a row needs one value per column");
    }
}

DbRow::DbRow(std::initializer_list<std::pair<QString, DbValue>> pairs) {
    // If a name is given twice, it keeps its first position and takes the later value, because set
    // replaces the value in place.
    for (const auto& [name, value] : pairs) {
        set(name, value);
    }
}

const QStringList& DbRow::columns() const {
    // Gives default-built rows, which have no list yet, an empty list to answer with.
    static const QStringList none;
    return columns_ ? *columns_ : none;
}

const DbValue& DbRow::operator[](int index) const {
    if (index < 0 || index >= size()) {
        throw std::out_of_range("row has no column " + std::to_string(index));
    }
    return values_[static_cast<std::size_t>(index)];
}

const DbValue& DbRow::operator[](const QString& name) const {
    const int index = index_of(name);
    if (index < 0) {
        throw std::out_of_range("row has no column " + name.toStdString());
    }
    return values_[static_cast<std::size_t>(index)];
}

int DbRow::index_of(const QString& name) const {
    return static_cast<int>(columns().indexOf(name));
}

DbValue DbRow::value(const QString& name, const DbValue& fallback) const {
    const int index = index_of(name);
    return index < 0 ? fallback : values_[static_cast<std::size_t>(index)];
}

void DbRow::set(const QString& name, const DbValue& value) {
    const int index = index_of(name);
    if (index >= 0) {
        values_[static_cast<std::size_t>(index)] = value;
        return;
    }
    // The column list may be shared with other rows of the same statement.
    QStringList names = columns();
    names.append(name);
    columns_ = std::make_shared<const QStringList>(std::move(names));
    values_.push_back(value);
}

bool DbRow::operator==(const DbRow& other) const {
    // Column lists are compared by their content, not by pointer. Rows from separate statements
    // with the same names and values are therefore equal.
    return columns() == other.columns() && values_ == other.values_;
}

} // namespace tarvik
