/*
 * Manages the format block of a media type and converts between that block and a wave format.
 */
#include "platform/mediagraph/media_type.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace halvera::mediagraph {

uint8_t* AM_MEDIA_TYPE::allocFormat(uint32_t bytes) {
    try {
        format.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        // Drops the former block too, so a failed call leaves the type without a format.
        format.clear();
        return nullptr;
    }
    return format.data();
}

bool AM_MEDIA_TYPE::readWaveFormat(WAVEFORMATEX& wave) const {
    // The 16 bytes are the structure without cbSize. Because `wave` is zeroed first, such a block
    // reads back with cbSize 0.
    constexpr std::size_t pcmWaveFormatBytes = 16;
    if (formattype != FORMAT_WaveFormatEx || format.size() < pcmWaveFormatBytes) return false;
    wave = WAVEFORMATEX{};
    // Longer blocks are cut to the 18 bytes of the structure.
    std::memcpy(&wave, format.data(), std::min(format.size(), sizeof wave));
    return true;
}

HRESULT CreateAudioMediaType(const WAVEFORMATEX* wave, AM_MEDIA_TYPE* type, bool setFormat) {
    if (wave == nullptr || type == nullptr) return E_POINTER;
    type->majortype = MEDIATYPE_Audio;
    type->subtype = subtypeFromWaveFormatTag(wave->wFormatTag);
    type->formattype = FORMAT_WaveFormatEx;
    type->bFixedSizeSamples = true;
    type->bTemporalCompression = false;
    type->lSampleSize = wave->nBlockAlign;
    if (setFormat) {
        uint8_t* block = type->allocFormat(static_cast<uint32_t>(sizeof(WAVEFORMATEX) + wave->cbSize));
        if (block == nullptr) return E_OUTOFMEMORY;
        std::memcpy(block, wave, sizeof(WAVEFORMATEX));
    }
    return S_OK;
}

}  // namespace halvera::mediagraph
