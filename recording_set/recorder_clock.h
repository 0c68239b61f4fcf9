// The recorder's clock: times of day held as milliseconds since 1970 as the
// recorder's header stores them, shown as that clock wrote them (the stored
// seconds read as UTC, never turned into the viewer's zone), a clock
// correction that shifts every time shown and asked for, and the texts
// that give and take such times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvera::recording_set {

inline constexpr std::int64_t kMsPerSecond = 1000;
inline constexpr std::int64_t kMsPerDay = 86'400'000;

struct CivilTime {
    std::int64_t year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The calendar date and time of day of a clock time, on the clock as stored.
CivilTime civilTimeOf(std::int64_t clockMs);
// The clock time of a date and time of day; nothing for a date that does
// not exist (2026-02-30) or a time of day out of range.
std::optional<std::int64_t> clockMsOf(const CivilTime& time);
// Midnight at the start of the day of `clockMs`.
std::int64_t startOfDay(std::int64_t clockMs);

// "2026-12-16 14:00:05.3": to the tenth of a second, tenths cut, not rounded.
std::string clockText(std::int64_t clockMs);
// "2026-12-16 14:00:05".
std::string clockTextToSecond(std::int64_t clockMs);
// "14:00:05".
std::string timeOfDayText(std::int64_t clockMs);
// A length of time: "0:00:09", "25:00:00" past a day is "1d 01:00:00".
std::string durationText(std::int64_t ms);

// A clock correction as the user gives it, "±[DAYSd]HH:MM:SS"
// ("-01:00:00", "+400d00:00:00"); the sign may be left out for a forward
// shift. Nothing for any other text.
std::optional<std::int64_t> parseClockCorrection(std::string_view text);
// The text of a correction in the same form: "+0d01:00:00" is "+01:00:00".
std::string clockCorrectionText(std::int64_t ms);

// A time the user asks for: "YYYY-MM-DD HH:MM:SS" (also with a "T" between
// the date and the time), or "HH:MM:SS" on the day that starts at
// `firstDayMs`. Nothing for any other text.
std::optional<std::int64_t> parseClockTime(std::string_view text, std::int64_t firstDayMs);

}  // namespace halvera::recording_set
