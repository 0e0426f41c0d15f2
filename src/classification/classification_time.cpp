#include "classification/classification_time.h"

#include "base/console.h"
#include "base/error_text.h"

#include <QByteArray>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tarvik {
namespace {

const QDateTime& base_date() {
    static const QDateTime base(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    return base;
}

// Device times past the last second of the year 9999 have no calendar date.
qint64 last_representable_device_time() {
    static const qint64 last =
        base_date().secsTo(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
    return last;
}

qint64 read_text_integer(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) {
        throw std::invalid_argument(
            QStringLiteral("\"%1\" не е цяло число").arg(raw).toStdString());
    }
    return value;
}

qint64 read_real_integer(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        throw std::invalid_argument(QStringLiteral("%1 не е цяло число").arg(value).toStdString());
    }
    return static_cast<qint64>(value);
}

QString two_digits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QChar('0'));
}

} // namespace

qint64 ClassificationTime::read_integer(const QVariant& value) {
    if (value.isNull()) {
        return 0;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Bool:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            throw std::invalid_argument("числото е твърде голямо");
        }
        return static_cast<qint64>(number);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return read_real_integer(value.toDouble());
    case QMetaType::QString:
        return read_text_integer(value.toString());
    case QMetaType::QByteArray:
        return read_text_integer(QString::fromUtf8(value.toByteArray()));
    default:
        throw std::invalid_argument(QStringLiteral("стойност от вид %1 не е цяло число")
                                        .arg(value.typeName())
                                        .toStdString());
    }
}

qint64 ClassificationTime::correct_overflow(qint64 value) {
    return value > OVERFLOW_THRESHOLD ? value - (UINT32_MAX_VALUE + 1) : value;
}

qint64 ClassificationTime::fix_unix_time(const QVariant& value) {
    try {
        return correct_overflow(read_integer(value));
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при корекция на unix %1: %2")
                           .arg(value.toString(), error_text(error)));
        return 0;
    }
}

QDateTime ClassificationTime::unix_to_datetime(const QVariant& value, const Clock& clock) {
    const qint64 corrected = fix_unix_time(value);
    if (corrected <= 0 || corrected > last_representable_device_time()) {
        return clock.now().toLocalTime();
    }
    return base_date().addSecs(corrected);
}

QDateTime ClassificationTime::unix_to_datetime(qint64 value, const Clock& clock) {
    return unix_to_datetime(QVariant::fromValue(value), clock);
}

qint64 ClassificationTime::fix_card_time(const QVariant& seconds,
                                         const std::optional<QVariant>& start) {
    constexpr qint64 half_day = DAY_SECONDS / 2;
    // Whole hours, rounded down also below zero.
    const auto hour_of = [](qint64 value) {
        return value >= 0 ? value / 3600 : -((-value + 3599) / 3600);
    };
    try {
        qint64 value = correct_overflow(read_integer(seconds));
        if (value > DAY_SECONDS) {
            value %= DAY_SECONDS;
        }
        if (start) {
            const qint64 start_hour = hour_of(read_integer(*start));
            const qint64 value_hour = hour_of(value);
            if (value_hour >= 12 && start_hour < 12) {
                value -= half_day;
            } else if (value_hour < 12 && start_hour >= 12) {
                value += half_day;
            }
            if (value < 0) {
                value += DAY_SECONDS;
            } else if (value > DAY_SECONDS) {
                value -= DAY_SECONDS;
            }
        }
        return value;
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при корекция на време %1: %2")
                           .arg(seconds.toString(), error_text(error)));
        return 0;
    }
}

QString ClassificationTime::format_time_from_seconds(const QVariant& seconds) {
    qint64 value = 0;
    try {
        value = read_integer(seconds);
    } catch (const std::exception&) {
        return QStringLiteral("00:00:00");
    }
    if (value < 0) {
        return QStringLiteral("00:00:00");
    }
    return QStringLiteral("%1:%2:%3")
        .arg(two_digits(value / 3600), two_digits(value % 3600 / 60), two_digits(value % 60));
}

} // namespace tarvik
