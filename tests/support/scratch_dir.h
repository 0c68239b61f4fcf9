// A folder of its own for each test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halvera::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }
    // Names of everything in the folder.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

}  // namespace halvera::test
