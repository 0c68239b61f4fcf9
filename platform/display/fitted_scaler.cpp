#include "platform/display/fitted_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define HALVERA_FITTED_AVX2 1
#endif

namespace halvera::display {
namespace {

// A blend of more rows than this is summed in 32 bits: in 16 bits, each
// row's product rounds down by up to a step of 1/256 level, and the sum
// must stay within half a level of its exact value.
constexpr std::uint32_t kMostRowsIn16Bits = 128;
// Bytes read past the blended row (zeros) by the wide kernels.
constexpr std::size_t kRowSlack = 32;
// How a block of eight target samples across is filtered: a sample at a
// time where its taps lie beyond its windows, from a window of 16 source
// bytes for each half, or from one window for both (which also serves as
// two of the same).
constexpr std::uint8_t kBlockBeyondWindows = 0;
constexpr std::uint8_t kBlockInTwoWindows = 1;
constexpr std::uint8_t kBlockInOneWindow = 3;

// The tent under target sample `at`: weights of the consecutive source
// samples from `first` on, clamped at the edges, summing exactly to `one`.
struct Taps {
    std::uint32_t first = 0;
    std::vector<std::int64_t> weights;
};

Taps tentTaps(std::uint32_t source, std::uint32_t target, std::uint32_t at, std::int64_t one) {
    const double ratio = static_cast<double>(source) / target;
    const double half = std::max(ratio, 1.0);
    const double centre = (at + 0.5) * ratio - 0.5;
    const auto from = static_cast<std::int64_t>(std::floor(centre - half)) + 1;
    const auto to = static_cast<std::int64_t>(std::ceil(centre + half)) - 1;
    const auto clamped = [source](std::int64_t position) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, std::int64_t{source} - 1));
    };
    Taps taps;
    taps.first = clamped(from);
    std::vector<double> weights(clamped(to) - taps.first + 1, 0.0);
    double sum = 0;
    for (std::int64_t position = from; position <= to; ++position) {
        const double weight = 1.0 - std::abs(static_cast<double>(position) - centre) / half;
        if (weight <= 0) continue;
        weights[clamped(position) - taps.first] += weight;
        sum += weight;
    }
    // Rounded to fixed point, the rounding's remainder given to the largest.
    taps.weights.resize(weights.size());
    std::int64_t total = 0;
    for (std::size_t k = 0; k < weights.size(); ++k) {
        taps.weights[k] = std::llround(static_cast<double>(one) * weights[k] / sum);
        total += taps.weights[k];
    }
    *std::max_element(taps.weights.begin(), taps.weights.end()) += one - total;
    // Without the taps that weigh nothing at either end.
    while (taps.weights.size() > 1 && taps.weights.back() == 0) taps.weights.pop_back();
    std::size_t leading = 0;
    while (leading + 1 < taps.weights.size() && taps.weights[leading] == 0) ++leading;
    taps.weights.erase(taps.weights.begin(), taps.weights.begin() + static_cast<std::ptrdiff_t>(leading));
    taps.first += static_cast<std::uint32_t>(leading);
    return taps;
}

// Samples [from, width) of a blend of `count` rows, each product rounded
// down to a 256th of a level, the sum then rounded to the nearest level.
void blendIn16Bits(const std::uint8_t* const* rows, const std::uint16_t* weights, std::uint32_t count,
                   std::uint32_t from, std::uint32_t width, std::uint8_t* out) {
    for (std::uint32_t x = from; x < width; ++x) {
        std::uint32_t sum = 0;
        for (std::uint32_t k = 0; k < count; ++k) sum += (std::uint32_t{rows[k][x]} << 8) * weights[k] >> 16;
        out[x] = static_cast<std::uint8_t>((sum + 128) >> 8);
    }
}

// The same for blends of many rows, the sum exact before its rounding.
void blendIn32Bits(const std::uint8_t* const* rows, const std::uint16_t* weights, std::uint32_t count,
                   std::uint32_t width, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint64_t sum = 0;
        for (std::uint32_t k = 0; k < count; ++k) sum += std::uint64_t{rows[k][x]} * weights[k];
        out[x] = static_cast<std::uint8_t>((sum + (1u << 15)) >> 16);
    }
}

// The across tables of a plane, as the kernels read them.
struct FittedAcross {
    const std::uint32_t* firsts;
    const std::int16_t* plainWeights;
    std::uint32_t taps;
    std::uint32_t blockCount;
    const std::uint32_t* windows;
    const std::uint8_t* fits;
    const std::uint8_t* shuffles;
    const std::int16_t* weights;
};

// Target samples [from, width) across, a sample at a time.
void filterAcrossPlainly(const std::uint8_t* row, const std::uint32_t* firsts, const std::int16_t* weights,
                         std::uint32_t taps, std::uint32_t from, std::uint32_t width, std::uint8_t* out) {
    constexpr std::int32_t kHalf = 1 << (FittedPlaneScaler::kAcrossBits - 1);
    for (std::uint32_t x = from; x < width; ++x) {
        const std::uint8_t* samples = row + firsts[x];
        const std::int16_t* weight = weights + std::size_t{x} * taps;
        std::int32_t sum = 0;
        for (std::uint32_t k = 0; k < taps; ++k) sum += std::int32_t{samples[k]} * weight[k];
        out[x] = static_cast<std::uint8_t>((sum + kHalf) >> FittedPlaneScaler::kAcrossBits);
    }
}

#if defined(HALVERA_FITTED_AVX2)
#define HALVERA_AVX2 __attribute__((target("avx2")))

// The 16-bit blend, 32 samples a step; returns the first sample not done.
// Count: the number of rows, or 0 for any number.
template <std::uint32_t Count>
HALVERA_AVX2 std::uint32_t blendIn16BitsAvx2(const std::uint8_t* const* rows, const std::uint16_t* weights,
                                             std::uint32_t count, std::uint32_t width, std::uint8_t* out) {
    constexpr std::uint32_t kHeld = Count == 0 ? 1 : Count;
    const std::uint32_t taps = Count == 0 ? count : Count;
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i highBytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
    __m256i held[kHeld];
    const std::uint8_t* from[kHeld];
    for (std::uint32_t k = 0; k < kHeld; ++k) {
        held[k] = _mm256_set1_epi16(static_cast<short>(weights[k]));
        from[k] = rows[k];
    }
    std::uint32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        // Samples 2i and 2i + 1 each in the high byte of a 16-bit value:
        // the sample times 256.
        __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (std::uint32_t k = 0; k < taps; ++k) {
            const __m256i samples =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>((Count == 0 ? rows[k] : from[k]) + x));
            const __m256i weight =
                Count == 0 ? _mm256_set1_epi16(static_cast<short>(weights[k])) : held[Count == 0 ? 0 : k];
            even = _mm256_add_epi16(even, _mm256_mulhi_epu16(_mm256_slli_epi16(samples, 8), weight));
            odd = _mm256_add_epi16(odd, _mm256_mulhi_epu16(_mm256_and_si256(samples, highBytes), weight));
        }
        even = _mm256_srli_epi16(_mm256_add_epi16(even, half), 8);
        odd = _mm256_and_si256(_mm256_add_epi16(odd, half), highBytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(even, odd));
    }
    return x;
}

HALVERA_AVX2 std::uint32_t blendIn16BitsAvx2(const std::uint8_t* const* rows, const std::uint16_t* weights,
                                             std::uint32_t count, std::uint32_t width, std::uint8_t* out) {
    switch (count) {
        case 2: return blendIn16BitsAvx2<2>(rows, weights, count, width, out);
        case 3: return blendIn16BitsAvx2<3>(rows, weights, count, width, out);
        case 4: return blendIn16BitsAvx2<4>(rows, weights, count, width, out);
        case 5: return blendIn16BitsAvx2<5>(rows, weights, count, width, out);
        case 6: return blendIn16BitsAvx2<6>(rows, weights, count, width, out);
        default: return blendIn16BitsAvx2<0>(rows, weights, count, width, out);
    }
}

#define HALVERA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The sums of block b of eight target samples, whose taps fit its windows,
// shifted down to levels: samples 0-3 in the low half, 4-7 in the high one.
// OneWindow: both halves read the same 16 bytes.
template <std::uint32_t Pairs, bool OneWindow>
HALVERA_AVX2_INLINE __m256i blockLevels(const std::uint8_t* row, const std::uint32_t* windows,
                                        const std::uint8_t* shuffleTable, const std::int16_t* weightTable,
                                        std::uint32_t b) {
    const std::uint32_t* const window = windows + 2 * b;
    const std::uint8_t* const shuffles = shuffleTable + std::size_t{b} * Pairs * 32;
    const std::int16_t* const weights = weightTable + std::size_t{b} * Pairs * 16;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + window[0]));
    const __m256i samples =
        OneWindow ? _mm256_broadcastsi128_si256(low)
                  : _mm256_inserti128_si256(_mm256_castsi128_si256(low),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + window[1])), 1);
    __m256i sum = _mm256_set1_epi32(1 << (FittedPlaneScaler::kAcrossBits - 1));
#pragma GCC unroll 8
    for (std::uint32_t pair = 0; pair < Pairs; ++pair) {
        const __m256i picked =
            _mm256_shuffle_epi8(samples, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles + 32 * pair)));
        sum = _mm256_add_epi32(
            sum, _mm256_madd_epi16(picked, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16 * pair))));
    }
    return _mm256_srai_epi32(sum, FittedPlaneScaler::kAcrossBits);
}

// Blocks b to b + 3, into their 32 target samples.
template <std::uint32_t Pairs, bool OneWindow>
HALVERA_AVX2_INLINE void fourBlocks(const std::uint8_t* row, const std::uint32_t* windows,
                                    const std::uint8_t* shuffleTable, const std::int16_t* weightTable,
                                    std::uint32_t b, std::uint8_t* __restrict out) {
    const __m256i first =
        _mm256_packs_epi32(blockLevels<Pairs, OneWindow>(row, windows, shuffleTable, weightTable, b),
                           blockLevels<Pairs, OneWindow>(row, windows, shuffleTable, weightTable, b + 1));
    const __m256i second =
        _mm256_packs_epi32(blockLevels<Pairs, OneWindow>(row, windows, shuffleTable, weightTable, b + 2),
                           blockLevels<Pairs, OneWindow>(row, windows, shuffleTable, weightTable, b + 3));
    // Four bytes each of blocks 0-3, samples 0-3 in the low half and 4-7 in
    // the high one, put in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(first, second),
                                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

// Target samples [0, 8 * count) by blocks, four blocks a step where all
// four fit their windows, one where only it does, and a sample at a time
// where a block does not; returns the first sample not done.
template <std::uint32_t Pairs>
HALVERA_AVX2 std::uint32_t filterBlocksAvx2(const std::uint8_t* row, const FittedAcross& across,
                                            std::uint8_t* __restrict out) {
    // Held apart from the tables: the stores to `out` may alias anything.
    const std::uint32_t count = across.blockCount;
    const std::uint32_t* const windows = across.windows;
    const std::uint8_t* const fits = across.fits;
    const std::uint8_t* const shuffleTable = across.shuffles;
    const std::int16_t* const weightTable = across.weights;
    std::uint32_t b = 0;
    while (b < count) {
        const std::uint8_t all = b + 4 <= count ? fits[b] & fits[b + 1] & fits[b + 2] & fits[b + 3] : 0;
        if (all == kBlockInOneWindow) {
            fourBlocks<Pairs, true>(row, windows, shuffleTable, weightTable, b, out);
            b += 4;
        } else if (all != kBlockBeyondWindows) {
            fourBlocks<Pairs, false>(row, windows, shuffleTable, weightTable, b, out);
            b += 4;
        } else if (fits[b] != kBlockBeyondWindows) {
            const __m256i one = blockLevels<Pairs, false>(row, windows, shuffleTable, weightTable, b);
            const __m256i words = _mm256_packs_epi32(one, one);
            const __m256i bytes = _mm256_packus_epi16(words, words);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * b),
                             _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
            ++b;
        } else {
            filterAcrossPlainly(row, across.firsts, across.plainWeights, across.taps, 8 * b, 8 * b + 8, out);
            ++b;
        }
    }
    return 8 * count;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

std::vector<FittedKernel> fittedKernels() {
    std::vector<FittedKernel> kernels{FittedKernel::Plain};
#if defined(HALVERA_FITTED_AVX2)
    if (hasAvx2()) kernels.push_back(FittedKernel::Avx2);
#endif
    return kernels;
}

void FittedPlaneScaler::prepare(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                                std::uint32_t targetHeight) {
    if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && targetWidth == targetWidth_ &&
        targetHeight == targetHeight_)
        return;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;

    down_.clear();
    downWeights_.clear();
    std::uint32_t mostRows = 0;
    for (std::uint32_t y = 0; y < targetHeight; ++y) {
        const Taps taps = tentTaps(sourceHeight, targetHeight, y, std::int64_t{1} << kDownBits);
        const auto count = static_cast<std::uint32_t>(taps.weights.size());
        down_.push_back({taps.first, count, static_cast<std::uint32_t>(downWeights_.size())});
        // A lone tap weighs one, which 16 bits do not hold: its row is copied.
        for (const std::int64_t weight : taps.weights)
            downWeights_.push_back(static_cast<std::uint16_t>(count == 1 ? 0 : weight));
        mostRows = std::max(mostRows, count);
    }
    downRows_.assign(mostRows, nullptr);

    std::vector<Taps> across;
    across.reserve(targetWidth);
    acrossTaps_ = 0;
    for (std::uint32_t x = 0; x < targetWidth; ++x) {
        across.push_back(tentTaps(sourceWidth, targetWidth, x, std::int64_t{1} << kAcrossBits));
        acrossTaps_ = std::max(acrossTaps_, static_cast<std::uint32_t>(across.back().weights.size()));
    }
    acrossTaps_ += acrossTaps_ % 2;
    acrossFirst_.resize(targetWidth);
    acrossWeights_.assign(std::size_t{targetWidth} * acrossTaps_, 0);
    for (std::uint32_t x = 0; x < targetWidth; ++x) {
        acrossFirst_[x] = across[x].first;
        for (std::size_t k = 0; k < across[x].weights.size(); ++k)
            acrossWeights_[std::size_t{x} * acrossTaps_ + k] = static_cast<std::int16_t>(across[x].weights[k]);
    }
    blended_.assign(sourceWidth + acrossTaps_ + kRowSlack, 0);
    buildBlocks();
}

void FittedPlaneScaler::buildBlocks() {
    constexpr std::uint32_t kWindow = 16;
    constexpr std::uint8_t kZero = 0x80;  // a shuffle index that gives 0
    const std::uint32_t pairs = acrossTaps_ / 2;
    blockWindows_.clear();
    blockFits_.clear();
    blockShuffles_.clear();
    blockWeights_.clear();
    // Blocks of many taps never fit their windows; the plain kernel does them.
    if (acrossTaps_ > kWindow) return;
    const std::uint32_t count = targetWidth_ / 8;
    blockWindows_.assign(std::size_t{count} * 2, 0);
    blockFits_.assign(count, kBlockInOneWindow);
    blockShuffles_.assign(std::size_t{count} * pairs * 32, kZero);
    blockWeights_.assign(std::size_t{count} * pairs * 16, 0);
    // Fills half `half` of block b for its window; false where a tap lies beyond it.
    const auto fill = [&](std::uint32_t b, std::uint32_t half, std::uint32_t window) {
        bool fits = true;
        for (std::uint32_t j = 0; j < 4; ++j) {
            const std::uint32_t x = 8 * b + 4 * half + j;
            for (std::uint32_t k = 0; k < acrossTaps_; ++k) {
                const std::int16_t weight = acrossWeights_[std::size_t{x} * acrossTaps_ + k];
                if (weight == 0) continue;
                const std::uint32_t index = acrossFirst_[x] + k - window;
                if (index >= kWindow) {
                    fits = false;
                    continue;
                }
                const std::size_t pair = std::size_t{b} * pairs + k / 2;
                // Bytes 4j, 4j + 2 of the half: the pair's two samples as
                // 16-bit values, their high bytes zero.
                blockShuffles_[pair * 32 + 16 * half + 4 * j + 2 * (k % 2)] = static_cast<std::uint8_t>(index);
                blockWeights_[pair * 16 + 8 * half + 2 * j + k % 2] = weight;
            }
        }
        return fits;
    };
    const auto earliest = [this](std::uint32_t from, std::uint32_t samples) {
        return *std::min_element(acrossFirst_.begin() + from, acrossFirst_.begin() + from + samples);
    };
    for (std::uint32_t b = 0; b < count; ++b) {
        // Both halves from one window where the taps of all eight fit in it,
        // else each half from its own.
        const std::uint32_t shared = earliest(8 * b, 8);
        if (fill(b, 0, shared) && fill(b, 1, shared)) {
            blockWindows_[2 * b] = blockWindows_[2 * b + 1] = shared;
            continue;
        }
        blockFits_[b] = kBlockInTwoWindows;
        for (std::uint32_t half = 0; half < 2; ++half) {
            blockWindows_[2 * b + half] = earliest(8 * b + 4 * half, 4);
            if (!fill(b, half, blockWindows_[2 * b + half])) blockFits_[b] = kBlockBeyondWindows;
        }
    }
}

void FittedPlaneScaler::scaleRow(FittedKernel kernel, const std::uint8_t* plane, std::ptrdiff_t pitch,
                                 std::uint32_t y, std::uint8_t* out) {
    blendDown(kernel, plane, pitch, y);
    filterAcross(kernel, out);
}

void FittedPlaneScaler::blendDown(FittedKernel kernel, const std::uint8_t* plane, std::ptrdiff_t pitch,
                                  std::uint32_t y) {
    const DownTaps& taps = down_[y];
    std::uint8_t* const out = blended_.data();
    if (taps.count == 1) {
        std::memcpy(out, plane + std::ptrdiff_t{taps.firstRow} * pitch, sourceWidth_);
        return;
    }
    for (std::uint32_t k = 0; k < taps.count; ++k) downRows_[k] = plane + std::ptrdiff_t{taps.firstRow + k} * pitch;
    const std::uint16_t* weights = downWeights_.data() + taps.firstWeight;
    if (taps.count > kMostRowsIn16Bits) {
        blendIn32Bits(downRows_.data(), weights, taps.count, sourceWidth_, out);
        return;
    }
    std::uint32_t done = 0;
#if defined(HALVERA_FITTED_AVX2)
    if (kernel == FittedKernel::Avx2) done = blendIn16BitsAvx2(downRows_.data(), weights, taps.count, sourceWidth_, out);
#else
    (void)kernel;
#endif
    blendIn16Bits(downRows_.data(), weights, taps.count, done, sourceWidth_, out);
}

void FittedPlaneScaler::filterAcross(FittedKernel kernel, std::uint8_t* out) const {
    const std::uint8_t* const row = blended_.data();
#if defined(HALVERA_FITTED_AVX2)
    if (kernel == FittedKernel::Avx2 && !blockFits_.empty()) {
        const FittedAcross across{acrossFirst_.data(),   acrossWeights_.data(),
                                  acrossTaps_,           static_cast<std::uint32_t>(blockFits_.size()),
                                  blockWindows_.data(),  blockFits_.data(),
                                  blockShuffles_.data(), blockWeights_.data()};
        std::uint32_t done = 0;
        switch (acrossTaps_ / 2) {
            case 1: done = filterBlocksAvx2<1>(row, across, out); break;
            case 2: done = filterBlocksAvx2<2>(row, across, out); break;
            case 3: done = filterBlocksAvx2<3>(row, across, out); break;
            case 4: done = filterBlocksAvx2<4>(row, across, out); break;
            case 5: done = filterBlocksAvx2<5>(row, across, out); break;
            case 6: done = filterBlocksAvx2<6>(row, across, out); break;
            case 7: done = filterBlocksAvx2<7>(row, across, out); break;
            case 8: done = filterBlocksAvx2<8>(row, across, out); break;
            default: break;
        }
        filterAcrossPlainly(row, acrossFirst_.data(), acrossWeights_.data(), acrossTaps_, done, targetWidth_, out);
        return;
    }
#else
    (void)kernel;
#endif
    filterAcrossPlainly(row, acrossFirst_.data(), acrossWeights_.data(), acrossTaps_, 0, targetWidth_, out);
}

bool FittedScaler::handles(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                           std::uint32_t targetHeight) {
    return targetWidth >= 1 && targetHeight >= 1 && targetWidth <= sourceWidth && targetHeight <= sourceHeight;
}

bool FittedScaler::toRgb32(const Yuv420Planes& picture, PictureColours colours, std::uint32_t targetWidth,
                           std::uint32_t targetHeight, std::uint8_t* target, std::ptrdiff_t pitch) {
    static const FittedKernel fastest = fittedKernels().back();
    return toRgb32With(fastest, picture, colours, targetWidth, targetHeight, target, pitch);
}

bool FittedScaler::toRgb32With(FittedKernel kernel, const Yuv420Planes& picture, PictureColours colours,
                               std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint8_t* target,
                               std::ptrdiff_t pitch) {
    if (!picture.luma || !picture.cb || !picture.cr || !target ||
        !handles(picture.width, picture.height, targetWidth, targetHeight))
        return false;
    if (coefficientColours_ != colours) {
        coefficients_ = exactRgbCoefficients(colours);
        coefficientColours_ = colours;
    }
    const std::uint32_t chromaWidth = picture.width / 2, chromaHeight = picture.height / 2;
    const std::uint32_t targetChromaWidth = (targetWidth + 1) / 2, targetChromaHeight = (targetHeight + 1) / 2;
    const bool hasChroma = chromaWidth > 0 && chromaHeight > 0;
    luma_.prepare(picture.width, picture.height, targetWidth, targetHeight);
    if (hasChroma) chroma_.prepare(chromaWidth, chromaHeight, targetChromaWidth, targetChromaHeight);

    const std::size_t lumaBytes = targetWidth + kRowSlack, chromaBytes = targetChromaWidth + kRowSlack;
    rows_.resize(lumaBytes + 2 * chromaBytes);
    std::uint8_t* const luma = rows_.data();
    std::uint8_t* const cb = luma + lumaBytes;
    std::uint8_t* const cr = cb + chromaBytes;
    if (!hasChroma) std::fill(cb, cb + 2 * chromaBytes, std::uint8_t{128});
    for (std::uint32_t y = 0; y < targetHeight; ++y) {
        luma_.scaleRow(kernel, picture.luma, picture.lumaPitch, y, luma);
        if (hasChroma && y % 2 == 0) {
            chroma_.scaleRow(kernel, picture.cb, picture.chromaPitch, y / 2, cb);
            chroma_.scaleRow(kernel, picture.cr, picture.chromaPitch, y / 2, cr);
        }
        exactRgb32Row(coefficients_, luma, cb, cr, targetWidth, target + std::ptrdiff_t{y} * pitch);
    }
    return true;
}

}  // namespace halvera::display
