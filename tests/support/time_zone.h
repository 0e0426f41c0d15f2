#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tarvik::test {

// While it lives, the process keeps local time in another zone (a POSIX rule such as
// "EET-2EEST,M3.5.0/3,M10.5.0/4" needs no zone files); the earlier zone comes back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* earlier = std::getenv("TZ")) {
            earlier_ = earlier;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (earlier_) {
            ::setenv("TZ", earlier_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> earlier_;
};

} // namespace tarvik::test
