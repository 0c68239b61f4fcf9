/*
 * Builds the messages that need a value filled in, the recording's path or the number of pictures
 * passed over.
 */
#include "playback/playback_texts.h"

#include "container/custommp4.h"

namespace halvera::playback {

std::string openFailureText(std::string_view path) {
    std::string text = "Unkown file format! The file path: \r\n\r\n\t\"";
    text += path;
    text += "\"\t\t\r\n";
    return text;
}

std::string oversizedFramesText(std::uint32_t count) {
    // Integer division gives whole mebibytes, so a bound between two of them is told as the lower
    // one.
    const std::string bound = std::to_string(CUSTOMMP4_MAX_FRAME_LENGTH / (1024 * 1024)) + " MiB";
    if (count == 1) return "1 picture of this recording is larger than " + bound + " and cannot be shown; it is passed over.";
    return std::to_string(count) + " pictures of this recording are larger than " + bound +
           " and cannot be shown; they are passed over.";
}

}  // namespace halvera::playback
