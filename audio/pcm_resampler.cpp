/*
 * Stretches or squeezes each run of samples by having libswresample add or drop a few. The context
 * is opened by the first convert and kept, so that runs join smoothly, until reset frees it.
 */
#include "audio/pcm_resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>

namespace halvera::audio {

namespace {
// The pace is changed with the sound's own rate on both sides; only the
// compensation moves samples.
constexpr int kRate = 8000;
}  // namespace

PcmResampler::~PcmResampler() { reset(); }

bool PcmResampler::ensureOpen() {
    if (context_ != nullptr) return true;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&context_, &mono, AV_SAMPLE_FMT_S16, kRate, &mono, AV_SAMPLE_FMT_S16, kRate, 0, nullptr) <
        0) {
        context_ = nullptr;
        return false;
    }
    // Resample even at equal rates, so that the compensation can work.
    av_opt_set_int(context_, "flags", SWR_FLAG_RESAMPLE, 0);
    if (swr_init(context_) < 0) {
        // swr_free also nulls the pointer, so the next convert tries to open again.
        swr_free(&context_);
        return false;
    }
    return true;
}

bool PcmResampler::convert(const std::int16_t* samples, int count, std::vector<std::int16_t>& out) {
    if (count <= 0) return true;
    if (!ensureOpen()) return false;
    // 321 samples at ratio 1.01 want 324.21: 324 are asked for and 0.21 is carried over. The fifth
    // such run reaches 325.05 and asks for 325.
    const double wanted = count * ratio_ + owedSamples_;
    const int produced = static_cast<int>(std::floor(wanted));
    owedSamples_ = wanted - produced;
    if (produced <= 0) return true;
    // In that example, 3 extra samples are spread over 324 output samples.
    if (swr_set_compensation(context_, produced - count, produced) < 0) return false;
    const int room = swr_get_out_samples(context_, count) + 16;
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(room));
    auto* to = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const auto* from = reinterpret_cast<const std::uint8_t*>(samples);
    const int got = swr_convert(context_, &to, room, &from, count);
    // Cuts the spare room off again; after a failure, out is as long as before.
    out.resize(before + static_cast<std::size_t>(std::max(got, 0)));
    return got >= 0;
}

int PcmResampler::heldSamples() const {
    if (context_ == nullptr) return 0;
    return static_cast<int>(swr_get_delay(context_, kRate));
}

void PcmResampler::reset() {
    if (context_ != nullptr) swr_free(&context_);
    // The fraction belonged to the dropped sound. The ratio stays in force.
    owedSamples_ = 0;
}

}  // namespace halvera::audio
