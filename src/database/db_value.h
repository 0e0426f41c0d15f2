#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <variant>

namespace tarvik {

// One value as SQLite stores it. Columns are dynamically typed (a restored file may hold text
// where a number is expected), so the readers convert leniently and never throw.
class DbValue {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    DbValue() = default;
    DbValue(std::nullopt_t) {}
    DbValue(int value) : data_(static_cast<std::int64_t>(value)) {}
    DbValue(std::int64_t value) : data_(value) {}
    DbValue(double value) : data_(value) {}
    DbValue(const QString& text) : data_(text) {}
    DbValue(const char* utf8) : data_(QString::fromUtf8(utf8)) {}
    DbValue(const QByteArray& blob) : data_(blob) {}
    DbValue(const std::optional<std::int64_t>& value);
    DbValue(const std::optional<int>& value);
    DbValue(const std::optional<QString>& text);
    // Flags are stored as the integers 1 and 0.
    static DbValue flag(bool value) { return DbValue(value ? 1 : 0); }

    Type type() const { return static_cast<Type>(data_.index()); }
    bool is_null() const { return type() == Type::Null; }
    bool is_integer() const { return type() == Type::Integer; }

    // Integer value: a real is truncated, a text is read as a decimal integer (surrounding
    // blanks allowed); anything else, and a text that is no integer, gives the fallback.
    std::int64_t to_int(std::int64_t fallback = 0) const;
    // The same reading, but nothing where to_int gives its fallback.
    std::optional<std::int64_t> to_optional_int() const;
    double to_double(double fallback = 0.0) const;
    // Text value: numbers as SQLite writes them, a blob as UTF-8, null as the empty text.
    QString to_text() const;
    // Nothing for null, otherwise to_text().
    std::optional<QString> to_optional_text() const;
    QByteArray to_blob() const;
    // Non-zero numbers and texts that read as non-zero integers are true.
    bool to_bool() const { return to_int(0) != 0; }
    QVariant to_variant() const;

    bool operator==(const DbValue& other) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, QString, QByteArray> data_;
};

} // namespace tarvik
