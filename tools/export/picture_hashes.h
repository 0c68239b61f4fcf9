// The MD5 of every decoded picture, as FFmpeg's framemd5 muxer prints it:
// each picture decoded with libavcodec's defaults (frame threads, error
// concealment) and hashed as its planes packed without padding, which is
// what the rawvideo encoder hands the muxer. The same decoding serves the
// output file, through libavformat, and the recording's own access units,
// so that a copied video stream hashes alike on both sides.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvera::exporter {

struct PictureLine {
    std::int64_t pts = 0;  // in the framemd5's time base, as ffmpeg numbers it
    std::int64_t dts = 0;
    std::int64_t duration = 1;
    int size = 0;
    std::string md5;
    double seconds = 0;  // the picture's time in the file
};

struct FrameMd5 {
    std::string header;  // the lines starting with '#'
    std::vector<PictureLine> pictures;
    std::string text() const;  // the whole file, as ffmpeg writes it
};

// The framemd5 of a file's first video stream, line for line as
// `ffmpeg -i FILE -map 0:v -fps_mode passthrough -f framemd5 -` writes it:
// the same demuxing and decoding, the time base ffmpeg chooses (the inverse
// of the frame rate it guesses) and its rounding of the times. Nothing, with
// `error` set, when the file cannot be read or holds no video.
// `stop`, when given, is asked between packets and ends the work early
// (nothing is returned) when it says so.
std::optional<FrameMd5> frameMd5Of(const std::string& path, std::string& error,
                                   const std::function<bool()>& stop = {});

// The line of one picture: "0,         12,         12,        1,   152064, <md5>".
std::string pictureLineText(const PictureLine& line);

// The pictures of H.264 Annex B access units handed over one by one, in
// decode order, decoded as above.
class UnitPictureHasher {
public:
    // `parameterSets`: the SPS and PPS units the stream starts from.
    static std::unique_ptr<UnitPictureHasher> create(const std::vector<std::uint8_t>& parameterSets, std::string& error);
    virtual ~UnitPictureHasher() = default;
    virtual void add(std::span<const std::uint8_t> unit) = 0;
    // Drains the decoder; the hashes are then complete.
    virtual void finish() = 0;
    const std::vector<std::string>& md5s() const { return md5s_; }

protected:
    std::vector<std::string> md5s_;
};

}  // namespace halvera::exporter
