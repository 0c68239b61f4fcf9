/*
 * Turns a signed offset text into seconds by peeling it from the left: sign, optional day count up
 * to the 'd', then exactly eight characters of clock time. Any part that does not fit yields
 * nothing.
 */
#include "tools/common/clock_offset.h"

#include <charconv>

namespace halvera::tools {
namespace {

// A number of digits only; nothing when there are none or anything else
// stands among them.
std::optional<std::int64_t> digits(std::string_view text) {
    // from_chars would take a leading minus, so the first character is checked here. Nine digits
    // at most keep the seconds well inside 64 bits.
    if (text.empty() || text.size() > 9 || text[0] < '0' || text[0] > '9') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> parseClockOffset(std::string_view text) {
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const std::int64_t sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
    std::int64_t days = 0;
    if (const auto d = text.find('d'); d != std::string_view::npos) {
        const auto count = digits(text.substr(0, d));
        if (!count) return std::nullopt;
        days = *count;
        text.remove_prefix(d + 1);
    }
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const auto hours = digits(text.substr(0, 2)), minutes = digits(text.substr(3, 2)), seconds = digits(text.substr(6, 2));
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
    // "+1d02:03:04" gives 26 hours, 1563 minutes, then 93784 seconds; the sign covers the days
    // too.
    return sign * (((days * 24 + *hours) * 60 + *minutes) * 60 + *seconds);
}

}  // namespace halvera::tools
