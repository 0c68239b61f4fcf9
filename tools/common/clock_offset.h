// A correction of the recorder's clock as the tools take it on their
// command lines: "±[DAYSd]HH:MM:SS", such as "-01:00:00" (an hour behind)
// or "+400d00:00:00" (a clock that went back to its first day after a
// power cut). The sign is required.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace halvera::tools {

// The correction in seconds; nothing when the text is not of that form.
std::optional<std::int64_t> parseClockOffset(std::string_view text);

}  // namespace halvera::tools
