// A source filter for tests: one output pin offering one media type, with
// a small allocator of its own choosing.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mediagraph/base_filter.h"
#include "platform/mediagraph/base_output_pin.h"
#include "platform/mediagraph/com_ptr.h"

namespace halvera::mediagraph::testing {

// Mono 16-bit PCM at `rate` samples per second.
AM_MEDIA_TYPE pcmType(uint32_t rate = 8000, uint16_t bits = 16, uint16_t channels = 1);
// A video type the audio renderer cannot play.
AM_MEDIA_TYPE videoType();

class TestSource;

class TestOutputPin final : public BaseOutputPin {
public:
    TestOutputPin(TestSource* source, std::recursive_mutex& lock, AM_MEDIA_TYPE offered);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    AM_MEDIA_TYPE offered_;
};

class TestSource final : public BaseFilter {
public:
    static ComPtr<TestSource> make(AM_MEDIA_TYPE offered);

    int GetPinCount() override { return 1; }
    BasePin* GetPin(int n) override { return n == 0 ? pin_.get() : nullptr; }
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;

    TestOutputPin* outputPin() { return pin_.get(); }
    void logStateChangesTo(std::vector<std::string>* log, std::mutex* logMutex, std::string name);

private:
    explicit TestSource(AM_MEDIA_TYPE offered);
    ~TestSource() override;
    void logChange(const char* operation);

    std::recursive_mutex filterLock_;
    std::unique_ptr<TestOutputPin> pin_;
    std::vector<std::string>* log_ = nullptr;
    std::mutex* logMutex_ = nullptr;
    std::string logName_;
};

}  // namespace halvera::mediagraph::testing
