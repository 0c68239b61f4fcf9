#include "platform/display/exact_rgb32_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define HALVERA_EXACT_ROWS_AVX2 1
#endif

#include "platform/display/sws_coefficients.h"

namespace halvera::display {
namespace {

// libswscale's fixed point: 16-bit coefficients of 13 fractional bits,
// codes of 9, channels of 30 of which the top 8 are kept.
constexpr int kChannelShift = 22;
constexpr int kCodeShift = 9;

// libswscale's rounding of a 16.16 value to a 16-bit coefficient.
std::int32_t roundToInt16(std::int64_t value) {
    const std::int64_t rounded = (value + (1 << 15)) >> 16;
    if (rounded < -0x7FFF) return -0x8000;
    return static_cast<std::int32_t>(std::min<std::int64_t>(rounded, 0x7FFF));
}

std::uint8_t channel(std::uint32_t sum) {
    // The sum wraps as libswscale's does; read as signed, then clamped.
    const std::int32_t value = static_cast<std::int32_t>(sum) >> kChannelShift;
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Pixels [from, width) one at a time.
void exactPixels(const ExactRgbCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                 const std::uint8_t* cr, std::uint32_t from, std::uint32_t width, std::uint8_t* target) {
    for (std::uint32_t x = from; x < width; ++x) {
        const std::int32_t y = luma[x] * k.luma;
        const std::int32_t u = cb[x / 2] - 128, v = cr[x / 2] - 128;
        const auto sum = [&k](std::int32_t value) {
            return (static_cast<std::uint32_t>(value) << kCodeShift) + k.offset;
        };
        const std::uint32_t pixel = 0xFF000000u | std::uint32_t{channel(sum(y + v * k.crToRed))} << 16 |
                                    std::uint32_t{channel(sum(y + u * k.cbToGreen + v * k.crToGreen))} << 8 |
                                    channel(sum(y + u * k.cbToBlue));
        std::memcpy(target + 4 * std::size_t{x}, &pixel, sizeof pixel);
    }
}

#if defined(__SSE2__)
// Two 16-bit coefficients side by side, for _mm_madd_epi16 on pairs (a, b).
__m128i pairOf(std::int32_t a, std::int32_t b) {
    return _mm_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(a) | std::uint32_t{static_cast<std::uint16_t>(b)} << 16));
}

// Sixteen pixels at a time; returns the first pixel not done.
std::uint32_t exactPixelsBy16(const ExactRgbCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                              const std::uint8_t* cr, std::uint32_t width, std::uint8_t* target) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i neutral = _mm_set1_epi16(128);
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i toRed = pairOf(k.luma, k.crToRed);
    const __m128i toBlue = pairOf(k.luma, k.cbToBlue);
    const __m128i toGreen = pairOf(k.luma, k.cbToGreen);
    const __m128i crToGreen = pairOf(k.crToGreen, 0);
    const __m128i offset = _mm_set1_epi32(static_cast<int>(k.offset));
    // Four channel sums to bytes, clamped to 0..255.
    const auto channels = [&](__m128i a, __m128i b, __m128i c, __m128i d) {
        const auto finish = [&](__m128i sum) {
            return _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(sum, kCodeShift), offset), kChannelShift);
        };
        return _mm_packus_epi16(_mm_packs_epi32(finish(a), finish(b)), _mm_packs_epi32(finish(c), finish(d)));
    };
    std::uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x));
        const __m128i yLow = _mm_unpacklo_epi8(y8, zero), yHigh = _mm_unpackhi_epi8(y8, zero);
        const __m128i u = _mm_sub_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2)), zero), neutral);
        const __m128i v = _mm_sub_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2)), zero), neutral);
        // Each chroma sample for its two pixels.
        const __m128i uLow = _mm_unpacklo_epi16(u, u), uHigh = _mm_unpackhi_epi16(u, u);
        const __m128i vLow = _mm_unpacklo_epi16(v, v), vHigh = _mm_unpackhi_epi16(v, v);

        const __m128i red = channels(_mm_madd_epi16(_mm_unpacklo_epi16(yLow, vLow), toRed),
                                     _mm_madd_epi16(_mm_unpackhi_epi16(yLow, vLow), toRed),
                                     _mm_madd_epi16(_mm_unpacklo_epi16(yHigh, vHigh), toRed),
                                     _mm_madd_epi16(_mm_unpackhi_epi16(yHigh, vHigh), toRed));
        const __m128i blue = channels(_mm_madd_epi16(_mm_unpacklo_epi16(yLow, uLow), toBlue),
                                      _mm_madd_epi16(_mm_unpackhi_epi16(yLow, uLow), toBlue),
                                      _mm_madd_epi16(_mm_unpacklo_epi16(yHigh, uHigh), toBlue),
                                      _mm_madd_epi16(_mm_unpackhi_epi16(yHigh, uHigh), toBlue));
        const auto green4 = [&](__m128i yPart, __m128i uPart, __m128i vPart) {
            return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(yPart, uPart), toGreen),
                                 _mm_madd_epi16(_mm_unpacklo_epi16(vPart, zero), crToGreen));
        };
        const auto green4High = [&](__m128i yPart, __m128i uPart, __m128i vPart) {
            return _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(yPart, uPart), toGreen),
                                 _mm_madd_epi16(_mm_unpackhi_epi16(vPart, zero), crToGreen));
        };
        const __m128i green = channels(green4(yLow, uLow, vLow), green4High(yLow, uLow, vLow),
                                       green4(yHigh, uHigh, vHigh), green4High(yHigh, uHigh, vHigh));

        // Bytes B, G, R, 0xff in memory: 0xffRRGGBB.
        const __m128i blueGreenLow = _mm_unpacklo_epi8(blue, green), blueGreenHigh = _mm_unpackhi_epi8(blue, green);
        const __m128i redOpaqueLow = _mm_unpacklo_epi8(red, opaque), redOpaqueHigh = _mm_unpackhi_epi8(red, opaque);
        auto* out = reinterpret_cast<__m128i*>(target + 4 * std::size_t{x});
        _mm_storeu_si128(out, _mm_unpacklo_epi16(blueGreenLow, redOpaqueLow));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(blueGreenLow, redOpaqueLow));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(blueGreenHigh, redOpaqueHigh));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(blueGreenHigh, redOpaqueHigh));
    }
    return x;
}
#endif

#if defined(HALVERA_EXACT_ROWS_AVX2)
#define HALVERA_AVX2 __attribute__((target("avx2")))

HALVERA_AVX2 __m256i pair256(std::int32_t a, std::int32_t b) {
    return _mm256_set1_epi32(
        static_cast<int>(static_cast<std::uint16_t>(a) | std::uint32_t{static_cast<std::uint16_t>(b)} << 16));
}

// The luma term and the offset together, y * luma + offset / 512, from
// the pair (y, 16) weighed by (luma, lumaOffsetBy16): the offset of every
// colour description is a multiple of 8192. False when it is not.
bool lumaOffsetBy16(const ExactRgbCoefficients& k, std::int16_t& by16) {
    const std::int32_t value = static_cast<std::int32_t>(k.offset) >> kCodeShift;
    if (value % 16 != 0 || value / 16 < -0x8000 || value / 16 > 0x7FFF) return false;
    by16 = static_cast<std::int16_t>(value / 16);
    return (static_cast<std::uint32_t>(16 * std::int32_t{by16}) << kCodeShift) == k.offset;
}

// A channel of sixteen pixels as 16-bit values from the luma terms of
// pixels 0-3 and 8-11 (low) and 4-7 and 12-15 (high) and the chroma terms
// of samples 0-3 and 4-7, each for its two pixels.
__attribute__((target("avx2"), always_inline)) inline __m256i channel16(__m256i lumaLow, __m256i lumaHigh,
                                                                       __m256i chroma) {
    const __m256i low = _mm256_add_epi32(lumaLow, _mm256_unpacklo_epi32(chroma, chroma));
    const __m256i high = _mm256_add_epi32(lumaHigh, _mm256_unpackhi_epi32(chroma, chroma));
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(low, kCodeShift), kChannelShift),
                              _mm256_srai_epi32(_mm256_slli_epi32(high, kCodeShift), kChannelShift));
}

// The same sixteen pixels in registers of sixteen 16-bit values, on
// processors that have AVX2: the luma term once a pixel and each chroma
// term once a sample, the offset folded into the luma term (the sum
// ((s << 9) + offset) >> 22 is ((s + offset / 512) << 9) >> 22, wrapping
// alike); returns the first pixel not done.
HALVERA_AVX2 std::uint32_t exactPixelsBy16Avx2(const ExactRgbCoefficients& k, const std::uint8_t* luma,
                                               const std::uint8_t* cb, const std::uint8_t* cr, std::uint32_t width,
                                               std::uint8_t* target) {
    std::int16_t offsetBy16 = 0;
    if (!lumaOffsetBy16(k, offsetBy16)) return 0;
    const __m256i sixteen = _mm256_set1_epi16(16);
    const __m256i neutral = _mm256_set1_epi16(128);
    const __m256i opaque = _mm256_set1_epi16(255);
    const __m256i toLuma = pair256(k.luma, offsetBy16);
    const __m256i toRed = pair256(0, k.crToRed);
    const __m256i toGreen = pair256(k.cbToGreen, k.crToGreen);
    const __m256i toBlue = pair256(k.cbToBlue, 0);
    std::uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x)));
        const __m256i lumaLow = _mm256_madd_epi16(_mm256_unpacklo_epi16(y, sixteen), toLuma);
        const __m256i lumaHigh = _mm256_madd_epi16(_mm256_unpackhi_epi16(y, sixteen), toLuma);
        // Samples 0-3 in the low half (pixels 0-7), 4-7 in the high one,
        // as pairs (cb, cr) less 128.
        const __m128i samples = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2)));
        const __m256i chroma = _mm256_sub_epi16(_mm256_cvtepu8_epi16(samples), neutral);
        const __m256i red = channel16(lumaLow, lumaHigh, _mm256_madd_epi16(chroma, toRed));
        const __m256i green = channel16(lumaLow, lumaHigh, _mm256_madd_epi16(chroma, toGreen));
        const __m256i blue = channel16(lumaLow, lumaHigh, _mm256_madd_epi16(chroma, toBlue));
        // Clamped to 0..255 by the packing; bytes B, G, R, 0xff in memory.
        const __m256i blueGreen = _mm256_packus_epi16(blue, green);  // B0-7 G0-7 | B8-15 G8-15
        const __m256i redOpaque = _mm256_packus_epi16(red, opaque);  // R0-7 FF | R8-15 FF
        const __m256i blueRed = _mm256_unpacklo_epi8(blueGreen, redOpaque);
        const __m256i greenOpaque = _mm256_unpackhi_epi8(blueGreen, redOpaque);
        const __m256i low = _mm256_unpacklo_epi8(blueRed, greenOpaque);   // pixels 0-3, 8-11
        const __m256i high = _mm256_unpackhi_epi8(blueRed, greenOpaque);  // pixels 4-7, 12-15
        auto* out = reinterpret_cast<__m256i*>(target + 4 * std::size_t{x});
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
    return x;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

ExactRgbCoefficients exactRgbCoefficients(PictureColours colours) {
    // As libswscale makes them for a full-range RGB target at its default
    // brightness, contrast and saturation.
    const int* table = swsCoefficients(colours.matrix);
    std::int64_t crv = table[0], cbu = table[1], cgu = -std::int64_t{table[2]}, cgv = -std::int64_t{table[3]};
    std::int64_t cy = 1 << 16, oy = 0;
    if (colours.range == ColourRange::Limited) {
        cy = cy * 255 / 219;
        oy = std::int64_t{16} << 16;
    } else {
        crv = crv * 224 / 255;
        cbu = cbu * 224 / 255;
        cgu = cgu * 224 / 255;
        cgv = cgv * 224 / 255;
    }
    const std::int32_t luma = roundToInt16(cy * (1 << 13));
    const std::int32_t lumaOffset = roundToInt16(oy * (1 << 9));
    ExactRgbCoefficients k;
    k.luma = luma;
    k.crToRed = roundToInt16(crv * (1 << 13));
    k.crToGreen = roundToInt16(cgv * (1 << 13));
    k.cbToGreen = roundToInt16(cgu * (1 << 13));
    k.cbToBlue = roundToInt16(cbu * (1 << 13));
    // Half of the kept channel's last step, less the luma offset scaled.
    k.offset = (std::uint32_t{1} << (kChannelShift - 1)) -
               static_cast<std::uint32_t>(lumaOffset) * static_cast<std::uint32_t>(luma);
    return k;
}

std::vector<ExactRowKernel> exactRowKernels() {
    std::vector<ExactRowKernel> kernels{ExactRowKernel::Plain};
#if defined(__SSE2__)
    kernels.push_back(ExactRowKernel::Sse2);
#endif
#if defined(HALVERA_EXACT_ROWS_AVX2)
    if (hasAvx2()) kernels.push_back(ExactRowKernel::Avx2);
#endif
    return kernels;
}

void exactRgb32RowWith(ExactRowKernel kernel, const ExactRgbCoefficients& coefficients, const std::uint8_t* luma,
                       const std::uint8_t* cb, const std::uint8_t* cr, std::uint32_t width, std::uint8_t* target) {
    std::uint32_t done = 0;
    switch (kernel) {
#if defined(HALVERA_EXACT_ROWS_AVX2)
        case ExactRowKernel::Avx2: done = exactPixelsBy16Avx2(coefficients, luma, cb, cr, width, target); break;
#endif
#if defined(__SSE2__)
        case ExactRowKernel::Sse2: done = exactPixelsBy16(coefficients, luma, cb, cr, width, target); break;
#endif
        default: break;
    }
    exactPixels(coefficients, luma, cb, cr, done, width, target);
}

void exactRgb32Row(const ExactRgbCoefficients& coefficients, const std::uint8_t* luma, const std::uint8_t* cb,
                   const std::uint8_t* cr, std::uint32_t width, std::uint8_t* target) {
    static const ExactRowKernel fastest = exactRowKernels().back();
    exactRgb32RowWith(fastest, coefficients, luma, cb, cr, width, target);
}

}  // namespace halvera::display
