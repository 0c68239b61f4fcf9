// The container library prints its diagnostics on standard output. The
// tools keep their own output clean by catching those lines while they call
// the library, and report them in their own words.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace halvera::tools {

// While alive, whatever is written to standard output goes to a scratch file
// instead; `finish` puts standard output back and returns the lines caught.
class ContainerMessages {
public:
    ContainerMessages();
    ~ContainerMessages();
    ContainerMessages(const ContainerMessages&) = delete;
    ContainerMessages& operator=(const ContainerMessages&) = delete;

    std::vector<std::string> finish();

private:
    std::FILE* scratch_ = nullptr;
    int savedStdout_ = -1;
};

}  // namespace halvera::tools
