/*
 * Formats the facts of an export as a JSON report and as a plain text one. Both forms walk the
 * same ReportFacts: first the sources, then the output, then video and sound where the export has
 * them. Stamps go through momentOf, which turns them into time into the recording and, when the
 * recording has a creation time, a time of day, so the two reports agree on each moment. Nothing
 * is checked or measured here; the values are printed as the caller filled them in.
 */
#include "tools/export/export_report.h"

#include <cstdio>
#include <ctime>
#include <sstream>

namespace halvera::exporter {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test below for
        // control characters; the unsigned copy prevents that.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            // The escape takes six characters and the ending zero, which fits in eight.
            char escaped[8] = {};
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Milliseconds with three decimals, so nothing is rounded away: 2040 gives 2.040.
std::string seconds(std::int64_t ms) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.3f", double(ms) / 1000.0);
    return text;
}

// A stamp of the recording as seconds into it and as time of day.
struct Moment {
    std::int64_t intoMs = 0;
    std::optional<std::string> clock;
};

Moment momentOf(const SourceFacts& source, std::uint32_t stamp, std::int64_t offsetSeconds) {
    Moment m;
    // Worked out in 64 bits, so a stamp before the recording's start gives a negative time and
    // does not wrap round to a huge one.
    m.intoMs = std::int64_t{stamp} - source.startStamp;
    // A creation time of 0 means the recorder's clock is unknown; `clock` then stays empty, and no
    // date in 1970 is made up from it.
    if (source.creationTime != 0) m.clock = clockText(std::int64_t{source.creationTime} + offsetSeconds, m.intoMs);
    return m;
}

// A missing stamp is a bare null, while a stamp without a clock is still an object whose "clock"
// is null, so a reader can tell the two apart.
std::string jsonMoment(const SourceFacts& source, const std::optional<std::uint32_t>& stamp, std::int64_t offset) {
    if (!stamp) return "null";
    const Moment m = momentOf(source, *stamp, offset);
    return "{\"seconds\": " + seconds(m.intoMs) + ", \"clock\": " + (m.clock ? quoted(*m.clock) : "null") + "}";
}

std::string textMoment(const SourceFacts& source, const std::optional<std::uint32_t>& stamp, std::int64_t offset) {
    if (!stamp) return "none";
    const Moment m = momentOf(source, *stamp, offset);
    return seconds(m.intoMs) + " s" + (m.clock ? " (" + *m.clock + ")" : " (no clock)");
}

// The sign is taken off first, since division and remainder of a negative number would put a minus
// into each field. -3661 gives -01:01:01.
std::string offsetText(std::int64_t seconds) {
    const char sign = seconds < 0 ? '-' : '+';
    const std::int64_t s = seconds < 0 ? -seconds : seconds;
    char text[48] = {};
    // From a day up the days stand on their own: 90061 gives +1d01:01:01. Below that the hours
    // need no remainder by 24.
    if (s >= 86400)
        std::snprintf(text, sizeof text, "%c%lldd%02lld:%02lld:%02lld", sign, static_cast<long long>(s / 86400),
                      static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60),
                      static_cast<long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%c%02lld:%02lld:%02lld", sign, static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return text;
}

}  // namespace

// Adds the milliseconds to the seconds and prints the moment; `ms` may be negative or longer than
// a second.
std::string clockText(std::int64_t seconds, std::int64_t ms) {
    std::int64_t whole = seconds + ms / 1000;
    std::int64_t rest = ms % 1000;
    // Division rounds towards zero, so a negative rest borrows a second: 10 s and -250 ms become 9
    // s and 750 ms, not 10 s and a negative fraction.
    if (rest < 0) {
        rest += 1000;
        --whole;
    }
    const std::time_t time = static_cast<std::time_t>(whole);
    std::tm parts{};
    // gmtime_r applies no time zone, so the recorder's clock is printed as it was stored, and it
    // fills the caller's struct, not one shared between threads.
    gmtime_r(&time, &parts);
    char text[48] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    char withMs[64] = {};
    std::snprintf(withMs, sizeof withMs, "%s.%03lld", text, static_cast<long long>(rest));
    return withMs;
}

// Builds the JSON by hand in a fixed order. Free text must go through quoted(), or a quote or
// backslash in a path would break the document; numbers are written bare.
std::string reportJson(const ReportFacts& f) {
    std::ostringstream j;
    const std::int64_t offset = f.clockOffsetSeconds;
    j << "{\n  \"report\": \"halvera evidence export\",\n";
    j << "  \"program\": " << quoted(f.program) << ",\n";
    j << "  \"made_utc\": " << quoted(clockText(f.madeAt) + " UTC") << ",\n";
    // Without a correction the value is null, not a quoted zero.
    j << "  \"clock_correction\": " << (offset == 0 ? "null" : quoted(offsetText(offset))) << ",\n";
    j << "  \"sources\": [";
    for (std::size_t i = 0; i < f.sources.size(); ++i) {
        const SourceFacts& s = f.sources[i];
        // The comma goes before each source but the first, so no trailing comma is left, which
        // JSON does not allow.
        j << (i == 0 ? "\n" : ",\n") << "    {\n";
        j << "      \"path\": " << quoted(s.path) << ",\n";
        j << "      \"size\": " << s.size << ",\n";
        j << "      \"sha256\": " << quoted(s.sha256) << ",\n";
        j << "      \"created\": " << (s.creationTime == 0 ? "null" : quoted(clockText(s.creationTime + offset))) << ",\n";
        j << "      \"first_picture\": " << jsonMoment(s, s.firstPictureStamp, offset) << ",\n";
        j << "      \"last_picture\": " << jsonMoment(s, s.lastPictureStamp, offset) << ",\n";
        j << "      \"exported_from\": " << jsonMoment(s, s.firstExportedStamp, offset) << ",\n";
        j << "      \"exported_to\": " << jsonMoment(s, s.lastExportedStamp, offset) << ",\n";
        j << "      \"pictures\": {\"taken\": " << s.picturesTaken << ", \"before_first_key_frame\": "
          << s.picturesBeforeKeyFrame << ", \"damaged\": " << s.picturesUnreadable
          << ", \"unindexed\": " << s.picturesUnindexed << "},\n";
        j << "      \"sound_frames\": {\"taken\": " << s.soundTaken << ", \"damaged\": " << s.soundUnreadable
          << ", \"undecodable\": " << s.soundUndecodable << ", \"unindexed\": " << s.soundUnindexed << "},\n";
        j << "      \"segments_skipped\": " << s.segmentsSkipped << ",\n";
        j << "      \"gaps_closed\": {\"count\": " << s.gapsClosed << ", \"seconds\": " << seconds(s.gapsClosedMs) << "}\n";
        j << "    }";
    }
    j << "\n  ],\n";
    j << "  \"output\": {\"file\": " << quoted(f.output) << ", \"container\": " << quoted(f.container)
      << ", \"size\": " << f.outputSize << ", \"sha256\": " << quoted(f.outputSha256) << "},\n";
    if (f.hasVideo) {
        j << "  \"video\": {\"treatment\": " << quoted(f.reencoded ? "re-encoded" : "copied") << ", \"encoder\": "
          << (f.reencoded ? quoted(f.encoder) : "null") << ", \"pictures\": " << f.pictures
          << ", \"framemd5\": {\"file\": " << quoted(f.frameMd5File) << ", \"sha256\": " << quoted(f.frameMd5Sha256)
          << "}, \"source_pictures_md5\": " << quoted(f.sourcePicturesMd5)
          << ", \"output_pictures_md5\": " << quoted(f.outputPicturesMd5)
          << ", \"pictures_equal\": " << (f.picturesEqual ? "true" : "false");
        // The list is written only for a re-encoded export; for a copied one the key is absent,
        // not empty.
        if (f.reencoded) {
            j << ",\n    \"source_pictures\": [";
            // Four sums stand on a line: numbers 0, 4 and 8 start a new one, the others follow
            // after a comma.
            for (std::size_t i = 0; i < f.sourcePictureMd5s.size(); ++i)
                j << (i == 0 ? "\n      " : i % 4 == 0 ? ",\n      " : ", ") << quoted(f.sourcePictureMd5s[i]);
            j << "\n    ]";
        }
        j << "},\n";
    } else {
        j << "  \"video\": null,\n";
    }
    if (f.hasSound) {
        j << "  \"sound\": {\"samples\": " << f.soundSamples << ", \"rate\": 8000, \"pcm_md5\": " << quoted(f.soundPcmMd5)
          << ", \"note\": " << quoted(f.soundNote) << "},\n";
    } else {
        j << "  \"sound\": null,\n";
    }
    j << "  \"text_report\": {\"file\": " << quoted(f.textFile) << ", \"sha256\": " << quoted(f.textSha256) << "}\n";
    j << "}\n";
    return j.str();
}

// Tells people what reportJson tells programs, with "unknown", "none" or "no clock" in words where
// the JSON has null. The list of single source picture sums is left to the JSON.
std::string reportText(const ReportFacts& f) {
    std::ostringstream t;
    const std::int64_t offset = f.clockOffsetSeconds;
    t << "Evidence export report\n\n";
    t << "Made by       " << f.program << "\n";
    t << "Made at       " << clockText(f.madeAt) << " UTC\n";
    t << "Times of day  the recorder's clock as stored in the recording"
      << (offset == 0 ? ", uncorrected\n" : ", corrected by " + offsetText(offset) + "\n");
    for (std::size_t i = 0; i < f.sources.size(); ++i) {
        const SourceFacts& s = f.sources[i];
        t << "\nSource " << i + 1 << "      " << s.path << "\n";
        t << "  size          " << s.size << " bytes\n";
        t << "  SHA-256       " << s.sha256 << "\n";
        t << "  created       " << (s.creationTime == 0 ? "unknown" : clockText(s.creationTime + offset)) << "\n";
        t << "  first picture " << textMoment(s, s.firstPictureStamp, offset) << "\n";
        t << "  last picture  " << textMoment(s, s.lastPictureStamp, offset) << "\n";
        t << "  exported from " << textMoment(s, s.firstExportedStamp, offset) << "\n";
        t << "  exported to   " << textMoment(s, s.lastExportedStamp, offset) << "\n";
        t << "  pictures      " << s.picturesTaken << " taken; skipped: " << s.picturesBeforeKeyFrame
          << " before the first key frame, " << s.picturesUnreadable << " damaged (cannot be read), "
          << s.picturesUnindexed << " in unreadable index tables\n";
        t << "  sound frames  " << s.soundTaken << " taken; skipped: " << s.soundUnreadable << " damaged, "
          << s.soundUndecodable << " that do not decode, " << s.soundUnindexed << " in unreadable index tables\n";
        t << "  segments      " << s.segmentsSkipped << " skipped after a break in the segment chain\n";
        t << "  gaps closed   " << s.gapsClosed << " (" << seconds(s.gapsClosedMs) << " s)\n";
    }
    t << "\nOutput        " << f.output << " (" << f.container << ")\n";
    t << "  size          " << f.outputSize << " bytes\n";
    t << "  SHA-256       " << f.outputSha256 << "\n";
    if (f.hasVideo) {
        t << "  video         " << f.pictures << " pictures, "
          << (f.reencoded ? "re-encoded (" + f.encoder + ")" : "copied as recorded, not re-encoded") << "\n";
        t << "  picture MD5s  " << f.frameMd5File << " (SHA-256 " << f.frameMd5Sha256 << ")\n";
        // Equality is tested first, so a re-encoded export is explained as differing only when
        // `picturesEqual` is not set.
        const char* const comparison =
            f.picturesEqual ? "hash equal to the output's"
            : f.reencoded   ? "re-encoded, so they differ from the output's; their MD5s are in the JSON report"
                            : "differ from the output's";
        t << "  source pictures " << comparison << " (MD5 of their MD5s: source " << f.sourcePicturesMd5 << ", output " << f.outputPicturesMd5 << ")\n";
    }
    if (f.hasSound) {
        t << "  sound         " << f.soundSamples << " samples at 8000 Hz, 16-bit; " << f.soundNote << "\n";
        t << "  sound MD5     " << f.soundPcmMd5 << " (the source's decoded sound as 16-bit PCM)\n";
    }
    t << "\nCheck it with: sha256sum " << f.output << "\n";
    // These commands let a reader repeat the check without this program; the picture one is left
    // out when the output has no video.
    if (f.hasVideo) t << "and: ffmpeg -i " << f.output << " -map 0:v -fps_mode passthrough -f framemd5 -\n";
    t << "or: halvera-export --verify " << f.output << "\n";
    return t.str();
}

}  // namespace halvera::exporter
