// The JSON form of probe reports. Its shape is documented in
// tools/probe/README.md and only ever grows by new keys.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "recording_set/recorder_clock.h"
#include "tools/probe/probe_many.h"
#include "tools/probe/recording_probe.h"
#include "tools/probe/set_probe.h"

namespace halvera::tools {
namespace {

// Whether `s` is valid UTF-8, so that it can stand in a JSON string as is.
bool validUtf8(const std::string& s) {
    // Each round takes one character: its first byte tells how many bytes must follow. For C3 A9
    // `extra` is 1, A9 passes the test and `i` moves on by 2.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        // C0 and C1 could only begin overlong forms, and F5 and above lie past the last code
        // point; like a stray following byte, they end in the last branch and fail.
        if (c >= 0xC2 && c < 0xE0) extra = 1;
        else if (c >= 0xE0 && c < 0xF0) extra = 2;
        else if (c >= 0xF0 && c < 0xF5) extra = 3;
        else if (c >= 0x80) return false;
        // The size is tested first, so a sequence cut off by the end of the text, such as a final
        // C3, fails without a read past the end.
        for (std::size_t k = 1; k <= extra; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// A JSON string. Text that is not UTF-8 (a path of other bytes, the header's
// texts) has each byte above 127 escaped as the Latin-1 character.
std::string quoted(const std::string& s, bool utf8) {
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && !utf8)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out.push_back(ch);
        }
    }
    return out + "\"";
}

// Decided for the text as a whole: one bad byte makes every byte above 127 an escape, those of
// well-formed sequences included.
std::string quoted(const std::string& s) { return quoted(s, validUtf8(s)); }

// For the header's fixed-size texts, which end at the first zero byte or, when there is none, at
// the array's end. Bytes above 127 are always escaped here, even when they would pass as UTF-8.
template <std::size_t N>
std::string quoted(const std::array<char, N>& chars) {
    std::string s;
    for (char c : chars) {
        if (c == '\0') break;
        s.push_back(c);
    }
    return quoted(s, false);
}

// JSON has no form for NaN or infinity, which a damaged header may hold, so they become null.
// Other values take the stream's default of six significant digits: 29.97 stays 29.97.
std::string number(float value) {
    if (!std::isfinite(value)) return "null";
    std::ostringstream out;
    out << value;
    return out.str();
}

// An absent value is null, so that it cannot be mistaken for a real 0.
template <typename T>
std::string optional(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "null";
}

// A frame's wall-clock time, corrected, as a JSON string, or null.
std::string clock(const ProbeReport& r, const std::optional<std::uint32_t>& stamp, std::int64_t correctionMs) {
    // There are two ways to null: no frame gave a stamp, or wallClock has no time for it.
    if (!stamp) return "null";
    const auto time = wallClock(r, *stamp, true, correctionMs);
    return time ? "\"" + *time + "\"" : "null";
}

// Gives the header's fields as stored: creation_time and end_time do not take the clock
// correction, unlike first_frame_utc and last_frame_utc. The presence flags are converted to
// unsigned so that they print as numbers, not as characters.
std::string header(const custommp4::HeaderObjects& h) {
    std::ostringstream out;
    out << "{\"file_properties\": {\"object_size\": " << h.file.objectSize << ", \"file_text\": "
        << quoted(h.file.fileText) << ", \"creation_time\": " << h.file.creationTime
        << ", \"end_time\": " << h.file.endTime << ", \"length\": " << h.file.length
        << ", \"video_present\": " << unsigned{h.file.videoPresent} << ", \"audio_present\": "
        << unsigned{h.file.audioPresent} << "},\n"
        << "     \"video_stream\": {\"object_size\": " << h.video.objectSize << ", \"time_scale\": " << h.video.timeScale
        << ", \"width\": " << h.video.width << ", \"height\": " << h.video.height
        << ", \"frame_rate\": " << number(h.video.frameRate) << ", \"codec\": " << quoted(h.video.codec) << "},\n"
        << "     \"audio_stream\": {\"object_size\": " << h.audio.objectSize << ", \"time_scale\": " << h.audio.timeScale
        << ", \"channel_count\": " << h.audio.channelCount << ", \"bits_per_sample\": " << h.audio.bitsPerSample
        << ", \"sample_rate\": " << h.audio.sampleRate << ", \"codec\": " << quoted(h.audio.codec)
        << ", \"frame_size\": " << h.audio.frameSize << ", \"frame_duration\": " << h.audio.frameDuration << "},\n"
        << "     \"sect\": {\"object_size\": " << h.sect.objectSize << ", \"segment_count\": " << h.sect.segmentCount
        << "}}";
    return out.str();
}

// Makes one element of "recordings". writeJsonReport calls it from several threads at once, so it
// must keep to its arguments and its own stream.
std::string recording(const ProbeReport& r, std::int64_t correctionMs) {
    std::ostringstream out;
    out << "  {\"path\": " << quoted(r.path) << ", \"status\": \"" << r.statusName()
        << "\", \"exit_status\": " << r.exitStatus() << ",\n   \"container_messages\": [";
    for (std::size_t i = 0; i < r.containerMessages.size(); ++i)
        out << (i ? ", " : "") << quoted(r.containerMessages[i]);
    out << "],\n   \"problems\": [";
    for (std::size_t i = 0; i < r.problems.size(); ++i) {
        const auto& p = r.problems[i];
        out << (i ? ",\n     " : "\n     ") << "{\"kind\": " << quoted(p.kind) << ", \"segment\": " << optional(p.segment)
            << ", \"message\": " << quoted(p.message) << "}";
    }
    out << "],\n";
    // A recording that did not open has the same keys, with null or an empty list, so a reader
    // need not test whether a key exists. A key added to the form below needs its place here too.
    if (!r.opened) {
        out << "   \"file_size\": null, \"header\": null, \"segments\": [], \"totals\": null, \"duration_ms\": null,"
               " \"start_time_ms\": null, \"first_frame_utc\": null, \"last_frame_utc\": null, \"width\": null, \"height\": null, \"video\": null, \"sound\": null,"
               " \"gaps\": null}";
        return out.str();
    }
    out << "   \"file_size\": " << r.fileSize << ",\n   \"header\": " << header(r.header) << ",\n   \"segments\": [";
    for (std::size_t i = 0; i < r.segments.size(); ++i) {
        const auto& s = r.segments[i];
        // "tables_read" covers both tables: one that could not be read is enough to make it false.
        out << (i ? ",\n     " : "\n     ") << "{\"index\": " << i << ", \"position\": " << s.view.position
            << ", \"size\": " << s.view.segmentSize << ", \"start_time\": " << s.view.startTime
            << ", \"end_time\": " << s.view.endTime << ", \"video_frames\": " << s.view.videoCount
            << ", \"video_capacity\": " << s.view.videoCapacity << ", \"audio_frames\": " << s.view.audioCount
            << ", \"audio_capacity\": " << s.view.audioCapacity << ", \"key_frames\": " << s.keyFrames
            << ", \"tables_read\": " << (s.videoTableRead && s.audioTableRead ? "true" : "false") << "}";
    }
    // Only the two _utc values are corrected; start_time_ms and the stamps in "video", "sound" and
    // "gaps" stay as the recording has them. The frame counts appear in "totals" and again in
    // their streams, from the same fields.
    out << "],\n   \"totals\": {\"segments\": " << r.segments.size() << ", \"video_frames\": " << r.videoFrames
        << ", \"audio_frames\": " << r.audioFrames << "},\n   \"duration_ms\": " << r.durationMs
        << ", \"start_time_ms\": " << r.startMs << ", \"first_frame_utc\": " << clock(r, frameTimes(r).first, correctionMs)
        << ", \"last_frame_utc\": " << clock(r, frameTimes(r).last, correctionMs) << ", \"width\": " << r.width << ", \"height\": " << r.height << ",\n   \"video\": {\"frames\": "
        << r.videoFrames << ", \"first_time\": " << optional(r.videoTimes.first)
        << ", \"last_time\": " << optional(r.videoTimes.last) << ", \"longest_frame\": " << r.longestVideoFrame
        << ", \"key_frames\": [";
    for (std::size_t i = 0; i < r.keyFrames.size(); ++i)
        out << (i ? ", " : "") << "{\"frame\": " << r.keyFrames[i].frame << ", \"time\": " << r.keyFrames[i].time << "}";
    out << "]},\n   \"sound\": {\"present\": " << (r.hasSound ? "true" : "false") << ", \"frames\": " << r.audioFrames
        << ", \"frame_size\": " << r.audioFrameSize << ", \"samples_per_frame\": " << r.samplesPerAudioFrame
        << ", \"first_time\": " << optional(r.audioTimes.first) << ", \"last_time\": " << optional(r.audioTimes.last)
        << ", \"holes\": [";
    for (std::size_t i = 0; i < r.soundHoles.size(); ++i) {
        const SoundHole& hole = r.soundHoles[i];
        out << (i ? ", " : "") << "{\"from_time\": " << hole.from << ", \"to_time\": " << hole.to
            << ", \"length_ms\": " << hole.lengthMs() << ", \"missing_frames\": " << hole.missingFrames << "}";
    }
    out << "]},\n   \"gaps\": [";
    // An empty list here means that no gap was found, while null, written above, means that the
    // recording did not open.
    for (std::size_t i = 0; i < r.gaps.size(); ++i)
        out << (i ? ", " : "") << "{\"after_time\": " << r.gaps[i].after << ", \"before_time\": " << r.gaps[i].before
            << ", \"length_ms\": " << r.gaps[i].lengthMs() << "}";
    out << "]}";
    return out.str();
}

// A time on the recorder's clock as stored: "2026-12-16T12:00:00.000Z".
std::string isoClock(std::int64_t clockMs) {
    const recording_set::CivilTime t = recording_set::civilTimeOf(clockMs);
    char text[48] = {};
    // The quotes are part of the format, so callers write the result as it is; passing it through
    // quoted() would escape them.
    std::snprintf(text, sizeof text, "\"%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ\"", static_cast<long long>(t.year),
                  t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    return text;
}

// The messages alone, for the short entries of a set; kinds and segments stand in the recording's
// full entry under "recordings".
std::string problemMessages(const ProbeReport& r) {
    std::string out = "[";
    for (std::size_t i = 0; i < r.problems.size(); ++i) out += (i ? ", " : "") + quoted(r.problems[i].message);
    return out + "]";
}

// Makes one element of "sets". Two pairs of lists are read by a common index: leftOutReports
// beside contents.leftOut, and reports beside the timeline's recordings. Each pair must keep the
// same order and length, or a state would be printed with the wrong file.
std::string set(const SetProbe& s, std::int64_t correctionMs) {
    const auto& timeline = s.timeline;
    // A time on the recorder's clock as it is shown: corrected.
    const auto shown = [correctionMs](std::int64_t clockMs) { return isoClock(clockMs + correctionMs); };
    std::ostringstream out;
    out << "  {\"folder\": " << quoted(s.folder) << ", \"exit_status\": " << s.exitStatus() << ", \"camera\": "
        << (timeline.empty() ? "null" : quoted(s.camera())) << ", \"other_cameras\": [";
    // The comma hangs on this flag and not on the index, because the chosen camera is skipped:
    // when it is number 0, number 1 is written first and must have no comma before it.
    bool first = true;
    for (std::size_t i = 0; i < s.contents.cameras.size(); ++i) {
        if (i == s.contents.chosenCamera) continue;
        out << (first ? "" : ", ") << quoted(s.contents.cameras[i].camera);
        first = false;
    }
    out << "],\n   \"left_out\": [";
    for (std::size_t i = 0; i < s.contents.leftOut.size(); ++i)
        out << (i ? ", " : "") << "{\"path\": " << quoted(s.contents.leftOut[i].path.string())
            << ", \"reason\": " << quoted(s.contents.leftOut[i].reason)
            << ", \"status\": \"" << s.leftOutReports[i].statusName() << "\"}";
    out << "],\n";
    // Has to return before the code below, which takes the last span and so needs at least one.
    // The keys are the same as for a set with recordings.
    if (timeline.empty()) {
        out << "   \"first_picture_utc\": null, \"last_picture_utc\": null, \"length_ms\": null,"
               " \"recorded_ms\": null, \"recordings\": [], \"gaps\": []}";
        return out.str();
    }
    const auto gaps = timeline.gaps();
    // Recorded time is the length less all gaps: a length of 3600000 ms with gaps of 60000 and
    // 30000 gives 3510000. Lengths need no correction, which would move both ends alike.
    std::int64_t missing = 0;
    for (const auto& gap : gaps) missing += gap.lengthMs();
    // The last picture is taken from the recording that the last span names, not from the end of
    // the list of recordings.
    const auto& last = timeline.recordings()[timeline.spans().back().recording];
    out << "   \"first_picture_utc\": " << shown(timeline.originClockMs())
        << ", \"last_picture_utc\": " << shown(last.lastPictureClock()) << ", \"length_ms\": "
        << timeline.lengthMs() << ", \"recorded_ms\": " << timeline.lengthMs() - missing << ",\n   \"recordings\": [";
    // One flag for each recording, worked out once before the loop and read by the same index.
    const std::vector<bool> played = playedRecordings(timeline);
    for (std::size_t r = 0; r < timeline.recordings().size(); ++r) {
        const auto& recording = timeline.recordings()[r];
        out << (r ? ",\n     " : "\n     ") << "{\"path\": " << quoted(recording.path.string()) << ", \"status\": \""
            << s.reports[r].statusName() << "\", \"first_picture_utc\": " << shown(recording.firstPictureClock())
            << ", \"last_picture_utc\": " << shown(recording.lastPictureClock())
            << ", \"played\": " << (played[r] ? "true" : "false")
            << ", \"problems\": " << problemMessages(s.reports[r]) << "}";
    }
    out << "],\n   \"gaps\": [";
    // A gap's ends are positions on the timeline; clockOf turns them into clock times, which
    // `shown` then corrects.
    for (std::size_t g = 0; g < gaps.size(); ++g)
        out << (g ? ", " : "") << "{\"from_utc\": " << shown(timeline.clockOf(gaps[g].fromMs))
            << ", \"to_utc\": " << shown(timeline.clockOf(gaps[g].toMs)) << ", \"length_ms\": "
            << gaps[g].lengthMs() << "}";
    out << "]}";
    return out.str();
}

}  // namespace

// Hands the document to `write` in order, from the calling thread alone. A piece need not be JSON
// by itself; only all of them joined are.
void writeJsonReport(const JsonWriter& write, const std::vector<ProbeReport>& reports,
                     const std::vector<SetProbe>& sets, std::int64_t correctionMs) {
    std::string head = "{\"format\": \"halvera-probe\", \"version\": 1, \"clock_correction\": ";
    // Null tells a reader that the times are as the recorder stored them; otherwise the correction
    // is given both in milliseconds and as text.
    head += correctionMs == 0 ? std::string("null")
                              : "{\"ms\": " + std::to_string(correctionMs) + ", \"text\": " +
                                    quoted(recording_set::clockCorrectionText(correctionMs)) + "}";
    head += ", \"recordings\": [\n";
    write(head);
    // A batch of recordings' texts at a time, made side by side.
    constexpr std::size_t kBatch = 256;
    std::vector<std::string> texts;
    for (std::size_t from = 0; from < reports.size(); from += kBatch) {
        // Every slot exists before the threads start and each thread fills only its own, so no
        // lock is needed. At most 256 texts are held at a time: 600 reports go as 256, 256 and 88.
        texts.assign(std::min(kBatch, reports.size() - from), std::string());
        sideBySide(texts.size(), [&](std::size_t k) { texts[k] = recording(reports[from + k], correctionMs); });
        for (std::size_t k = 0; k < texts.size(); ++k) {
            // Tests the number in the whole list, not in the batch, so that the first text of a
            // later batch also gets its comma.
            if (from + k != 0) write(",\n");
            write(texts[k]);
        }
    }
    write("\n], \"sets\": [");
    for (std::size_t i = 0; i < sets.size(); ++i) {
        write(i != 0 ? ",\n" : "\n");
        write(set(sets[i], correctionMs));
    }
    // With no sets the list closes on the line it opened on, as "sets": [].
    write(sets.empty() ? "]}\n" : "\n]}\n");
}

// The same document gathered in a string, by a writer that appends each piece.
std::string jsonReport(const std::vector<ProbeReport>& reports, const std::vector<SetProbe>& sets,
                       std::int64_t correctionMs) {
    std::string out;
    writeJsonReport([&out](std::string_view piece) { out += piece; }, reports, sets, correctionMs);
    return out;
}

std::string jsonReport(const std::vector<ProbeReport>& reports) { return jsonReport(reports, {}); }

}  // namespace halvera::tools
