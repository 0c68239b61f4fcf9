#include "playback/playback_texts.h"

namespace halvera::playback {

std::string openFailureText(std::string_view path) {
    std::string text = "Unkown file format! The file path: \r\n\r\n\t\"";
    text += path;
    text += "\"\t\t\r\n";
    return text;
}

}  // namespace halvera::playback
