/*
 * Passes samples, end of stream and segments to an input pin, either straight from the caller's
 * thread or through packets_, which one worker empties in order. The mode is settled in the
 * constructor and read from whether worker_ is joinable. The mutex guards the queue and its flags
 * but is not held during calls to the pin, which may block.
 */
#include "platform/mediagraph/output_queue.h"

#include <system_error>

namespace halvera::mediagraph {

OutputQueue::OutputQueue(IPin* inputPin, HRESULT* result, const OutputQueueSettings& settings) {
    HRESULT hr = S_OK;
    if (inputPin == nullptr) {
        hr = E_POINTER;
    } else {
        pin_ = inputPin;
        pin_->AddRef();
        if (FAILED(pin_->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&inputPin_)))) {
            hr = E_NOINTERFACE;
        }
    }
    if (SUCCEEDED(hr)) {
        bool useQueue = settings.queue;
        if (settings.automatic) {
            const HRESULT canBlock = inputPin_->ReceiveCanBlock();
            // A clear answer overrides settings.queue in both directions; any other result leaves
            // it as given.
            if (canBlock == S_OK) useQueue = true;
            if (canBlock == S_FALSE) useQueue = false;
        }
        if (useQueue) {
            try {
                worker_ = std::thread([this] { runWorker(); });
            } catch (const std::system_error&) {
                hr = E_FAIL;
            }
        }
    }
    if (result != nullptr) *result = hr;
}

OutputQueue::~OutputQueue() {
    {
        std::lock_guard lock(mutex_);
        terminating_ = true;
        packetPosted_.notify_all();
    }
    // The worker must be gone before the queue is emptied without the lock and the pins it calls
    // are released. It stops at terminating_ even with packets waiting, so those are dropped, not
    // delivered.
    if (worker_.joinable()) worker_.join();
    discardQueuedLocked();
    if (inputPin_ != nullptr) inputPin_->Release();
    if (pin_ != nullptr) pin_->Release();
}

HRESULT OutputQueue::Receive(IMediaSample* sample) {
    if (sample == nullptr) return E_POINTER;
    if (!usesWorkerThread()) {
        const HRESULT hr = inputPin_->Receive(sample);
        sample->Release();
        return hr;
    }
    std::lock_guard lock(mutex_);
    // A failed delivery is only known after its Receive has returned S_OK, so it is reported to
    // later callers, until EndFlush. The reference is given up on refusal too.
    if (flushing_ || FAILED(deliveryResult_)) {
        sample->Release();
        return flushing_ ? S_FALSE : deliveryResult_;
    }
    packets_.push_back(Packet{Packet::Kind::Sample, sample});
    packetPosted_.notify_one();
    return S_OK;
}

void OutputQueue::EOS() { post(Packet{Packet::Kind::EndOfStream}); }

void OutputQueue::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    post(Packet{Packet::Kind::NewSegment, nullptr, start, stop, rate});
}

void OutputQueue::BeginFlush() {
    {
        std::lock_guard lock(mutex_);
        flushing_ = true;
        // Queued end-of-stream and segment packets go as well; a packet the worker has already
        // taken is not affected.
        discardQueuedLocked();
    }
    // Called without the lock, which the worker needs to record a failure when its Receive
    // returns.
    pin_->BeginFlush();
}

void OutputQueue::EndFlush() {
    {
        std::lock_guard lock(mutex_);
        flushing_ = false;
        deliveryResult_ = S_OK;
    }
    pin_->EndFlush();
}

void OutputQueue::post(Packet packet) {
    if (!usesWorkerThread()) {
        deliver(packet);
        return;
    }
    std::lock_guard lock(mutex_);
    packets_.push_back(packet);
    packetPosted_.notify_one();
}

void OutputQueue::runWorker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        packetPosted_.wait(lock, [this] { return terminating_ || !packets_.empty(); });
        if (terminating_) return;
        // Copied and removed before unlocking, because BeginFlush may clear packets_ during the
        // delivery.
        const Packet packet = packets_.front();
        packets_.pop_front();
        lock.unlock();
        deliver(packet);
        lock.lock();
    }
}

void OutputQueue::deliver(const Packet& packet) {
    switch (packet.kind) {
        case Packet::Kind::Sample: {
            const HRESULT hr = inputPin_->Receive(packet.sample);
            packet.sample->Release();
            // Success codes other than S_OK, such as S_FALSE, do not stop the queue. Samples
            // queued before the failure are still delivered.
            if (FAILED(hr)) {
                std::lock_guard lock(mutex_);
                deliveryResult_ = hr;
            }
            break;
        }
        case Packet::Kind::EndOfStream:
            pin_->EndOfStream();
            break;
        case Packet::Kind::NewSegment:
            pin_->NewSegment(packet.start, packet.stop, packet.rate);
            break;
    }
}

void OutputQueue::discardQueuedLocked() {
    for (const Packet& packet : packets_) {
        if (packet.sample != nullptr) packet.sample->Release();
    }
    packets_.clear();
}

}  // namespace halvera::mediagraph
