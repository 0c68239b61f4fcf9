/*
 * Writes time-stamped events to standard error; each overload asks the same switch first, so while
 * it is off no clock is read and nothing is formatted.
 */
#include "platform/display/picture_trace.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/logging/log_categories.h"

namespace halvera::display {
namespace {

// Counts from the steady clock's unspecified start, so only differences between stamps mean
// anything.
std::int64_t nowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool pictureTraceOn() {
    // Decided once, by the first call: changing the variable or the category later has no effect.
    // A value of "0" also turns it on.
    static const bool on = [] {
        const char* value = std::getenv("HALVERA_TRACE_PICTURES");
        return (value != nullptr && *value != '\0') || logging::picture().isDebugEnabled();
    }();
    return on;
}

void tracePictureEvent(const char* event) {
    if (pictureTraceOn()) std::fprintf(stderr, "picture-trace %s %" PRId64 "\n", event, nowMicroseconds());
}

void tracePictureEvent(const char* event, std::int64_t value) {
    if (pictureTraceOn())
        std::fprintf(stderr, "picture-trace %s %" PRId64 " %" PRId64 "\n", event, nowMicroseconds(), value);
}

void tracePictureEvent(const char* event, std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    // One call prints the whole line, so events from several threads do not mix within it.
    if (pictureTraceOn())
        std::fprintf(stderr, "picture-trace %s %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\n", event,
                     nowMicroseconds(), a, b, c, d);
}

}  // namespace halvera::display
