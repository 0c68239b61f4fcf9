// halvera-export's work: a recording, a clip of it cut on key frames, or
// several recordings joined, to
// an MP4 or Matroska file (H.264 copied as stored, sound as AAC) or to a WAV
// file (the sound alone, 8000 Hz mono 16-bit).
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace halvera::exporter {

struct ExportOptions {
    // One recording, or several joined into one output in the order of
    // their creation times.
    std::vector<std::string> recordings;
    std::string output;
    std::optional<double> fromSeconds;  // from the recording's start
    std::optional<double> toSeconds;
    // Or as times of day on the corrected recorder's clock, as given
    // ("2026-12-16 12:00:15", "12:00:15" on the first picture's day):
    // these cut a join too (see clock_range.h).
    std::optional<std::string> fromTime;
    std::optional<std::string> toTime;
    bool force = false;  // replace an existing output
    // Writes the evidence files beside the output (OUTPUT.framemd5,
    // OUTPUT.report.json, OUTPUT.report.txt) and prints their SHA-256s on
    // `report`, the JSON report's last.
    bool report = false;
    // Draws each picture's time of day into it; the video is re-encoded
    // (see burning_writer.h).
    bool burnTime = false;
    // Added to the recorder's clock in the times of day a report gives.
    std::int64_t clockOffsetSeconds = 0;
};

struct ExportProgress {
    double fraction = 0;      // 0 to 1
    double mediaSeconds = 0;  // of the clip written so far
    double wallSeconds = 0;   // since the export began
    // With a report: the export is written and its pictures are being
    // decoded back; `fraction` then counts those.
    bool checking = false;
};

using ProgressSink = std::function<void(const ExportProgress&)>;

// Exit statuses.
inline constexpr int kExportDone = 0;
inline constexpr int kExportFailed = 1;
inline constexpr int kExportUsage = 2;

// Runs one export. Errors and what was skipped go to `messages`, one line
// each, starting with "halvera-export: ". Returns an exit status: 0, 1, 2,
// or 128 + the signal when a signal stopped it (see temporary_output.h).
// With options.report, the evidence files' SHA-256s go to `report`, in the
// form sha256sum prints and checks.
int exportRecording(const ExportOptions& options, const ProgressSink& progress, std::ostream& messages,
                    std::ostream* report = nullptr);

}  // namespace halvera::exporter
