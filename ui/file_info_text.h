// The text of the file information box.
#pragma once

#include <cstdint>
#include <string>

namespace halvera::ui {

struct RecordingFacts {
    std::string path;
    std::int32_t durationMs;
    std::int32_t width;
    std::int32_t height;
    bool hasAudio;
};

// "File Name: ...\r\nTotal Time:  hh:mm:ss \r\nVideo Width:   ...\r\n
//  Video Height:   ...\r\nHas Audio:  Yes|No"
std::string fileInfoText(const RecordingFacts& facts);

}  // namespace halvera::ui
