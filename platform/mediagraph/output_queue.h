// Carries samples from an output pin to the input pin it is connected to,
// in the order they were handed over. In queue mode a worker thread of its
// own calls the input pin and a hand-over returns as soon as the sample is
// queued; in direct mode the caller's thread calls the input pin.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/mediagraph/sample_interfaces.h"

namespace halvera::mediagraph {

struct OutputQueueSettings {
    // Asks the input pin whether its Receive may block: queue mode when it
    // may, direct mode when it never does; `queue` when it cannot tell.
    bool automatic = true;
    bool queue = false;
    int batchSize = 1;        // samples are handed on one at a time
    bool exactBatch = false;
    int listNodeCache = 10;
    bool flushingOptimisation = false;
};

class OutputQueue {
public:
    // `result` receives S_OK, or the failure that leaves the queue unusable.
    OutputQueue(IPin* inputPin, HRESULT* result, const OutputQueueSettings& settings);
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;
    // Ends the worker thread and releases every sample still queued.
    ~OutputQueue();

    // Takes over one reference to `sample`. In queue mode: S_OK once queued,
    // or the failure of an earlier delivery; in direct mode: the input pin's answer.
    HRESULT Receive(IMediaSample* sample);
    void EOS();
    void BeginFlush();
    void EndFlush();
    void NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    bool usesWorkerThread() const { return worker_.joinable(); }

private:
    struct Packet {
        enum class Kind { Sample, EndOfStream, NewSegment } kind;
        IMediaSample* sample = nullptr;
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        double rate = 1.0;
    };

    void runWorker();
    void deliver(const Packet& packet);
    void post(Packet packet);
    void discardQueuedLocked();

    IPin* pin_ = nullptr;               // referenced
    IMemInputPin* inputPin_ = nullptr;  // referenced
    std::mutex mutex_;
    std::condition_variable packetPosted_;
    std::deque<Packet> packets_;
    HRESULT deliveryResult_ = S_OK;
    bool flushing_ = false;
    bool terminating_ = false;
    std::thread worker_;
};

}  // namespace halvera::mediagraph
