/*
 * Expands command-line names into one list of recordings, keeping the order of the names. Folders
 * are gathered through the recording-set code, which gets quietOutline as its reader; everything
 * else passes through unexamined. Notes and empty folders are collected for the caller to report,
 * as nothing is printed here.
 */
#include "tools/common/set_input.h"

#include <filesystem>
#include <system_error>

#include "recording_set/recording_set.h"
#include "tools/common/container_messages.h"

namespace halvera::tools {
namespace {

namespace fs = std::filesystem;

void takeFolder(const std::string& folder, SetInput& input) {
    const recording_set::SetContents contents = recording_set::gatherSet({fs::path(folder)}, quietOutline);
    for (const auto& left : contents.leftOut) input.notes.push_back(left.path.string() + " left out: " + left.reason);
    // Must come before chosenCamera is used, as there is no camera to index.
    if (contents.cameras.empty()) {
        input.emptyFolders.push_back(folder);
        return;
    }
    // A folder alone names no file, so its first camera in name order is taken.
    const auto& taken = contents.cameras[contents.chosenCamera];
    for (const auto& recording : taken.recordings) input.recordings.push_back(recording.path.string());
    std::string note = folder + ": camera " + taken.camera + ", " + std::to_string(taken.recordings.size()) +
                       (taken.recordings.size() == 1 ? " recording" : " recordings");
    if (contents.cameras.size() > 1) {
        note += " (also in it:";
        for (std::size_t i = 0; i < contents.cameras.size(); ++i)
            if (i != contents.chosenCamera) note += " " + contents.cameras[i].camera;
        note += ")";
    }
    input.notes.push_back(std::move(note));
}

}  // namespace

std::optional<custommp4::RecordingOutline> quietOutline(const std::string& path) {
    // Needs a name: an unnamed temporary would stop collecting before the library is called. Its
    // destructor drops the lines.
    ContainerMessages messages;
    return custommp4::readRecordingOutline(path);
}

SetInput setInputOf(const std::vector<std::string>& names) {
    SetInput input;
    for (const std::string& name : names) {
        std::error_code ignored;
        // With an error code the test does not throw; a missing path counts as no folder and stays
        // in the list as a recording.
        if (fs::is_directory(name, ignored))
            takeFolder(name, input);
        else
            input.recordings.push_back(name);
    }
    return input;
}

}  // namespace halvera::tools
