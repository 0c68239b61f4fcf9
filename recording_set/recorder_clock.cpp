// Calendar arithmetic on the recorder's clock, with no time zone anywhere:
// the days-from-civil conversion of the proleptic Gregorian calendar.
#include "recording_set/recorder_clock.h"

#include <charconv>
#include <cstdio>

namespace halvera::recording_set {
namespace {

// Division that rounds down where C++ rounds toward zero: -1 ms over a day's length gives day -1,
// not 0. Times before 1970 depend on this to land in the right day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a date.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    year -= month <= 2;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 gives the days before each month: 0, 31, 61, 92 and
    // so on.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and the day of the era 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + dayOfEra - 719468;
}

bool leapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to be 1 to 12, as it indexes the table.
int daysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `digits` decimal digits at the front of `text`.
std::optional<int> takeDigits(std::string_view& text, std::size_t digits) {
    // The text is shortened only on success; a failed call leaves it as it was.
    if (text.size() < digits) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(digits);
    return value;
}

bool takeChar(std::string_view& text, char wanted) {
    if (text.empty() || text.front() != wanted) return false;
    text.remove_prefix(1);
    return true;
}

// "HH:MM:SS" as milliseconds; `maxHour` bounds the hours.
std::optional<std::int64_t> takeTimeOfDay(std::string_view& text, int maxHour) {
    // A failure part way leaves the text partly consumed, so callers give up on it and do not try
    // another form.
    const auto hour = takeDigits(text, 2);
    if (!hour || *hour > maxHour || !takeChar(text, ':')) return std::nullopt;
    const auto minute = takeDigits(text, 2);
    if (!minute || *minute > 59 || !takeChar(text, ':')) return std::nullopt;
    const auto second = takeDigits(text, 2);
    if (!second || *second > 59) return std::nullopt;
    return ((std::int64_t{*hour} * 60 + *minute) * 60 + *second) * kMsPerSecond;
}

std::string twoDigits(std::int64_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
    return text;
}

}  // namespace

CivilTime civilTimeOf(std::int64_t clockMs) {
    const std::int64_t days = floorDiv(clockMs, kMsPerDay);
    // Rounding down keeps this within 0 to 86399999 even before 1970: -1 ms is day -1 with
    // 86399999 left, which reads 23:59:59.999.
    std::int64_t inDay = clockMs - days * kMsPerDay;
    CivilTime time;
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = floorDiv(shifted, 146097);
    const std::int64_t dayOfEra = shifted - era * 146097;
    // Takes the leap days out before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1
    // is 145999, which stays in year 399; without the last term it would spill into year 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula of daysFromCivil: day 306 gives 1532 / 153 = 10, which is January,
    // and the day of the month is then 306 - 306 + 1 = 1.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February go back to the calendar year they were moved out of.
    time.year = yearOfEra + era * 400 + (time.month <= 2);
    time.millisecond = static_cast<int>(inDay % 1000);
    inDay /= 1000;
    time.second = static_cast<int>(inDay % 60);
    time.minute = static_cast<int>(inDay / 60 % 60);
    time.hour = static_cast<int>(inDay / 3600);
    return time;
}

std::optional<std::int64_t> clockMsOf(const CivilTime& time) {
    // The month is tested first because daysInMonth may be called only with a valid one.
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > daysInMonth(time.year, time.month) ||
        time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59 || time.millisecond < 0 || time.millisecond > 999)
        return std::nullopt;
    return daysFromCivil(time.year, time.month, time.day) * kMsPerDay +
           ((std::int64_t{time.hour} * 60 + time.minute) * 60 + time.second) * kMsPerSecond + time.millisecond;
}

std::int64_t startOfDay(std::int64_t clockMs) { return floorDiv(clockMs, kMsPerDay) * kMsPerDay; }

std::string clockTextToSecond(std::int64_t clockMs) {
    const CivilTime time = civilTimeOf(clockMs);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(time.year), time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

std::string clockText(std::int64_t clockMs) {
    return clockTextToSecond(clockMs) + '.' + std::to_string(civilTimeOf(clockMs).millisecond / 100);
}

std::string timeOfDayText(std::int64_t clockMs) {
    const CivilTime time = civilTimeOf(clockMs);
    return twoDigits(time.hour) + ':' + twoDigits(time.minute) + ':' + twoDigits(time.second);
}

std::string durationText(std::int64_t ms) {
    const bool negative = ms < 0;
    // The sign is set aside first, so a negative length is cut to whole seconds like a positive
    // one: -90500 ms gives "-0:01:30".
    std::int64_t seconds = (negative ? -ms : ms) / kMsPerSecond;
    const std::int64_t days = seconds / 86400;
    seconds %= 86400;
    const std::string clock = twoDigits(seconds / 60 % 60) + ':' + twoDigits(seconds % 60);
    std::string text = negative ? "-" : "";
    if (days > 0) return text + std::to_string(days) + "d " + twoDigits(seconds / 3600) + ':' + clock;
    return text + std::to_string(seconds / 3600) + ':' + clock;
}

// The sign covers days and time together: "-1d01:00:00" is -(86400000 + 3600000) = -90000000.
std::optional<std::int64_t> parseClockCorrection(std::string_view text) {
    std::int64_t sign = 1;
    if (takeChar(text, '-')) sign = -1;
    else takeChar(text, '+');
    std::int64_t days = 0;
    if (const std::size_t d = text.find('d'); d != std::string_view::npos) {
        const std::string_view digits = text.substr(0, d);
        // Six characters at most keep the days far from overflowing once turned into milliseconds.
        if (digits.empty() || digits.size() > 6) return std::nullopt;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), days);
        // from_chars stops quietly at the first character it cannot use, so the end is checked
        // too; "4xd" is refused here.
        if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
        text.remove_prefix(d + 1);
    }
    // Hours stop at 23, so a longer shift has to use the day part: "25:00:00" is refused,
    // "1d01:00:00" accepted.
    const auto time = takeTimeOfDay(text, 23);
    if (!time || !text.empty()) return std::nullopt;
    return sign * (days * kMsPerDay + *time);
}

std::string clockCorrectionText(std::int64_t ms) {
    const std::int64_t magnitude = ms < 0 ? -ms : ms;
    const std::int64_t days = magnitude / kMsPerDay;
    const std::string sign = ms < 0 ? "-" : "+";
    // The remainder is less than a day, so it can be written as a time of day. Zero gives
    // "+00:00:00", and parts of a second are dropped.
    return sign + (days > 0 ? std::to_string(days) + "d" : "") + timeOfDayText(magnitude % kMsPerDay);
}

std::optional<std::int64_t> parseClockTime(std::string_view text, std::int64_t firstDayMs) {
    // Length alone tells the two forms apart: "HH:MM:SS" has 8 characters, the form with a date
    // 19.
    if (text.size() == 8) {
        const auto time = takeTimeOfDay(text, 23);
        if (!time || !text.empty()) return std::nullopt;
        return firstDayMs + *time;
    }
    CivilTime civil;
    const auto year = takeDigits(text, 4);
    if (!year || !takeChar(text, '-')) return std::nullopt;
    const auto month = takeDigits(text, 2);
    if (!month || !takeChar(text, '-')) return std::nullopt;
    const auto day = takeDigits(text, 2);
    // takeChar leaves the text alone when the character differs, so the "T" can still be tried
    // after the space.
    if (!day || !(takeChar(text, ' ') || takeChar(text, 'T'))) return std::nullopt;
    const auto time = takeTimeOfDay(text, 23);
    if (!time || !text.empty()) return std::nullopt;
    civil.year = *year;
    civil.month = *month;
    civil.day = *day;
    // The time fields of `civil` are still zero, so this yields midnight, and it is here that a
    // month 13 or a 30 February is refused.
    const auto midnight = clockMsOf(civil);
    if (!midnight) return std::nullopt;
    return *midnight + *time;
}

}  // namespace halvera::recording_set
