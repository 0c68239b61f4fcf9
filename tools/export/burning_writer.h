// --burn-time: a MediaWriter that decodes each video access unit, draws the
// picture's time of day into its lower left corner (time_stamp_font.h) and
// encodes it again before passing it on; sound passes unchanged.
//
// The encoder is libx264 through libavcodec (libavcodec has no H.264
// encoder of its own) at constant quality CRF 16 with the "veryfast"
// preset: CRF 16 keeps a recorder's detail and grain without visible loss
// (18 is commonly taken as visually lossless; 16 leaves a margin for
// footage read frame by frame), and veryfast encodes an hour of 704x576 in
// minutes at a size close to the slower presets' at that quality. There are
// no B-frames, so that pictures are written in the order they are shown,
// and a key frame (IDR) stands wherever the recording had one, so that the
// output cuts and seeks where the recording does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/export/media_writer.h"

namespace halvera::exporter {

class BurningWriter final : public MediaWriter {
public:
    // The settings, as the report names them.
    static const char* const kEncoderSettings;

    // A decoder for the recording's stream (from `sourceSets`) and an
    // encoder of `width` x `height` pictures; null with `error` set.
    static std::unique_ptr<BurningWriter> create(int width, int height, const std::vector<std::uint8_t>& sourceSets,
                                                 std::string& error);
    ~BurningWriter() override;

    // The encoder's SPS and PPS, for the output's stream.
    std::vector<std::uint8_t> parameterSets() const;
    // Where the encoded pictures go; set before the first unit.
    void setOutput(MediaWriter& inner) { inner_ = &inner; }
    // The time of day of the next unit handed over, in ms since 1970 by the
    // recorder's clock.
    void setClock(std::int64_t clockMs) { clockMs_ = clockMs; }

    bool writeVideo(std::span<const std::uint8_t> unit, std::int64_t showMs, std::int64_t decodeMs,
                    std::int64_t durationMs, bool keyFrame, std::string& error) override;
    bool writeSound(std::span<const std::int16_t> samples, std::string& error) override;
    bool finish(std::string& error) override;

    struct Codecs;

private:
    explicit BurningWriter(std::unique_ptr<Codecs> codecs);
    bool drain(bool flushing, std::string& error);
    bool sendPackets(std::string& error);

    std::unique_ptr<Codecs> codecs_;
    MediaWriter* inner_ = nullptr;
    std::int64_t clockMs_ = 0;
    // By the time a picture is shown: its time of day and duration.
    struct Shown {
        std::int64_t clockMs = 0;
        std::int64_t durationMs = 0;
    };
    std::map<std::int64_t, Shown> pending_;
    std::map<std::int64_t, std::int64_t> durations_;  // of pictures sent to the encoder, by time
};

}  // namespace halvera::exporter
