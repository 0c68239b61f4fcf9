#include "mediagraph/sdl_audio_sink.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace halvera::mediagraph {

namespace {
std::mutex sdlAudioMutex;

constexpr uint16_t deviceFramesPerCallback = 256;
constexpr uint32_t queueLimitSeconds = 2;
// A healthy driver answers a close within one device buffer (32 ms at
// 8000 Hz) and a wake-up; one that does not is left to close on its own
// thread, so that a stop still returns within 100 ms.
constexpr std::chrono::milliseconds closeAnswerLimit{60};

// Closes still running on threads left behind, and the ends of SDL's audio
// part put off until they finish (SDL's end would wait for those devices).
std::mutex closingMutex;
int closesRunning = 0;
int stopsPutOff = 0;

// The end of one close: runs the ends of SDL's audio part put off for it.
void closeFinished() {
    std::unique_lock lock(closingMutex);
    --closesRunning;
    while (closesRunning == 0 && stopsPutOff > 0) {
        --stopsPutOff;
        lock.unlock();
        {
            std::lock_guard sdl(sdlAudioMutex);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        lock.lock();
    }
}

struct CloseDone {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

}  // namespace

bool SdlAudioSink::startAudio() {
    std::lock_guard lock(sdlAudioMutex);
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void SdlAudioSink::stopAudio() {
    {
        std::lock_guard lock(closingMutex);
        if (closesRunning > 0) {
            ++stopsPutOff;
            return;
        }
    }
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
    queueLimit_ = std::max<uint32_t>(wave.nAvgBytesPerSec * queueLimitSeconds, wave.nBlockAlign);
    deviceBufferBytes_ = obtained.size;
    return true;
}

void SdlAudioSink::close() {
    if (device_ == 0) return;
    const SDL_AudioDeviceID device = device_;
    device_ = 0;
    // Nothing more reaches the device, whatever its thread does now.
    SDL_PauseAudioDevice(device, 1);
    SDL_ClearQueuedAudio(device);
    {
        std::lock_guard lock(closingMutex);
        ++closesRunning;
    }
    auto done = std::make_shared<CloseDone>();
    std::thread closer;
    try {
        closer = std::thread([device, done] {
            SDL_CloseAudioDevice(device);
            {
                std::lock_guard lock(done->mutex);
                done->done = true;
            }
            done->finished.notify_all();
            closeFinished();
        });
    } catch (const std::system_error&) {
        SDL_CloseAudioDevice(device);
        closeFinished();
        return;
    }
    std::unique_lock lock(done->mutex);
    if (done->finished.wait_for(lock, closeAnswerLimit, [&] { return done->done; })) {
        lock.unlock();
        closer.join();
    } else {
        closer.detach();  // the driver sleeps in a stalled write; the thread ends when it wakes
    }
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
