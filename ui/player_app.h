// The application: takes the recording from the command line, hands it to
// the main window and runs the window until it closes; then the program ends.
#pragma once

namespace halvera::ui {

class PlayerApp {
public:
    // The program's start; the result is the process's exit status.
    int run(int& argc, char** argv);
};

}  // namespace halvera::ui
