/*
 * Writes a JSON value as the compact text of stored lists by walking it recursively. write_value
 * handles the containers, passes strings to write_string and reals to write_real, and leaves null,
 * booleans and whole numbers to the library's dump. Every writer appends to one output string.
 */
#include "utils/compact_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvik {

namespace {

void write_string(const std::string& text, std::string& out) {
    out += '"';
    // Works byte by byte. Bytes from 0x80 up pass through, so UTF-8 text such as Cyrillic stays
    // unescaped; only ASCII control bytes, the quote and the backslash are escaped.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                std::array<char, 8> escape{};
                std::snprintf(escape.data(), escape.size(), "\\u%04x", byte);
                out += escape.data();
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Python's float repr: shortest round-trip digits, positional for exponents from -4 to 15,
// scientific otherwise ("1e-05", "1e+16"), always with a decimal point or an exponent.
void write_real(double value, std::string& out) {
    // NaN and the infinities are written as the bare words NaN, Infinity and -Infinity.
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    std::array<char, 64> buffer{};
    // Scientific format without a precision gives the shortest digits that read back to the same
    // double, so 60.0 yields "6e+01".
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific);
    (void)error;
    const std::string scientific(buffer.data(), end);
    const auto e = scientific.find('e');
    const int exponent = std::stoi(scientific.substr(e + 1));
    std::string digits = scientific.substr(0, e);
    const bool negative = digits.front() == '-';
    if (negative) {
        digits.erase(0, 1);
    }
    // Only the mantissa digits remain, without sign or point, so "6e+01" leaves digits "6" and
    // exponent 1.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    if (negative) {
        out += '-';
    }
    // Exponents below -4, or 16 and above, stay scientific with at least two exponent digits: 1e16
    // prints as "1e+16" and 0.000015 as "1.5e-05".
    if (exponent < -4 || exponent >= 16) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.' + digits.substr(1);
        }
        std::array<char, 16> tail{};
        std::snprintf(tail.data(), tail.size(), "e%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        out += tail.data();
    } else if (exponent < 0) {
        // A negative exponent puts -exponent-1 zeros after "0.", so 0.001 ("1e-03") prints as
        // "0.001".
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        // Otherwise exponent+1 digits form the whole part. For 60.0, digits "6" and whole 2 give
        // one padding zero plus ".0", so "60.0"; 1234.5 ("1.2345e+03") splits into "1234" and "5".
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, whole) + '.' + digits.substr(whole);
        }
    }
}

void write_value(const nlohmann::ordered_json& value, std::string& out) {
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        out += '{';
        bool first = true;
        // ordered_json keeps insertion order, so keys come out in the order they were added or
        // read.
        for (const auto& [key, item] : value.items()) {
            if (!first) {
                out += ", ";
            }
            first = false;
            write_string(key, out);
            out += ": ";
            write_value(item, out);
        }
        out += '}';
        break;
    }
    case nlohmann::json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) {
                out += ", ";
            }
            first = false;
            write_value(item, out);
        }
        out += ']';
        break;
    }
    case nlohmann::json::value_t::string:
        write_string(value.get_ref<const std::string&>(), out);
        break;
    case nlohmann::json::value_t::number_float:
        write_real(value.get<double>(), out);
        break;
    // A discarded value prints as null.
    case nlohmann::json::value_t::discarded:
        out += "null";
        break;
    default: // null, booleans and whole numbers print as JSON has them
        out += value.dump();
        break;
    }
}

} // namespace

std::string to_compact_json(const nlohmann::ordered_json& value) {
    std::string out;
    write_value(value, out);
    return out;
}

} // namespace tarvik
