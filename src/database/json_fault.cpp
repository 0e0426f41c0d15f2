#include "database/json_fault.h"

#include <QList>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace tarvik {

namespace {

using Json = nlohmann::json;

// The first fault of a text the JSON reader refuses: where the reader stopped (bytes read, the
// faulty one included) and whether it was a number too large to hold.
class FirstFault final : public nlohmann::json_sax<Json> {
public:
    std::size_t bytes_read = 0;
    std::size_t token_bytes = 0;
    bool number_too_large = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& error) override {
        bytes_read = position;
        token_bytes = last_token.size();
        number_too_large = error.id == kNumberOverflow;
        return false;
    }

private:
    // The JSON reader's id of "number overflow".
    static constexpr int kNumberOverflow = 406;
};

// Line and character (both from 1) of the byte at `offset`, counting characters, not bytes.
QString place_of(const QByteArray& bytes, std::size_t offset) {
    const QByteArray before = bytes.left(static_cast<qsizetype>(offset));
    const qsizetype line_start = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype character = QString::fromUtf8(before.mid(line_start)).toUcs4().size() + 1;
    return QStringLiteral("ред %1, знак %2").arg(line).arg(character);
}

} // namespace

QString json_fault(const QByteArray& bytes) {
    FirstFault fault;
    Json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &fault);
    if (fault.number_too_large) {
        return QStringLiteral("%1 (твърде голямо число)")
            .arg(place_of(bytes, fault.bytes_read - std::min(fault.bytes_read, fault.token_bytes)));
    }
    // The reader counts the faulty byte (or the end of the text) among those it read.
    return place_of(bytes, fault.bytes_read == 0 ? 0 : fault.bytes_read - 1);
}

} // namespace tarvik
