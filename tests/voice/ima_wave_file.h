// Writes the payloads of voice frames as the blocks of a one-channel IMA
// ADPCM WAVE file (format tag 0x0011), which other decoders read.
#pragma once

#include <vector>

#include "tests/voice/voice_test_support.h"

namespace halvera::voice::test {

// All frames must have the same payload length.
Bytes imaWaveFile(const std::vector<Bytes>& frames);

}  // namespace halvera::voice::test
