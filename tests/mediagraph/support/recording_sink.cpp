/*
 * Implements a sink filter that keeps a copy of what its single input pin receives. The pin passes
 * each accepted sample to the sink's record, which can wait while the sink is held, then stores
 * the sample and returns the configured answer. One mutex guards the recorded data and the hold
 * flag, and one condition variable wakes both held deliveries and tests that wait for samples. The
 * filter lock shared with the base classes is separate.
 */
#include "tests/mediagraph/support/recording_sink.h"

namespace halvera::mediagraph::testing {

namespace {
// A class id for the test sink; any value not used elsewhere.
constexpr CLSID recordingSinkClassId{0x0D0E0F10, 0x1112, 0x1314, {1, 2, 3, 4, 5, 6, 7, 8}};
}  // namespace

RecordingInputPin::RecordingInputPin(RecordingSink* sink, std::recursive_mutex& lock)
    : BaseInputPin(sink, lock, "In"), sink_(sink) {}

HRESULT RecordingInputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
    return type->majortype == MEDIATYPE_Audio ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT RecordingInputPin::Receive(IMediaSample* sample) {
    // The base class judges the sample first; anything but S_OK goes straight back to the sender
    // and nothing is recorded.
    const HRESULT hr = BaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    return sink_->record(sample);
}

HRESULT RecordingInputPin::ReceiveCanBlock() { return sink_->receiveCanBlock; }

HRESULT RecordingInputPin::EndOfStream() {
    std::lock_guard lock(sink_->mutex_);
    ++sink_->endOfStreams_;
    sink_->changed_.notify_all();
    return S_OK;
}

ComPtr<RecordingSink> RecordingSink::make(HRESULT canBlock) { return ComPtr<RecordingSink>(new RecordingSink(canBlock)); }

RecordingSink::RecordingSink(HRESULT canBlock)
    : BaseFilter(recordingSinkClassId, filterLock_),
      receiveCanBlock(canBlock),
      pin_(std::make_unique<RecordingInputPin>(this, filterLock_)) {}

// Destroys the pin while the other members still exist; left to member order, it would go after
// the mutex and the condition variable, which are declared later.
RecordingSink::~RecordingSink() { pin_.reset(); }

BasePin* RecordingSink::GetPin(int n) { return n == 0 ? pin_.get() : nullptr; }

HRESULT RecordingSink::Stop() {
    // The base call comes first so that a held record, once woken, sees the stopped state. Taking
    // the mutex before notifying keeps the wake-up from falling between record's check and its
    // sleep.
    const HRESULT hr = BaseFilter::Stop();
    logChange("Stop");
    std::lock_guard lock(mutex_);
    changed_.notify_all();
    return hr;
}

HRESULT RecordingSink::Pause() {
    logChange("Pause");
    return BaseFilter::Pause();
}

HRESULT RecordingSink::Run(REFERENCE_TIME start) {
    logChange("Run");
    return BaseFilter::Run(start);
}

void RecordingSink::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void RecordingSink::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
}

void RecordingSink::answerReceiveWith(HRESULT hr) {
    std::lock_guard lock(mutex_);
    answer_ = hr;
}

bool RecordingSink::waitForSamples(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return samples_.size() >= count; });
}

std::vector<ReceivedSample> RecordingSink::samples() {
    std::lock_guard lock(mutex_);
    return samples_;
}

int RecordingSink::endOfStreams() {
    std::lock_guard lock(mutex_);
    return endOfStreams_;
}

int RecordingSink::receivesInProgress() {
    std::lock_guard lock(mutex_);
    return inProgress_;
}

void RecordingSink::logStateChangesTo(std::vector<std::string>* log, std::mutex* logMutex, std::string name) {
    log_ = log;
    logMutex_ = logMutex;
    logName_ = std::move(name);
}

// Does nothing until logStateChangesTo has set a log. The log and its mutex belong to the caller,
// so several sinks can write to one log and show their relative order.
void RecordingSink::logChange(const char* operation) {
    if (log_ == nullptr) return;
    std::lock_guard lock(*logMutex_);
    log_->push_back(logName_ + ":" + operation);
}

HRESULT RecordingSink::record(IMediaSample* sample) {
    std::unique_lock lock(mutex_);
    ++inProgress_;
    // The wait gives up the mutex, so release, Stop and the counters stay usable meanwhile. A
    // sample whose wait ends through Stop is still recorded below.
    changed_.wait(lock, [&] { return !held_ || isStopped() || pin_->isFlushing(); });
    --inProgress_;
    ReceivedSample received;
    uint8_t* bytes = nullptr;
    sample->GetPointer(&bytes);
    // Copies the bytes, because the buffer can be reused once the sample is released.
    received.bytes.assign(bytes, bytes + sample->GetActualDataLength());
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    // Any answer except "time not set" counts as timed.
    received.timed = sample->GetTime(&start, &end) != VFW_E_SAMPLE_TIME_NOT_SET;
    received.syncPoint = sample->IsSyncPoint() == S_OK;
    received.thread = std::this_thread::get_id();
    samples_.push_back(std::move(received));
    changed_.notify_all();
    return answer_;
}

}  // namespace halvera::mediagraph::testing
