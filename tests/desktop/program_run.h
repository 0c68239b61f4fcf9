// Runs one of the project's programs as a child process and collects what
// it printed and how it ended.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace halvera::test {

struct ProgramRun {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // exit status, or the signal number
    std::string out;
    std::string err;
};

// `environment` entries replace or, with an empty value, remove variables
// of this process's environment.
ProgramRun runProgram(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {});

}  // namespace halvera::test
