// Writes an export with FFmpeg's libavformat: H.264 access units copied as
// they are (Annex B, with the parameter sets as the stream's extradata),
// sound encoded as AAC by FFmpeg's native encoder, or sound alone as 16-bit
// PCM in a WAV file. Video times are milliseconds; sound is 8000 Hz mono.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvera::exporter {

enum class Container { Mp4, Matroska, Wav };

inline constexpr int kSoundRate = 8000;

struct VideoFormat {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> parameterSets;  // SPS and PPS units with start codes
};

class MediaWriter {
public:
    // Opens `path` for writing. `video` absent: no video stream (always for
    // WAV); `sound` false: no sound stream. `creationTime` (seconds since
    // 1970, UTC; 0: unknown) becomes the MP4's or Matroska file's
    // creation_time. An MP4 has its index at the front (fast start). Null
    // with `error` set on failure.
    static std::unique_ptr<MediaWriter> open(const std::string& path, Container container,
                                             const std::optional<VideoFormat>& video, bool sound,
                                             std::uint32_t creationTime, std::string& error);
    virtual ~MediaWriter() = default;

    // One access unit, in decode order, with the time it is shown, the time
    // it is decoded and its duration, in milliseconds; decode times must
    // increase and never pass the time shown.
    virtual bool writeVideo(std::span<const std::uint8_t> unit, std::int64_t showMs, std::int64_t decodeMs,
                            std::int64_t durationMs, bool keyFrame, std::string& error) = 0;
    // Samples that follow the previous ones without a gap, from time 0.
    virtual bool writeSound(std::span<const std::int16_t> samples, std::string& error) = 0;
    // Drains the encoder, writes the trailer and closes the file.
    virtual bool finish(std::string& error) = 0;
};

// The SPS (7) and PPS (8) units of an Annex B access unit, each after a
// four-byte start code; empty when it holds neither.
std::vector<std::uint8_t> parameterSetsOf(std::span<const std::uint8_t> unit);

}  // namespace halvera::exporter
