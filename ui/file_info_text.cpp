/*
 * Formats the facts with snprintf in two passes, one to measure and one to write.
 */
#include "ui/file_info_text.h"

#include <cstdio>
#include <vector>

#include "ui/ui_texts.h"

namespace halvera::ui {

std::string fileInfoText(const RecordingFacts& facts) {
    // Part seconds are cut off: 3725900 ms gives 3725, shown as 01:02:05.
    const std::int32_t seconds = facts.durationMs / 1000;
    const std::string answer(facts.hasAudio ? kFileInfoYes : kFileInfoNo);
    const char* format = "File Name: %s\r\nTotal Time:  %02d:%02d:%02d \r\nVideo Width:   %d\r\nVideo Height:   %d\r\nHas Audio:  %s";
    const auto fill = [&](char* out, std::size_t size) {
        return std::snprintf(out, size, format, facts.path.c_str(), seconds / 3600, (seconds / 60) % 60, seconds % 60,
                             facts.width, facts.height, answer.c_str());
    };
    // Given a null buffer, snprintf only returns the length, which leaves out the terminating
    // zero, hence the + 1.
    std::vector<char> text(static_cast<std::size_t>(fill(nullptr, 0)) + 1);
    fill(text.data(), text.size());
    return std::string(text.data());
}

}  // namespace halvera::ui
