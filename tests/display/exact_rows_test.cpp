// Every kernel of the exact conversion this processor has writes the bytes
// the plain one writes, a pixel at a time, and nothing past the row: for
// every colour description, rows of every width up to a few steps of
// sixteen and beyond, codes at random and at their ends. (The fastest
// kernel is held to libswscale itself by the converter's tests.)
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/display/exact_rgb32_rows.h"

namespace halvera::display {
namespace {

const char* kernelName(ExactRowKernel kernel) {
    switch (kernel) {
        case ExactRowKernel::Plain: return "Plain";
        case ExactRowKernel::Sse2: return "Sse2";
        case ExactRowKernel::Avx2: return "Avx2";
    }
    return "?";
}

constexpr std::uint8_t kFiller = 0xAA;

// A row of `width` pixels after `kernel`, with a filler of 16 bytes after it.
std::vector<std::uint8_t> convertedRow(ExactRowKernel kernel, const ExactRgbCoefficients& k,
                                       const std::vector<std::uint8_t>& luma, const std::vector<std::uint8_t>& cb,
                                       const std::vector<std::uint8_t>& cr, std::uint32_t width) {
    std::vector<std::uint8_t> row(std::size_t{width} * 4 + 16, kFiller);
    exactRgb32RowWith(kernel, k, luma.data(), cb.data(), cr.data(), width, row.data());
    return row;
}

TEST(ExactRowKernels, EveryKernelWritesThePlainKernelsBytes) {
    const std::vector<ExactRowKernel> kernels = exactRowKernels();
    ASSERT_EQ(kernels.front(), ExactRowKernel::Plain);
    std::mt19937 random(2027);
    const auto codes = [&random](std::size_t count) {
        std::vector<std::uint8_t> plane(count);
        for (std::size_t at = 0; at < count; ++at) {
            const unsigned pick = random() % 8;
            plane[at] = static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : random() % 256);
        }
        return plane;
    };
    for (const ColourMatrix matrix :
         {ColourMatrix::Bt601, ColourMatrix::Bt709, ColourMatrix::Fcc, ColourMatrix::Smpte240m, ColourMatrix::Bt2020})
        for (const ColourRange range : {ColourRange::Limited, ColourRange::Full}) {
            const ExactRgbCoefficients k = exactRgbCoefficients({matrix, range});
            std::vector<std::uint32_t> widths;
            for (std::uint32_t width = 1; width <= 67; ++width) widths.push_back(width);
            widths.push_back(704);
            widths.push_back(1920);
            for (const std::uint32_t width : widths) {
                const std::vector<std::uint8_t> luma = codes(width), cb = codes(width / 2 + 1),
                                                cr = codes(width / 2 + 1);
                const std::vector<std::uint8_t> plain = convertedRow(ExactRowKernel::Plain, k, luma, cb, cr, width);
                for (std::size_t at = std::size_t{width} * 4; at < plain.size(); ++at)
                    ASSERT_EQ(plain[at], kFiller) << "past the row, width " << width;
                for (const ExactRowKernel kernel : kernels)
                    ASSERT_EQ(convertedRow(kernel, k, luma, cb, cr, width), plain)
                        << kernelName(kernel) << ", width " << width << ", matrix " << int(matrix) << ", range "
                        << int(range);
            }
        }
}

}  // namespace
}  // namespace halvera::display
