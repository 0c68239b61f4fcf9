#include "mediagraph/sdl_audio_sink.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

namespace halvera::mediagraph {

namespace {
std::mutex sdlAudioMutex;

constexpr uint32_t queueSecondsDivisor = 4;  // a quarter of a second of sound
constexpr uint16_t deviceFramesPerCallback = 256;
}  // namespace

bool SdlAudioSink::startAudio() {
    std::lock_guard lock(sdlAudioMutex);
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void SdlAudioSink::stopAudio() {
    std::lock_guard lock(sdlAudioMutex);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudioSink::~SdlAudioSink() { close(); }

bool SdlAudioSink::open(const WAVEFORMATEX& wave) {
    close();
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(wave.nSamplesPerSec);
    wanted.format = wave.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(wave.nChannels);
    wanted.samples = deviceFramesPerCallback;
    wanted.callback = nullptr;  // fed with SDL_QueueAudio
    SDL_AudioSpec obtained{};
    std::lock_guard lock(sdlAudioMutex);
    // No changes allowed: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) return false;
    queueLimit_ = std::max<uint32_t>(wave.nAvgBytesPerSec / queueSecondsDivisor, wave.nBlockAlign);
    return true;
}

void SdlAudioSink::close() {
    if (device_ == 0) return;
    std::lock_guard lock(sdlAudioMutex);
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SdlAudioSink::play() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioSink::pause() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void SdlAudioSink::clear() {
    if (device_ != 0) SDL_ClearQueuedAudio(device_);
}

uint32_t SdlAudioSink::queuedBytes() const { return device_ != 0 ? SDL_GetQueuedAudioSize(device_) : 0; }

bool SdlAudioSink::queue(const uint8_t* bytes, uint32_t count) {
    if (device_ == 0) return false;
    return count == 0 || SDL_QueueAudio(device_, bytes, count) == 0;
}

}  // namespace halvera::mediagraph
