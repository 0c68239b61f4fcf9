// Media types: what a pin offers and a connection carries.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mediagraph/guids.h"
#include "platform/mediagraph/hresult.h"

namespace halvera::mediagraph {

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The 18-byte wave format block, laid out as on disk and on the wire.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// A media type with its own format block.
struct AM_MEDIA_TYPE {
    GUID majortype = GUID_NULL;
    GUID subtype = GUID_NULL;
    bool bFixedSizeSamples = false;
    bool bTemporalCompression = false;
    uint32_t lSampleSize = 0;
    GUID formattype = GUID_NULL;
    std::vector<uint8_t> format;

    // Makes a zeroed format block of `bytes` bytes; null when it cannot be had.
    uint8_t* allocFormat(uint32_t bytes);
    uint32_t cbFormat() const { return static_cast<uint32_t>(format.size()); }
    uint8_t* pbFormat() { return format.empty() ? nullptr : format.data(); }
    const uint8_t* pbFormat() const { return format.empty() ? nullptr : format.data(); }

    // The wave format block when the type carries one of at least 16 bytes.
    bool readWaveFormat(WAVEFORMATEX& wave) const;
};

// Completes `type` as the audio type of `wave`: major type audio, the
// subtype of its format tag, wave format type, fixed-size samples of
// nBlockAlign bytes. The format block is copied only when `setFormat`.
HRESULT CreateAudioMediaType(const WAVEFORMATEX* wave, AM_MEDIA_TYPE* type, bool setFormat);

}  // namespace halvera::mediagraph
