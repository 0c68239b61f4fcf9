#include "ui/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

#include "container/custommp4.h"
#include "platform/logging/log_categories.h"

namespace halvera::ui {
namespace {

// libavcodec's notes (a unit it cannot decode, a missing reference) say
// why a picture did not come; they go to halvera.video, never to the
// terminal by default.
void forwardCodecNote(void* source, int level, const char* format, std::va_list args) {
    if (level > AV_LOG_VERBOSE || !logging::video().isDebugEnabled()) return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line(source, level, format, args, line, sizeof line, &printPrefix);
    const std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    qCDebug(logging::video, "libavcodec: %s", line);
}

// The reader's lines keep their place on standard output.
void forwardContainerLine(void*, const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (!logging::container().isDebugEnabled()) return;
    const std::size_t length = std::strlen(line);
    qCDebug(logging::container, "%.*s", static_cast<int>(length > 0 && line[length - 1] == '\n' ? length - 1 : length),
            line);
}

}  // namespace

bool asksForVerbose(const QStringList& arguments) { return arguments.contains(QStringLiteral("--verbose")); }

void routeDiagnostics(bool verbose) {
    if (verbose) logging::enableAll();
    av_log_set_callback(forwardCodecNote);
    custommp4_set_message_handler(forwardContainerLine, nullptr);
}

}  // namespace halvera::ui
