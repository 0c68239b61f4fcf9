#include "player_app.h"
#include "program_info.h"

int main(int argc, char** argv) {
    if (const auto status = halvera::ui::answerProgramInfo(argc, argv)) return *status;
    return halvera::ui::PlayerApp().run(argc, argv);
}
