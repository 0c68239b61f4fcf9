// The container library reports its diagnostics as fixed lines. The tools
// keep their own output clean by taking those lines through the library's
// message handler while they call it, and report them in their own words.
#pragma once

#include <string>
#include <vector>

namespace halvera::tools {

// While alive, the library's diagnostic lines raised on the thread that
// made it are collected here instead of being printed; `finish` (on that
// thread) ends the collecting and returns the lines. Threads collect side
// by side, each its own lines; once none collects, the library prints them
// again.
class ContainerMessages {
public:
    ContainerMessages();
    ~ContainerMessages();
    ContainerMessages(const ContainerMessages&) = delete;
    ContainerMessages& operator=(const ContainerMessages&) = delete;

    std::vector<std::string> finish();

private:
    static void take(void* context, const char* line);

    ContainerMessages* outer_;  // the thread's collector before this one
    std::vector<std::string> lines_;
    std::string partial_;
    bool collecting_ = true;
};

}  // namespace halvera::tools
