// An opt-in trace of the picture path for the picture benchmark: with the
// environment variable HALVERA_TRACE_PICTURES set (to anything but empty),
// or the logging category halvera.picture on (QT_LOGGING_RULES),
// each event is written to standard error as one line
// "picture-trace EVENT MICROSECONDS [VALUES]", the microseconds taken on the
// steady clock. Standard output is never used. Without the variable the
// trace costs one test of a flag.
#pragma once

#include <cstdint>

namespace halvera::display {

bool pictureTraceOn();
void tracePictureEvent(const char* event);
void tracePictureEvent(const char* event, std::int64_t value);
void tracePictureEvent(const char* event, std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

}  // namespace halvera::display
