// Gathers a set of recordings from what the user opened (files, folders or
// both): every candidate's outline is read, what is not a recording with
// pictures is left out and named, and the rest are grouped into cameras by
// file name and ordered by their first picture on the recorder's clock.
// No index table is read here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "container/custommp4_outline.h"
#include "recording_set/set_recording.h"

namespace halvera::recording_set {

struct LeftOutFile {
    std::filesystem::path path;
    std::string reason;  // "not a recording", "no pictures"
};

inline constexpr const char* kNotARecording = "not a recording";
inline constexpr const char* kNoPictures = "no pictures";

struct CameraRecordings {
    std::string camera;
    // Ordered by first picture, then by file name.
    std::vector<SetRecording> recordings;
};

struct SetContents {
    // In camera name order.
    std::vector<CameraRecordings> cameras;
    std::vector<LeftOutFile> leftOut;
    // The camera that plays: the one of the first file named, or for a
    // folder first the first camera in name order. Meaningless without cameras.
    std::size_t chosenCamera = 0;
    // Outlines read, for whoever wants to know what opening the set cost.
    std::size_t outlinesRead = 0;
};

using OutlineReader = std::function<std::optional<custommp4::RecordingOutline>(const std::string& path)>;

// The set of `paths`: files stand for themselves, folders for the
// recordings directly in them. `readOutline` is the container's by default.
SetContents gatherSet(const std::vector<std::filesystem::path>& paths,
                      const OutlineReader& readOutline = custommp4::readRecordingOutline);

// Orders recordings by first picture, then by file name.
void orderByFirstPicture(std::vector<SetRecording>& recordings);

}  // namespace halvera::recording_set
