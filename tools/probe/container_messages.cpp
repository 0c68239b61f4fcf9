/*
 * Points standard output at a temporary file while an object lives, then restores it and returns
 * the captured text as lines; if the set-up fails, nothing is captured.
 */
#include "container_messages.h"

#include <unistd.h>

namespace halvera::tools {

ContainerMessages::ContainerMessages() {
    std::fflush(stdout);
    scratch_ = std::tmpfile();
    savedStdout_ = scratch_ != nullptr ? dup(STDOUT_FILENO) : -1;
    if (savedStdout_ >= 0) dup2(fileno(scratch_), STDOUT_FILENO);
}

ContainerMessages::~ContainerMessages() { finish(); }

std::vector<std::string> ContainerMessages::finish() {
    std::vector<std::string> lines;
    if (savedStdout_ < 0) {
        if (scratch_ != nullptr) std::fclose(scratch_);
        scratch_ = nullptr;
        return lines;
    }
    // Buffered text must reach the temporary file before the descriptor is restored, or it would
    // appear on the real output.
    std::fflush(stdout);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
    // Marks the capture as ended, so the destructor's call does nothing more.
    savedStdout_ = -1;

    std::rewind(scratch_);
    std::string line;
    for (int c = std::fgetc(scratch_); c != EOF; c = std::fgetc(scratch_)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(scratch_);
    scratch_ = nullptr;
    return lines;
}

}  // namespace halvera::tools
