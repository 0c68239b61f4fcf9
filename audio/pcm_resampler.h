// Changes the pace of mono 16-bit PCM by a ratio that may move from one run
// of samples to the next, smoothly and without clicks: FFmpeg's
// libswresample with its sample-count compensation.
#pragma once

#include <cstdint>
#include <vector>

struct SwrContext;

namespace halvera::audio {

class PcmResampler {
public:
    PcmResampler() = default;
    PcmResampler(const PcmResampler&) = delete;
    PcmResampler& operator=(const PcmResampler&) = delete;
    ~PcmResampler();

    // Output samples per input sample for the runs that follow.
    void setRatio(double ratio) { ratio_ = ratio; }
    double ratio() const { return ratio_; }
    // Appends the resampled `count` samples to `out` (a few samples stay
    // inside the filter until the next run). False when libswresample fails.
    bool convert(const std::int16_t* samples, int count, std::vector<std::int16_t>& out);
    // Input samples held inside the filter.
    int heldSamples() const;
    // Forgets every sample held, as after a seek.
    void reset();

private:
    bool ensureOpen();

    SwrContext* context_ = nullptr;
    double ratio_ = 1.0;
    double owedSamples_ = 0;  // the fraction of an output sample carried to the next run
};

}  // namespace halvera::audio
