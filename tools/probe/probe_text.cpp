// The text forms of a probe report: the full one of halvera-probe and the
// short one of halvera-recinfo.
#include <cmath>
#include <ctime>
#include <sstream>

#include "tools/probe/recording_probe.h"

namespace halvera::tools {
namespace {

// The full report names this many key frames and then only the last; the limit on gaps below
// serves the sound holes too.
constexpr std::size_t kKeyFramesShown = 12;
constexpr std::size_t kGapsShown = 12;

// Ends at the first zero byte or at the array's end. Only printable ASCII goes out as it is, so
// that a damaged header cannot break the line or send control characters to a terminal.
template <std::size_t N>
std::string text(const std::array<char, N>& chars) {
    std::string out;
    for (char c : chars) {
        if (c == '\0') break;
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            // The high four bits, then the low four: E9 gives 14 and 9, written as \xe9.
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

std::string dateText(std::int64_t seconds, const char* format) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // The "?" stays when gmtime_r cannot express the time as a date.
    char buffer[32] = "?";
    if (gmtime_r(&time, &parts) != nullptr) std::strftime(buffer, sizeof buffer, format, &parts);
    return buffer;
}

// A stored time in seconds and its date; under a correction of the
// recorder's clock also the corrected date (not for a time of 0, which
// gives none).
std::string utcTime(std::uint32_t seconds, std::int64_t correctionMs) {
    // The stored number comes first and is never corrected, so that it can be compared with the
    // file. With 7200 and a correction of -3600000 ms, the dates read 02:00:00 and, corrected,
    // 01:00:00.
    std::string out = std::to_string(seconds) + " (" + dateText(seconds, "%Y-%m-%d %H:%M:%S UTC");
    if (correctionMs != 0 && seconds != 0)
        out += "; corrected " + dateText(std::int64_t{seconds} + correctionMs / 1000, "%Y-%m-%d %H:%M:%S");
    return out + ")";
}

std::string times(const StreamTimes& t) {
    // Tests only `first` and then reads `last` as well, so the two must be set together. The
    // result brings its own leading comma, so a stream without frames adds nothing to the line.
    if (!t.first) return "";
    return ", " + std::to_string(*t.first) + " ms to " + std::to_string(*t.last) + " ms";
}

std::string soundLine(const ProbeReport& r) {
    if (!r.hasSound) return "none";
    std::ostringstream out;
    out << r.audioFrames << " frames of " << r.audioFrameSize << " bytes";
    // The division counts eight samples to the millisecond, so 160 samples give 20 ms; 8.0 keeps
    // the fraction, as 164 give 20.5. With 0 samples the bracket is left out.
    if (r.samplesPerAudioFrame != 0)
        out << " (" << r.samplesPerAudioFrame << " samples, " << r.samplesPerAudioFrame / 8.0 << " ms each)";
    out << times(r.audioTimes);
    return out.str();
}

// Prints the fields as stored; only the two dates can show a correction, through utcTime. The
// conversion to unsigned makes the presence flags print as numbers.
void writeHeader(std::ostringstream& out, const ProbeReport& r, std::int64_t correctionMs) {
    const auto& h = r.header;
    out << "  header\n"
        << "    file properties  size " << h.file.objectSize << ", text \"" << text(h.file.fileText) << "\", created "
        << utcTime(h.file.creationTime, correctionMs) << ", ended " << utcTime(h.file.endTime, correctionMs)
        << ", length " << h.file.length
        << ", video present " << unsigned{h.file.videoPresent} << ", audio present " << unsigned{h.file.audioPresent}
        << "\n"
        << "    video stream     size " << h.video.objectSize << ", time scale " << h.video.timeScale << ", "
        << h.video.width << "x" << h.video.height << ", " << h.video.frameRate << " frames/s, codec \""
        << text(h.video.codec) << "\"\n"
        << "    audio stream     size " << h.audio.objectSize << ", time scale " << h.audio.timeScale << ", "
        << h.audio.channelCount << " channel(s), " << h.audio.bitsPerSample << " bits, " << h.audio.sampleRate
        << " Hz, codec \"" << text(h.audio.codec) << "\", frame size " << h.audio.frameSize << ", frame duration "
        << h.audio.frameDuration << " ms\n"
        << "    sect             size " << h.sect.objectSize << ", " << h.sect.segmentCount << " segment(s)\n";
}

void writeSegments(std::ostringstream& out, const ProbeReport& r) {
    // The first number counts the segments in the report, the second is what the header claims; in
    // a damaged file they can differ.
    out << "  segments (" << r.segments.size() << " of " << r.header.sect.segmentCount << ")\n"
        << "    #   position       size      start        end   video/capacity   audio/capacity  key frames\n";
    for (std::size_t i = 0; i < r.segments.size(); ++i) {
        const auto& s = r.segments[i];
        char line[200];
        // The widths match the heading above, so the two must be changed together. The size passed
        // to snprintf keeps a long line within the buffer.
        std::snprintf(line, sizeof line, "    %-3zu %9lld %10u %10u %10u %7u/%-8u %7u/%-8u %u%s\n", i,
                      static_cast<long long>(s.view.position), s.view.segmentSize, s.view.startTime, s.view.endTime,
                      s.view.videoCount, s.view.videoCapacity, s.view.audioCount, s.view.audioCapacity, s.keyFrames,
                      s.videoTableRead && s.audioTableRead ? "" : "  (tables unreadable)");
        out << line;
    }
}

// Where the time line starts (frame stamps below are on the recorder's
// clock, from there), the correction of that clock when one is applied,
// and, with a creation time, the wall-clock time of the first and the last
// frame.
void writeTimeLine(std::ostringstream& out, const ProbeReport& r, std::int64_t correctionMs) {
    // The end is summed in 64 bits, so that a late start and a long duration do not wrap round at
    // 32.
    out << "  time line        from " << r.startMs << " ms (the first segment's start) to "
        << std::int64_t{r.startMs} + r.durationMs << " ms\n";
    if (correctionMs != 0) out << "  times of day     " << correctedClockText(correctionMs) << "\n";
    const StreamTimes frames = frameTimes(r);
    // Without a frame there is no clock line; past this test `last` is read unchecked, as in
    // times().
    if (!frames.first) return;
    const auto first = wallClock(r, *frames.first, false, correctionMs);
    const auto last = wallClock(r, *frames.last, false, correctionMs);
    // Written only when both times exist, so the line never shows one end alone.
    if (first && last) out << "  clock            first frame " << *first << ", last frame " << *last << "\n";
}

void writeKeyFrames(std::ostringstream& out, const ProbeReport& r) {
    out << "  key frames       " << r.keyFrames.size();
    // For 30 key frames this writes twelve times, and the line after it adds "..." and the
    // thirtieth, so the reader still sees where they end.
    for (std::size_t i = 0; i < r.keyFrames.size() && i < kKeyFramesShown; ++i)
        out << (i == 0 ? ": " : ", ") << r.keyFrames[i].time << " ms";
    if (r.keyFrames.size() > kKeyFramesShown) out << ", ... " << r.keyFrames.back().time << " ms";
    out << "\n";
}

// The gaps of the time line and the holes in the sound, with their times,
// the first few of each.
void writeGaps(std::ostringstream& out, const ProbeReport& r) {
    out << "  gaps             ";
    // The limit is printed from the constant, in whole seconds, so the text follows when the
    // constant changes.
    if (r.gaps.empty()) out << "none (no pause of more than " << kLongestPauseMs / 1000 << " s)";
    else out << r.gaps.size() << " of more than " << kLongestPauseMs / 1000 << " s with no frame:";
    for (std::size_t i = 0; i < r.gaps.size() && i < kGapsShown; ++i)
        out << (i == 0 ? " " : ", ") << r.gaps[i].after << " ms to " << r.gaps[i].before << " ms ("
            << r.gaps[i].lengthMs() << " ms)";
    // With 15 gaps twelve are written out and this adds ", and 3 more".
    if (r.gaps.size() > kGapsShown) out << ", and " << r.gaps.size() - kGapsShown << " more";
    out << "\n";
    // Without sound the line is left out altogether, as "none" would read like sound with no
    // holes.
    if (!r.hasSound) return;
    out << "  sound holes      ";
    if (r.soundHoles.empty()) out << "none";
    else out << r.soundHoles.size() << " where sound frames are missing:";
    for (std::size_t i = 0; i < r.soundHoles.size() && i < kGapsShown; ++i) {
        const SoundHole& hole = r.soundHoles[i];
        out << (i == 0 ? " " : ", ") << hole.from << " ms to " << hole.to << " ms (" << hole.missingFrames
            << (hole.missingFrames == 1 ? " frame)" : " frames)");
    }
    if (r.soundHoles.size() > kGapsShown) out << ", and " << r.soundHoles.size() - kGapsShown << " more";
    out << "\n";
}

}  // namespace

// Builds the full report from the parts above. A recording that did not open gets its state,
// problems and container messages only, since there are no figures to show.
std::string textReport(const ProbeReport& r, std::int64_t correctionMs) {
    std::ostringstream out;
    out << r.path << ": " << r.statusName() << "\n";
    if (r.opened) {
        out << "  file size        " << r.fileSize << " bytes\n"
            << "  picture          " << r.width << "x" << r.height << "\n"
            << "  duration         " << r.durationMs << " ms\n";
        writeTimeLine(out, r, correctionMs);
        out << "  video            " << r.videoFrames << " frames" << times(r.videoTimes);
        if (r.videoFrames != 0) out << ", the longest " << r.longestVideoFrame << " bytes";
        out << "\n";
        writeKeyFrames(out, r);
        out << "  sound            " << soundLine(r) << "\n";
        writeGaps(out, r);
        writeHeader(out, r, correctionMs);
        writeSegments(out, r);
    }
    // Stands outside the test for an opened file, so that one that cannot be opened still says
    // why.
    if (!r.problems.empty()) {
        out << "  problems\n";
        for (const auto& p : r.problems) out << "    " << p.kind << ": " << p.message << "\n";
    }
    if (!r.containerMessages.empty()) {
        out << "  container messages\n";
        for (const auto& line : r.containerMessages) out << "    " << line << "\n";
    }
    return out.str();
}

// Takes no clock correction because it prints no time of day: its times are the frame stamps in
// milliseconds.
std::string shortTextReport(const ProbeReport& r) {
    std::ostringstream out;
    out << r.path << "\n";
    if (r.opened) {
        out << "  picture   " << r.width << "x" << r.height << "\n"
            << "  duration  " << r.durationMs << " ms\n"
            << "  video     " << r.videoFrames << " frames (" << r.keyFrames.size() << " key frames)"
            << times(r.videoTimes) << "\n"
            << "  sound     " << soundLine(r) << "\n";
    }
    out << "  state     " << r.statusName();
    if (!r.problems.empty()) {
        out << ": " << r.problems.front().message;
        // Only the first problem is spelled out; with three, the line ends with "(and 2 more; see
        // halvera-probe)".
        if (r.problems.size() > 1) out << " (and " << r.problems.size() - 1 << " more; see halvera-probe)";
    }
    out << "\n";
    return out.str();
}

}  // namespace halvera::tools
