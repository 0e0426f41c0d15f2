/*
 * Checks TimeUtils::get_internet_time against loopback fakes: an NTP server on UDP and an HTTP
 * server on TCP. Each fake runs on its own thread, on a port the system picks. Every test starts
 * its servers first and passes their ports through loopback(). It then compares the result as text
 * at an offset of +2 hours and reads the servers' request counters to see which source was asked
 * and how often.
 */
#include "support/printers.h"
#include "utils/time_utils.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// Loopback servers of the test's own, each served by a thread of its own because the time query
// blocks the test's thread while it waits.
class FakeServer {
public:
    virtual ~FakeServer() { stop(); }

    quint16 port() const { return port_; }
    int requests() const { return requests_; }

protected:
    // Blocks until the new thread has bound its socket and reported the port through the promise,
    // so port() is valid once the constructor returns. serve must poll stop in short waits, or the
    // join in stop() would not return.
    template <typename Serve> void start(Serve serve) {
        std::promise<quint16> bound;
        std::future<quint16> port = bound.get_future();
        thread_ =
            std::thread([this, serve, bound = std::move(bound)]() mutable { serve(bound, stop_); });
        port_ = port.get();
    }

    // Only raises the flag; the serving loops see it within one 20 ms wait.
    void stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Atomic because the serving thread counts while the test thread reads.
    std::atomic<int> requests_{0};

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    quint16 port_ = 0;
};

class FakeNtpServer : public FakeServer {
public:
    // A server that stays silent when no time is given.
    explicit FakeNtpServer(std::optional<QDateTime> answer) {
        start([this, answer](std::promise<quint16>& bound, std::atomic<bool>& stop) {
            QUdpSocket socket;
            socket.bind(QHostAddress::LocalHost, 0);
            bound.set_value(socket.localPort());
            // Every datagram read counts as one request, whether it is answered or not.
            while (!stop) {
                if (!socket.waitForReadyRead(20)) {
                    continue;
                }
                while (socket.hasPendingDatagrams()) {
                    const QNetworkDatagram request = socket.receiveDatagram();
                    ++requests_;
                    if (answer) {
                        socket.writeDatagram(request.makeReply(reply_for(*answer)));
                    }
                }
            }
        });
    }

private:
    // Fills only the mode byte and the NTP transmit timestamp at bytes 40 to 47, each word most
    // significant byte first. The fraction is in units of 2^-32 s: for kNow's 250 ms, (250 << 32)
    // / 1000 = 1073741824, a quarter of 2^32.
    static QByteArray reply_for(const QDateTime& when) {
        QByteArray reply(48, '\0');
        reply[0] = 0x1C; // version 3, server mode
        const qint64 msecs = when.toMSecsSinceEpoch();
        const auto seconds = static_cast<quint32>(msecs / 1000 + 2208988800LL);
        const auto fraction = static_cast<quint32>(((msecs % 1000) << 32) / 1000);
        for (int i = 0; i < 4; ++i) {
            reply[40 + i] = static_cast<char>(seconds >> (24 - 8 * i));
            reply[44 + i] = static_cast<char>(fraction >> (24 - 8 * i));
        }
        return reply;
    }
};

class FakeHttpServer : public FakeServer {
public:
    FakeHttpServer(int status, QByteArray body) {
        start([this, status, body](std::promise<quint16>& bound, std::atomic<bool>& stop) {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            bound.set_value(server.serverPort());
            while (!stop) {
                if (server.waitForNewConnection(20)) {
                    answer(server.nextPendingConnection(), status, body);
                }
            }
        });
    }

    // Locked because answer() writes it on the serving thread; it stays empty until a request
    // arrives.
    QByteArray request_line() const {
        std::lock_guard lock(mutex_);
        return request_line_;
    }

private:
    // Reads until the blank line that ends the headers, or until a second passes with nothing new.
    // The request line is the text before the first CRLF, kept even if the headers never complete.
    void answer(QTcpSocket* client, int status, const QByteArray& body) {
        QByteArray request;
        while (!request.contains("\r\n\r\n") && client->waitForReadyRead(1000)) {
            request += client->readAll();
        }
        {
            std::lock_guard lock(mutex_);
            request_line_ = request.left(request.indexOf("\r\n"));
        }
        ++requests_;
        // Content-Length and Connection: close tell the client where the body ends.
        client->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        client->waitForBytesWritten(1000);
        client->disconnectFromHost();
        if (client->state() != QAbstractSocket::UnconnectedState) {
            client->waitForDisconnected(1000);
        }
        // The socket taken from nextPendingConnection is deleted here once it is closed.
        delete client;
    }

    mutable std::mutex mutex_;
    QByteArray request_line_;
};

// A loopback port on which nothing answers.
quint16 closed_port() {
    // The server is destroyed on return, so nothing listens on the port it was given.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

InternetTimeSources loopback(quint16 ntp_port, quint16 http_port) {
    return {"127.0.0.1", ntp_port, "127.0.0.1", http_port, 300ms};
}

// 17:32:47.250 UTC; the tests expect it shown as 19:32:47.250 at +02:00.
const QDateTime kNow(QDate(2026, 12, 15), QTime(17, 32, 47, 250), Qt::UTC);

// The HTTP body's year-2000 time would show if HTTP were used; the HTTP server must see no
// request.
TEST(InternetTime, NtpAnswerComesFirstInUtcPlusTwo) {
    FakeNtpServer ntp(kNow);
    FakeHttpServer http(200, R"({"datetime": "2000-01-01T00:00:00Z"})");
    const auto when = TimeUtils().get_internet_time(loopback(ntp.port(), http.port()));
    ASSERT_TRUE(when.has_value());
    EXPECT_EQ(when->offsetFromUtc(), 7200);
    EXPECT_EQ(when->toString("dd.MM.yyyy HH:mm:ss.zzz"), "15.12.2026 19:32:47.250");
    EXPECT_EQ(http.requests(), 0);
}

// The silent NTP server is asked exactly once before HTTP is tried. Each case is the same moment:
// 17:32:47 UTC, 19:32:47 at +02:00 and 12:32:47 at -05:00 all show as 19:32:47. It is shown to the
// millisecond, with .123456 giving .123 and .5 giving .500.
TEST(InternetTime, SilentNtpFallsBackToHttp) {
    struct Case {
        const char* body;
        const char* expected;
    };
    // The service's time in UTC, with fractions of microseconds, and in a zone of its own.
    const Case cases[] = {
        {R"({"abbreviation": "EET", "datetime": "2026-12-15T17:32:47.123456Z"})",
         "15.12.2026 19:32:47.123"},
        {R"({"datetime": "2026-12-15T19:32:47.5+02:00", "x": 1})", "15.12.2026 19:32:47.500"},
        {R"({"datetime": "2026-12-15T12:32:47-05:00"})", "15.12.2026 19:32:47.000"},
    };
    for (const Case& c : cases) {
        FakeNtpServer ntp(std::nullopt);
        FakeHttpServer http(200, c.body);
        const auto when = TimeUtils().get_internet_time(loopback(ntp.port(), http.port()));
        ASSERT_TRUE(when.has_value()) << c.body;
        EXPECT_EQ(when->offsetFromUtc(), 7200);
        EXPECT_EQ(when->toString("dd.MM.yyyy HH:mm:ss.zzz"), c.expected) << c.body;
        EXPECT_EQ(ntp.requests(), 1);
        EXPECT_EQ(http.request_line(), "GET /api/ip HTTP/1.1");
    }
}

// Error statuses, a redirect with no target, a body that is not JSON, a datetime that is no string
// or no date, and a missing datetime key must each give no time after exactly one HTTP request.
TEST(InternetTime, NothingWhenBothFail) {
    struct Case {
        int status;
        QByteArray body;
    };
    const Case cases[] = {{500, R"({"datetime": "2026-12-15T17:32:47Z"})"},
                          {404, ""},
                          {302, ""},
                          {200, "not json"},
                          {200, R"({"datetime": 17})"},
                          {200, R"({"datetime": "yesterday"})"},
                          {200, R"({"utc_datetime": "2026-12-15T17:32:47Z"})"}};
    for (const Case& c : cases) {
        FakeNtpServer ntp(std::nullopt);
        FakeHttpServer http(c.status, c.body);
        EXPECT_FALSE(TimeUtils().get_internet_time(loopback(ntp.port(), http.port())).has_value())
            << c.status << " " << c.body.toStdString();
        EXPECT_EQ(http.requests(), 1);
    }
}

// Both ports are closed and the 300 ms time-outs apply, so the whole query must end within 3 s.
TEST(InternetTime, NoServersAtAllIsBoundedByTheTimeOuts) {
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(TimeUtils().get_internet_time(loopback(closed_port(), closed_port())).has_value());
    EXPECT_LT(elapsed.elapsed(), 3000);
}

} // namespace
} // namespace tarvik
