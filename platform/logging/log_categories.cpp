#include "platform/logging/log_categories.h"

namespace halvera::logging {

// Debug and info are off until rules turn them on.
Q_LOGGING_CATEGORY(container, "halvera.container", QtWarningMsg)
Q_LOGGING_CATEGORY(playback, "halvera.playback", QtWarningMsg)
Q_LOGGING_CATEGORY(sound, "halvera.sound", QtWarningMsg)
Q_LOGGING_CATEGORY(video, "halvera.video", QtWarningMsg)
Q_LOGGING_CATEGORY(ui, "halvera.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(picture, "halvera.picture", QtWarningMsg)

void enableAll() {
    // The picture trace writes three lines a picture for the benches: only
    // when asked for by name.
    QLoggingCategory::setFilterRules(QStringLiteral("halvera.*=true\nhalvera.picture=false"));
}

}  // namespace halvera::logging
