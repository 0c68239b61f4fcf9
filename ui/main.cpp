extern "C" {
#include <libavutil/log.h>
}

#include "ui/player_app.h"
#include "ui/program_info.h"

int main(int argc, char** argv) {
    if (const auto status = halvera::ui::answerProgramInfo(argc, argv)) return *status;
    // The decoder tells of units it cannot decode through its results; a
    // recording that starts between key frames would otherwise fill the
    // terminal with libavcodec's notes on each of them. They can be had in
    // the halvera.video logging category.
    av_log_set_level(AV_LOG_QUIET);
    return halvera::ui::PlayerApp().run(argc, argv);
}
