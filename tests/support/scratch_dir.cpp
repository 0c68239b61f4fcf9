/*
 * Gives each ScratchDir object a new folder under the temporary directory, named by process id and
 * a counter shared by the process, and deletes it with its contents on destruction.
 */
#include "tests/support/scratch_dir.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

namespace halvera::test {

ScratchDir::ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("halvera-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // A destructor must not throw, so a failed removal is dropped.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    // The order is whatever the file system gives, not sorted.
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace halvera::test
