// Feeds arbitrary bytes to the reader's line parser, as bytes and as the same text, and checks
// that both give one result and that nothing fails inside.

#include "base/console.h"
#include "rfid/parser.h"

#include <cstdint>
#include <cstdlib>

namespace {

const tarvik::ManualClock& fixed_clock() {
    static const tarvik::ManualClock clock;
    return clock;
}

void install_failing_console() {
    // With debug mode on, the parser prints only when something unexpected failed inside.
    static const bool installed = [] {
        tarvik::Console::set_sink([](const QString&) { std::abort(); });
        return true;
    }();
    (void)installed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    install_failing_console();
    using tarvik::RFIDParser;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = RFIDParser::decode_utf8(bytes);
    const auto from_bytes = RFIDParser::parse_data(bytes, true, fixed_clock());
    const auto from_text = RFIDParser::parse_data(text, true, fixed_clock());
    if (from_bytes != from_text) {
        std::abort();
    }
    if (from_bytes && from_bytes->card_id.isEmpty()) {
        std::abort();
    }
    (void)RFIDParser::extract_unix_from_raw(text);
    return 0;
}
