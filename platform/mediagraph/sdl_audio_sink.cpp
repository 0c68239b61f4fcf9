#include "platform/mediagraph/sdl_audio_sink.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace halvera::mediagraph {

namespace {

constexpr uint16_t deviceFramesPerCallback = 256;
constexpr uint32_t queueLimitSeconds = 2;
constexpr std::chrono::milliseconds openAnswerLimit{SdlAudioSink::openAnswerLimitMs};
constexpr std::chrono::milliseconds closeAnswerLimit{SdlAudioSink::closeAnswerLimitMs};
// A job that has held the device thread this long waits on a device that
// does not answer: no start or open waits behind it any more. A job just
// over its caller's limit (a close slowed by a busy machine) is still
// waited for by the next run, so that it does not lose its sound.
constexpr std::chrono::milliseconds unansweredAfter{500};

// The device thread stays this long after its last job: the start of SDL's
// audio part and the open of a run come one after the other, and so do the
// close and the end, and a thread already running takes them sooner.
constexpr std::chrono::milliseconds idleLife{3000};

using Clock = std::chrono::steady_clock;

// Every call that may wait on the sound driver: starting and ending SDL's
// audio part, opening and closing a device.
enum class JobKind { StartAudio, StopAudio, Open, Close };

struct DeviceJob {
    JobKind kind;
    SDL_AudioDeviceID device = 0;  // Close: the device; Open: the one obtained
    SDL_AudioSpec wanted{};
    SDL_AudioSpec obtained{};
    bool succeeded = false;
    bool started = false;
    bool done = false;
    // The caller stopped waiting after the job had begun: what the job
    // makes is undone as soon as it finishes.
    bool abandoned = false;
};

std::shared_ptr<DeviceJob> makeJob(JobKind kind, SDL_AudioDeviceID device = 0) {
    auto job = std::make_shared<DeviceJob>();
    job->kind = kind;
    job->device = device;
    return job;
}

// The jobs run in order on one thread, started when a job comes and ended
// when none has come for a while. SDL's audio calls thus never run side by side, and a
// driver that never answers holds that one thread and nothing else.
struct DeviceThread {
    std::mutex mutex;
    std::condition_variable changed;  // a job done, or the thread ended
    std::condition_variable work;     // a job queued
    std::deque<std::shared_ptr<DeviceJob>> jobs;
    bool running = false;
    // A caller gave up waiting for the job in hand; until it finishes,
    // closes are only queued, and starts and opens wait only until the job
    // has held the thread for unansweredAfter, and then fail at once.
    bool stalled = false;
    Clock::time_point jobBegan;  // of the job in hand
    uint64_t threadsStarted = 0;
    uint64_t closesLeftBehind = 0;
};

DeviceThread& deviceThread() {
    // Never destroyed: the thread of a device that does not answer may
    // still be waiting in the driver when the program ends.
    static DeviceThread* const thread = new DeviceThread;
    return *thread;
}

void perform(DeviceJob& job) {
    switch (job.kind) {
    case JobKind::StartAudio:
        job.succeeded = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        break;
    case JobKind::StopAudio:
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        job.succeeded = true;
        break;
    case JobKind::Open:
        // No changes allowed: SDL converts to whatever the hardware wants.
        job.device = SDL_OpenAudioDevice(nullptr, 0, &job.wanted, &job.obtained, 0);
        job.succeeded = job.device != 0;
        break;
    case JobKind::Close:
        SDL_CloseAudioDevice(job.device);
        job.succeeded = true;
        break;
    }
}

// What undoes a job that succeeded after its caller had stopped waiting.
std::shared_ptr<DeviceJob> undoing(const DeviceJob& job) {
    if (!job.abandoned || !job.succeeded) return nullptr;
    if (job.kind == JobKind::StartAudio) return makeJob(JobKind::StopAudio);
    if (job.kind == JobKind::Open) return makeJob(JobKind::Close, job.device);
    return nullptr;
}

void runJobs() {
    DeviceThread& d = deviceThread();
    std::unique_lock lock(d.mutex);
    while (!d.jobs.empty() || d.work.wait_for(lock, idleLife, [&] { return !d.jobs.empty(); })) {
        const std::shared_ptr<DeviceJob> job = d.jobs.front();
        job->started = true;
        d.jobBegan = Clock::now();
        lock.unlock();
        perform(*job);
        lock.lock();
        d.jobs.pop_front();
        job->done = true;
        d.stalled = false;  // the driver answered
        if (std::shared_ptr<DeviceJob> undo = undoing(*job)) d.jobs.push_front(std::move(undo));
        d.changed.notify_all();
    }
    d.running = false;
    d.changed.notify_all();
    lock.unlock();
    SDL_TLSCleanup();  // SDL's error text of this thread, which SDL did not make
}

// Queues the job, starting the device thread when none runs. False when no
// thread can be started; the job is then not queued.
bool submit(DeviceThread& d, const std::shared_ptr<DeviceJob>& job) {
    d.jobs.push_back(job);
    if (d.running) {
        d.work.notify_one();
        return true;
    }
    try {
        std::thread(runJobs).detach();
    } catch (const std::system_error&) {
        d.jobs.pop_back();
        return false;
    }
    d.running = true;
    ++d.threadsStarted;
    return true;
}

// Waits until the job is done or `limit` has passed; the device thread
// then counts as stalled. A start or an open that did not finish in time is
// dropped when it has not begun, and undone once it finishes when it has;
// a close or an end of SDL's audio part always runs, however late.
bool waitFor(std::unique_lock<std::mutex>& lock, DeviceThread& d, const std::shared_ptr<DeviceJob>& job,
             std::chrono::milliseconds limit) {
    Clock::time_point deadline = Clock::now() + limit;
    if (d.stalled && job->kind != JobKind::Close) deadline = std::min(deadline, d.jobBegan + unansweredAfter);
    if (d.changed.wait_until(lock, deadline, [&] { return job->done; })) return true;
    d.stalled = true;
    if (job->kind == JobKind::Close) ++d.closesLeftBehind;
    if (job->kind == JobKind::Close || job->kind == JobKind::StopAudio) return false;
    if (job->started) {
        job->abandoned = true;
    } else {
        d.jobs.erase(std::find(d.jobs.begin(), d.jobs.end(), job));
    }
    return false;
}

// True while the device thread is held by a device that does not answer:
// starts and opens then give up at once.
bool unanswered(const DeviceThread& d) { return d.stalled && Clock::now() >= d.jobBegan + unansweredAfter; }

}  // namespace

bool SdlAudioSink::startAudio() {
    DeviceThread& d = deviceThread();
    std::unique_lock lock(d.mutex);
    if (unanswered(d)) return false;
    const std::shared_ptr<DeviceJob> job = makeJob(JobKind::StartAudio);
    if (!submit(d, job)) return false;
    return waitFor(lock, d, job, openAnswerLimit) && job->succeeded;
}

void SdlAudioSink::stopAudio() {
    DeviceThread& d = deviceThread();
    std::unique_lock lock(d.mutex);
    const std::shared_ptr<DeviceJob> job = makeJob(JobKind::StopAudio);
    if (!submit(d, job)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);  // no device thread runs, so nothing else is in SDL
        return;
    }
    // Behind a device that has not answered, the end comes after it does.
    if (!d.stalled) waitFor(lock, d, job, closeAnswerLimit);
}

bool SdlAudioSink::deviceThreadRunning() {
    DeviceThread& d = deviceThread();
    std::lock_guard lock(d.mutex);
    return d.running;
}

uint64_t SdlAudioSink::closesLeftBehind() {
    DeviceThread& d = deviceThread();
    std::lock_guard lock(d.mutex);
    return d.closesLeftBehind;
}

uint64_t SdlAudioSink::deviceThreadsStarted() {
    DeviceThread& d = deviceThread();
    std::lock_guard lock(d.mutex);
    return d.threadsStarted;
}

SdlAudioSink::~SdlAudioSink() { close(); }

bool SdlAudioSink::open(const WAVEFORMATEX& wave) {
    close();
    const std::shared_ptr<DeviceJob> job = makeJob(JobKind::Open);
    job->wanted.freq = static_cast<int>(wave.nSamplesPerSec);
    job->wanted.format = wave.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    job->wanted.channels = static_cast<Uint8>(wave.nChannels);
    job->wanted.samples = deviceFramesPerCallback;
    job->wanted.callback = nullptr;  // fed with SDL_QueueAudio
    DeviceThread& d = deviceThread();
    std::unique_lock lock(d.mutex);
    // While an earlier open or close does not answer, this run goes
    // without sound rather than wait for it or open a device beside it.
    if (unanswered(d)) return false;
    if (!submit(d, job) || !waitFor(lock, d, job, openAnswerLimit) || !job->succeeded) return false;
    device_ = job->device;
    queueLimit_ = std::max<uint32_t>(wave.nAvgBytesPerSec * queueLimitSeconds, wave.nBlockAlign);
    deviceBufferBytes_ = job->obtained.size;
    const uint32_t bytesPerSecond = static_cast<uint32_t>(job->obtained.freq) * job->obtained.channels *
                                    (SDL_AUDIO_BITSIZE(job->obtained.format) / 8);
    const std::lock_guard hold(queueMutex_);
    bufferClock_.reset(deviceBufferBytes_, bytesPerSecond);
    return true;
}

void SdlAudioSink::close() {
    if (device_ == 0) return;
    const SDL_AudioDeviceID device = device_;
    device_ = 0;
    // Nothing more reaches the device, whatever its thread does now.
    SDL_PauseAudioDevice(device, 1);
    {
        const std::lock_guard hold(queueMutex_);
        SDL_ClearQueuedAudio(device);
        bufferClock_.cleared();
    }
    DeviceThread& d = deviceThread();
    std::unique_lock lock(d.mutex);
    const std::shared_ptr<DeviceJob> job = makeJob(JobKind::Close, device);
    if (!submit(d, job)) {
        lock.unlock();
        SDL_CloseAudioDevice(device);
        return;
    }
    // Behind a device that has not answered, the close comes after it does.
    if (!d.stalled) waitFor(lock, d, job, closeAnswerLimit);
}

void SdlAudioSink::play() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioSink::pause() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void SdlAudioSink::clear() {
    if (device_ == 0) return;
    const std::lock_guard hold(queueMutex_);
    SDL_ClearQueuedAudio(device_);
    bufferClock_.cleared();
}

uint32_t SdlAudioSink::queuedBytes() const { return device_ != 0 ? SDL_GetQueuedAudioSize(device_) : 0; }

uint32_t SdlAudioSink::unheardBytes() {
    if (device_ == 0) return 0;
    const std::lock_guard hold(queueMutex_);
    return bufferClock_.unheardBytes(SDL_GetQueuedAudioSize(device_), Clock::now());
}

bool SdlAudioSink::queue(const uint8_t* bytes, uint32_t count) {
    if (device_ == 0) return false;
    if (count == 0) return true;
    const std::lock_guard hold(queueMutex_);
    if (SDL_QueueAudio(device_, bytes, count) != 0) return false;
    bufferClock_.queued(count);
    return true;
}

}  // namespace halvera::mediagraph
