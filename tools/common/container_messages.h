// The container library reports its diagnostics as fixed lines. The tools
// keep their own output clean by taking those lines through the library's
// message handler while they call it, and report them in their own words.
#pragma once

#include <string>
#include <vector>

namespace halvera::tools {

// While alive, the library's diagnostic lines are collected here instead of
// being printed; `finish` gives the default back and returns the lines.
class ContainerMessages {
public:
    ContainerMessages();
    ~ContainerMessages();
    ContainerMessages(const ContainerMessages&) = delete;
    ContainerMessages& operator=(const ContainerMessages&) = delete;

    std::vector<std::string> finish();

private:
    static void take(void* context, const char* line);

    std::vector<std::string> lines_;
    std::string partial_;
    bool collecting_ = true;
};

}  // namespace halvera::tools
