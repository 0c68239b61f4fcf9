// A MediaWriter that passes everything on to another and hashes it on the
// way: each video access unit goes to a picture hasher (the source's
// pictures, decoded as the output's will be) and the sound samples to an MD5
// of 16-bit little-endian PCM, the bytes a WAV export holds.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/digests.h"
#include "tools/export/media_writer.h"
#include "tools/export/picture_hashes.h"

namespace halvera::exporter {

class HashingWriter final : public MediaWriter {
public:
    // `pictures` may be null (no video).
    HashingWriter(MediaWriter& inner, UnitPictureHasher* pictures) : inner_(inner), pictures_(pictures) {}

    bool writeVideo(std::span<const std::uint8_t> unit, std::int64_t showMs, std::int64_t decodeMs,
                    std::int64_t durationMs, bool keyFrame, std::string& error) override {
        if (pictures_ != nullptr) pictures_->add(unit);
        return inner_.writeVideo(unit, showMs, decodeMs, durationMs, keyFrame, error);
    }

    bool writeSound(std::span<const std::int16_t> samples, std::string& error) override {
        bytes_.resize(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto u = static_cast<std::uint16_t>(samples[i]);
            bytes_[2 * i] = static_cast<std::uint8_t>(u & 0xff);
            bytes_[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
        }
        sound_.add(bytes_);
        samples_ += static_cast<std::int64_t>(samples.size());
        return inner_.writeSound(samples, error);
    }

    bool finish(std::string& error) override {
        if (pictures_ != nullptr) pictures_->finish();
        return inner_.finish(error);
    }

    std::int64_t samples() const { return samples_; }
    std::string soundMd5() { return sound_.hex(); }

private:
    MediaWriter& inner_;
    UnitPictureHasher* pictures_;
    tools::Digest sound_{tools::Digest::Kind::Md5};
    std::int64_t samples_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace halvera::exporter
