/*
 * Converts a value held as null, a 64-bit integer, a double, text or bytes into the form a caller
 * asks for. type() is the variant's index, so the Type enum must list its members in the same
 * order as the variant's alternatives. The optional constructors turn an empty optional into null.
 * Conversions that fail give nothing or the caller's fallback instead of throwing.
 */
#include "database/db_value.h"

#include <cmath>
#include <limits>

namespace tarvik {

DbValue::DbValue(const std::optional<std::int64_t>& value) {
    if (value) {
        data_ = *value;
    }
}

DbValue::DbValue(const std::optional<int>& value) {
    if (value) {
        data_ = static_cast<std::int64_t>(*value);
    }
}

DbValue::DbValue(const std::optional<QString>& text) {
    if (text) {
        data_ = *text;
    }
}

std::optional<std::int64_t> DbValue::to_optional_int() const {
    switch (type()) {
    case Type::Integer:
        return std::get<std::int64_t>(data_);
    case Type::Real: {
        // 9.2e18 lies just under the int64 limit of about 9.22e18. NaN, the infinities and 1e19
        // all give nothing.
        const double real = std::get<double>(data_);
        // Outside this range the cast would be undefined.
        if (!std::isfinite(real) || std::fabs(real) >= 9.2e18) {
            return std::nullopt;
        }
        // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(real);
    }
    case Type::Text: {
        bool ok = false;
        // Reads base 10 and fails on a fraction or on trailing text. " 42 " gives 42, while "12.5"
        // and "12a" give nothing.
        const qlonglong number = std::get<QString>(data_).trimmed().toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(number) : std::nullopt;
    }
    case Type::Null:
    case Type::Blob:
        break;
    }
    return std::nullopt;
}

std::int64_t DbValue::to_int(std::int64_t fallback) const {
    return to_optional_int().value_or(fallback);
}

double DbValue::to_double(double fallback) const {
    switch (type()) {
    case Type::Integer:
        return static_cast<double>(std::get<std::int64_t>(data_));
    case Type::Real:
        return std::get<double>(data_);
    case Type::Text: {
        bool ok = false;
        const double number = std::get<QString>(data_).trimmed().toDouble(&ok);
        return ok ? number : fallback;
    }
    case Type::Null:
    case Type::Blob:
        break;
    }
    return fallback;
}

QString DbValue::to_text() const {
    switch (type()) {
    case Type::Integer:
        return QString::number(std::get<std::int64_t>(data_));
    case Type::Real:
        // Writes up to 15 significant digits, so 0.1 comes out as "0.1" and not as its full binary
        // expansion.
        return QString::number(std::get<double>(data_), 'g', 15);
    case Type::Text:
        return std::get<QString>(data_);
    case Type::Blob:
        // Bytes that are not valid UTF-8 become replacement characters.
        return QString::fromUtf8(std::get<QByteArray>(data_));
    case Type::Null:
        break;
    }
    return {};
}

std::optional<QString> DbValue::to_optional_text() const {
    if (is_null()) {
        return std::nullopt;
    }
    return to_text();
}

QByteArray DbValue::to_blob() const {
    if (type() == Type::Blob) {
        return std::get<QByteArray>(data_);
    }
    // Values that are not blobs go through their text form: the integer 42 becomes the two bytes
    // "42", and null becomes an empty array.
    return to_text().toUtf8();
}

QVariant DbValue::to_variant() const {
    switch (type()) {
    case Type::Integer:
        return QVariant::fromValue<qlonglong>(std::get<std::int64_t>(data_));
    case Type::Real:
        return std::get<double>(data_);
    case Type::Text:
        return std::get<QString>(data_);
    case Type::Blob:
        return std::get<QByteArray>(data_);
    case Type::Null:
        break;
    }
    return {};
}

} // namespace tarvik
