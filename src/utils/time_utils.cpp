#include "utils/time_utils.h"

#include "base/console.h"
#include "base/error_text.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>

namespace tarvik {

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kOverflowStep = TimeUtils::UINT32_MAX_VALUE + 1;
constexpr int kLocalOffsetSeconds = TimeUtils::YOUR_TIMEZONE_OFFSET * 3600;
// Larger values of seconds cannot be held as whole seconds; they only come from broken input.
constexpr double kLargestSeconds = 9.0e18;
const QString kDateTimePattern = QStringLiteral("dd.MM.yyyy HH:mm:ss");

qint64 floor_div(qint64 value, qint64 divisor) {
    qint64 quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) {
        --quotient;
    }
    return quotient;
}

qint64 floor_mod(qint64 value, qint64 divisor) {
    return value - floor_div(value, divisor) * divisor;
}

QString two_digits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString hms_text(qint64 hours, qint64 minutes, qint64 seconds) {
    return two_digits(hours) + u':' + two_digits(minutes) + u':' + two_digits(seconds);
}

QString duration_text(double seconds) {
    const auto whole =
        static_cast<qint64>(seconds < kLargestSeconds ? std::floor(seconds) : kLargestSeconds);
    return hms_text(whole / 3600, (whole % 3600) / 60, whole % 60);
}

QString time_of_day_text(qint64 seconds) {
    const qint64 in_day = floor_mod(seconds, kSecondsPerDay);
    return hms_text(in_day / 3600, (in_day % 3600) / 60, in_day % 60);
}

// a + b - c, or an error when the result leaves the range of whole seconds.
qint64 checked_sum(qint64 a, qint64 b, qint64 c) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const bool sum_overflows = (b > 0 && a > kMax - b) || (b < 0 && a < kMin - b);
    const qint64 partial = sum_overflows ? 0 : a + b;
    const bool difference_overflows =
        (c < 0 && partial > kMax + c) || (c > 0 && partial < kMin + c);
    if (sum_overflows || difference_overflows) {
        throw std::overflow_error("времето е извън допустимия обхват");
    }
    return partial - c;
}

QDateTime in_local_zone(const QDateTime& instant) {
    if (!instant.isValid() || instant.date().year() < 1 || instant.date().year() > 9999) {
        throw std::out_of_range("датата е извън допустимия обхват");
    }
    const QDateTime local = instant.toOffsetFromUtc(kLocalOffsetSeconds);
    if (local.date().year() < 1 || local.date().year() > 9999) {
        throw std::out_of_range("датата е извън допустимия обхват");
    }
    return local;
}

// An NTP answer: the server's transmit time, seconds since 1900 in bytes 40 to 43 and the
// fraction of a second in bytes 44 to 47.
std::optional<QDateTime> read_ntp_reply(const QByteArray& reply) {
    if (reply.size() < 48) {
        return std::nullopt;
    }
    auto word_at = [&reply](int offset) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | static_cast<quint8>(reply.at(offset + i));
        }
        return word;
    };
    const quint32 seconds = word_at(40);
    if (seconds == 0) {
        return std::nullopt;
    }
    constexpr qint64 kNtpToUnix = 2208988800LL;
    const qint64 msecs = (static_cast<qint64>(seconds) - kNtpToUnix) * 1000 +
                         (static_cast<qint64>(word_at(44)) * 1000 >> 32);
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// The host's address, looked up within the deadline.
std::optional<QHostAddress> resolve(const QString& host, const QDeadlineTimer& deadline) {
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        return literal;
    }
    QEventLoop loop;
    std::optional<QHostInfo> answer;
    const int lookup = QHostInfo::lookupHost(host, &loop, [&](const QHostInfo& info) {
        answer = info;
        loop.quit();
    });
    QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), &loop, &QEventLoop::quit);
    if (!answer) {
        loop.exec();
    }
    if (!answer) {
        QHostInfo::abortHostLookup(lookup);
        return std::nullopt;
    }
    if (answer->error() != QHostInfo::NoError || answer->addresses().isEmpty()) {
        return std::nullopt;
    }
    for (const QHostAddress& address : answer->addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            return address;
        }
    }
    return answer->addresses().first();
}

std::optional<QDateTime> query_ntp(const InternetTimeSources& sources) {
    const QDeadlineTimer deadline(sources.timeout);
    const std::optional<QHostAddress> server = resolve(sources.ntp_host, deadline);
    if (!server) {
        return std::nullopt;
    }
    QUdpSocket socket;
    QByteArray request(48, '\0');
    request[0] = 0x1B; // version 3, client mode
    if (socket.writeDatagram(request, *server, sources.ntp_port) != request.size()) {
        return std::nullopt;
    }
    while (!deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return std::nullopt;
        }
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram(1024);
            // Only the asked server's answer counts.
            if (datagram.senderPort() != sources.ntp_port ||
                !datagram.senderAddress().isEqual(*server)) {
                continue;
            }
            if (auto when = read_ntp_reply(datagram.data())) {
                return when;
            }
        }
    }
    return std::nullopt;
}

// The "datetime" of the service's JSON answer. A text without a zone counts as UTC, like the
// NTP time.
std::optional<QDateTime> read_http_reply(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue value = document.object().value(QStringLiteral("datetime"));
    if (!value.isString()) {
        return std::nullopt;
    }
    QString text = value.toString().trimmed();
    text.replace(QLatin1Char('Z'), QStringLiteral("+00:00"));
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) {
        return std::nullopt;
    }
    if (when.timeSpec() == Qt::LocalTime) {
        when.setTimeSpec(Qt::UTC);
    }
    return when;
}

std::optional<QDateTime> query_http(const InternetTimeSources& sources) {
    // The answer is a small JSON object; anything far larger is not a time service.
    constexpr qint64 kLargestReply = 64 * 1024;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(sources.http_host);
    url.setPort(sources.http_port);
    url.setPath(QStringLiteral("/api/ip"));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(sources.timeout.count()));

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received) {
        if (received > kLargestReply) {
            reply->abort();
        }
    });
    QTimer::singleShot(sources.timeout, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
    reply->deleteLater();
    if (!ok || body.size() > kLargestReply) {
        return std::nullopt;
    }
    return read_http_reply(body);
}

} // namespace

TimeUtils::TimeUtils(int timezone_offset, const Clock& clock)
    : timezone_offset_(timezone_offset),
      base_date_(QDateTime(QDate(BASE_YEAR, 1, 1), QTime(0, 0), Qt::UTC)),
      local_tz_(kLocalOffsetSeconds), clock_(&clock) {}

void TimeUtils::set_reference_date(const QDateTime& date) {
    QDateTime midnight = date;
    midnight.setTime(QTime(0, 0));
    reference_date_ = midnight;
}

void TimeUtils::set_timezone(const QString& timezone_str) {
    if (timezone_str.contains(QStringLiteral("UTC+2 (България)"))) {
        timezone_offset_ = 2;
        return;
    }
    static const QRegularExpression kOffset(QStringLiteral("UTC([+-][0-9]+)"));
    const QRegularExpressionMatch match = kOffset.match(timezone_str);
    if (!match.hasMatch()) {
        return;
    }
    bool ok = false;
    const int offset = match.captured(1).toInt(&ok);
    if (ok) {
        timezone_offset_ = offset;
    }
}

QString TimeUtils::seconds_to_time_format(std::optional<double> seconds) {
    if (!seconds || !(*seconds > 0)) {
        return QStringLiteral("00:00:00");
    }
    return duration_text(*seconds);
}

QString TimeUtils::seconds_to_time_format_relative(std::optional<double> seconds) {
    if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds)) {
        return QStringLiteral("00:00:00");
    }
    return duration_text(std::fmod(*seconds, static_cast<double>(kSecondsPerDay)));
}

QStringList TimeUtils::calculate_start_times(const QString& control_start_time,
                                             int start_interval_seconds, int group_count) {
    // \z, not $: a $ would also accept a line end after the minutes.
    static const QRegularExpression kStartTime(
        QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5]?[0-9])\\z"));
    const QRegularExpressionMatch match = kStartTime.match(control_start_time);
    qint64 first = 0;
    qint64 step = start_interval_seconds;
    if (match.hasMatch()) {
        first = match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60;
    } else {
        Console::print(QStringLiteral("Грешка при изчисляване на стартови времена: "
                                      "невалиден начален час \"%1\" (очаква се ЧЧ:ММ)")
                           .arg(control_start_time));
        // The series a minute apart from 09:00, on the clock: the 61st group starts at 10:00:00.
        first = 9 * 3600;
        step = 60;
    }
    QStringList times;
    for (int i = 0; i < group_count; ++i) {
        times.append(time_of_day_text(first + i * step));
    }
    return times;
}

QDateTime TimeUtils::get_local_time() const {
    return clock_->now().toOffsetFromUtc(kLocalOffsetSeconds);
}

QString TimeUtils::format_datetime(std::optional<QDateTime> dt, const QString& format_str) const {
    const QDateTime when = dt ? *dt : get_local_time();
    std::tm fields{};
    fields.tm_year = when.date().year() - 1900;
    fields.tm_mon = when.date().month() - 1;
    fields.tm_mday = when.date().day();
    fields.tm_hour = when.time().hour();
    fields.tm_min = when.time().minute();
    fields.tm_sec = when.time().second();
    fields.tm_wday = when.date().dayOfWeek() % 7;
    fields.tm_yday = when.date().dayOfYear() - 1;
    const std::string pattern = format_str.toStdString();
    if (pattern.empty()) {
        return {};
    }
    std::string buffer(64 + pattern.size() * 8, '\0');
    const size_t length = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &fields);
    buffer.resize(length);
    return QString::fromStdString(buffer);
}

qint64 TimeUtils::fix_unix_overflow(qint64 unix_timestamp) const {
    constexpr qint64 kSuspect = 4000000000LL;
    if (unix_timestamp <= kSuspect) {
        return unix_timestamp;
    }
    const qint64 corrected = unix_timestamp - kOverflowStep;
    if (corrected > 30000000 && corrected < 40000000) {
        Console::print(QStringLiteral("⚠️ Коригиран timestamp от %1 на %2")
                           .arg(unix_timestamp)
                           .arg(corrected));
        return corrected;
    }
    return unix_timestamp;
}

QDateTime TimeUtils::device_time_to_local(qint64 unix_timestamp) const {
    // Beyond about 2.9e11 seconds the years leave 1 to 9999 anyway; this keeps addSecs in range.
    constexpr qint64 kFarFuture = 400000000000LL;
    if (unix_timestamp > kFarFuture) {
        throw std::out_of_range("датата е извън допустимия обхват");
    }
    return in_local_zone(base_date_.addSecs(unix_timestamp));
}

QString TimeUtils::convert_unix_to_local(std::optional<qint64> unix_timestamp) const {
    if (!unix_timestamp || *unix_timestamp <= 0) {
        return QStringLiteral("N/A");
    }
    try {
        return device_time_to_local(fix_unix_overflow(*unix_timestamp)).toString(kDateTimePattern);
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при конвертиране на unix_timestamp %1: %2")
                           .arg(*unix_timestamp)
                           .arg(error_text(error)));
        return QStringLiteral("N/A");
    }
}

std::optional<QDateTime>
TimeUtils::convert_unix_to_datetime(std::optional<qint64> unix_timestamp) const {
    if (!unix_timestamp || *unix_timestamp <= 0) {
        return std::nullopt;
    }
    try {
        return device_time_to_local(fix_unix_overflow(*unix_timestamp));
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при конвертиране на unix_timestamp %1: %2")
                           .arg(*unix_timestamp)
                           .arg(error_text(error)));
        return std::nullopt;
    }
}

QString TimeUtils::calculate_real_time_from_uptime(qint64 sync_unix, qint64 sync_uptime,
                                                   qint64 current_uptime) const {
    if (sync_unix <= 0) {
        return QStringLiteral("N/A");
    }
    try {
        // The sum is repaired once more inside convert_unix_to_local, as for any device time.
        return convert_unix_to_local(
            checked_sum(fix_unix_overflow(sync_unix), current_uptime, sync_uptime));
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral("Грешка при изчисляване на реално време: %1").arg(error_text(error)));
        return QStringLiteral("N/A");
    }
}

QString TimeUtils::convert_timestamp_to_time(qint64 timestamp,
                                             std::optional<QDateTime> /*event_date*/) const {
    try {
        if (timestamp > 1000000000LL) {
            constexpr qint64 kLargestUnixSeconds = 253402300799LL; // 9999-12-31 23:59:59 UTC
            if (timestamp > kLargestUnixSeconds) {
                throw std::out_of_range("датата е извън допустимия обхват");
            }
            return in_local_zone(QDateTime::fromSecsSinceEpoch(timestamp, Qt::UTC))
                .toString(kDateTimePattern);
        }
        if (timestamp > 30000000 && timestamp < 40000000) {
            return convert_unix_to_local(timestamp);
        }
        if (timestamp < 100000) {
            return hms_text(floor_mod(floor_div(timestamp, 3600), 24),
                            floor_div(floor_mod(timestamp, 3600), 60), floor_mod(timestamp, 60));
        }
        return QStringLiteral("НЕПОЗНАТ(%1)").arg(timestamp);
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при конвертиране на timestamp %1: %2")
                           .arg(timestamp)
                           .arg(error_text(error)));
        return QStringLiteral("N/A");
    }
}

std::optional<SyncRecord>
TimeUtils::_find_best_sync_for_device(const std::vector<SyncRecord>& sync_records, int device_id,
                                      qint64 device_uptime) {
    constexpr int kStartDevice = 13;
    std::optional<SyncRecord> best;
    for (const SyncRecord& record : sync_records) {
        const bool same_device = record.deviceId == device_id || record.deviceId == kStartDevice;
        if (!same_device || record.deviceSeconds > device_uptime) {
            continue;
        }
        if (!best || device_uptime - record.deviceSeconds < device_uptime - best->deviceSeconds) {
            best = record;
        }
    }
    return best;
}

RealTime TimeUtils::convert_device_time_to_real(const QString& /*card_uid*/, int device_id,
                                                qint64 device_uptime,
                                                const std::vector<SyncRecord>& sync_records,
                                                std::optional<QDateTime> /*event_date*/) const {
    const RealTime none{0, QStringLiteral("N/A"), QStringLiteral("none")};
    try {
        const std::optional<SyncRecord> sync =
            _find_best_sync_for_device(sync_records, device_id, device_uptime);
        if (!sync || sync->unixTime <= 0) {
            return none;
        }
        const qint64 device_time =
            checked_sum(fix_unix_overflow(sync->unixTime), device_uptime, sync->deviceSeconds);
        return {device_time, convert_unix_to_local(device_time),
                QStringLiteral("sync%1").arg(sync->deviceId)};
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral("Грешка при конвертиране на време: %1").arg(error_text(error)));
        return none;
    }
}

std::optional<QDateTime> TimeUtils::get_internet_time(const InternetTimeSources& sources) const {
    std::optional<QDateTime> when = query_ntp(sources);
    if (!when) {
        when = query_http(sources);
    }
    if (!when) {
        return std::nullopt;
    }
    // Shown as the wall-clock time of UTC+2, like every other time of this class.
    return when->toOffsetFromUtc(kLocalOffsetSeconds);
}

} // namespace tarvik
