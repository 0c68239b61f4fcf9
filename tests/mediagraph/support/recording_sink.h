// A sink filter for tests: one input pin that records every sample it
// receives, and that can be told to hold its Receive calls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mediagraph/base_filter.h"
#include "platform/mediagraph/base_input_pin.h"
#include "platform/mediagraph/com_ptr.h"

namespace halvera::mediagraph::testing {

struct ReceivedSample {
    std::vector<uint8_t> bytes;
    bool timed = false;
    bool syncPoint = false;
    std::thread::id thread;
};

class RecordingSink;

class RecordingInputPin final : public BaseInputPin {
public:
    RecordingInputPin(RecordingSink* sink, std::recursive_mutex& lock);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveCanBlock() override;
    HRESULT EndOfStream() override;

private:
    RecordingSink* sink_;
};

class RecordingSink final : public BaseFilter {
public:
    // `receiveCanBlock` is the pin's answer to ReceiveCanBlock.
    static ComPtr<RecordingSink> make(HRESULT receiveCanBlock = S_OK);

    int GetPinCount() override { return 1; }
    BasePin* GetPin(int n) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;

    RecordingInputPin* inputPin() { return pin_.get(); }

    // Receive waits while held, until released or the sink stops or flushes.
    void hold();
    void release();
    // The answer Receive gives after recording a sample.
    void answerReceiveWith(HRESULT hr);
    // Waits until `count` samples have arrived; false after `timeout`.
    bool waitForSamples(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<ReceivedSample> samples();
    int endOfStreams();
    int receivesInProgress();

    // Appends "<name>:<operation>" for every state change to `log`.
    void logStateChangesTo(std::vector<std::string>* log, std::mutex* logMutex, std::string name);

    HRESULT receiveCanBlock;

private:
    friend class RecordingInputPin;
    explicit RecordingSink(HRESULT canBlock);
    ~RecordingSink() override;

    HRESULT record(IMediaSample* sample);
    void logChange(const char* operation);

    std::recursive_mutex filterLock_;
    std::unique_ptr<RecordingInputPin> pin_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ReceivedSample> samples_;
    bool held_ = false;
    int inProgress_ = 0;
    int endOfStreams_ = 0;
    HRESULT answer_ = S_OK;
    std::vector<std::string>* log_ = nullptr;
    std::mutex* logMutex_ = nullptr;
    std::string logName_;
};

}  // namespace halvera::mediagraph::testing
