#include "recording_set/camera_name.h"

namespace halvera::recording_set {

std::string cameraOf(std::string_view fileName) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Walk back over the name for the last run of digits long enough to be a date.
    std::size_t end = fileName.size();
    while (end > 0) {
        while (end > 0 && !isDigit(fileName[end - 1])) --end;
        std::size_t begin = end;
        while (begin > 0 && isDigit(fileName[begin - 1])) --begin;
        if (end - begin >= kDateDigitsAtLeast) return std::string(fileName.substr(0, begin));
        end = begin;
    }
    return std::string(fileName);
}

}  // namespace halvera::recording_set
