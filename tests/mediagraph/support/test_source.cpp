/*
 * Builds media types for graph tests and a filter whose single output pin offers one of them. A
 * test hands the type to the filter, which passes it on to its pin, and the pin repeats it when
 * asked what it offers. State changes go to a log owned by the caller before the base class acts
 * on them.
 */
#include "tests/mediagraph/support/test_source.h"

#include <cstring>

namespace halvera::mediagraph::testing {

namespace {
constexpr CLSID testSourceClassId{0x0A0B0C0D, 0x1112, 0x1314, {8, 7, 6, 5, 4, 3, 2, 1}};
}

AM_MEDIA_TYPE pcmType(uint32_t rate, uint16_t bits, uint16_t channels) {
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = channels;
    wave.nSamplesPerSec = rate;
    // 16-bit mono gives 1 * 16 / 8 = 2 bytes a block, and so 16000 bytes a second at 8000 Hz.
    wave.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    wave.nAvgBytesPerSec = rate * wave.nBlockAlign;
    wave.wBitsPerSample = bits;
    AM_MEDIA_TYPE type;
    CreateAudioMediaType(&wave, &type, true);
    return type;
}

AM_MEDIA_TYPE videoType() {
    AM_MEDIA_TYPE type;
    type.majortype = MEDIATYPE_Video;
    type.formattype = FORMAT_VideoInfo;
    type.allocFormat(88);
    return type;
}

TestOutputPin::TestOutputPin(TestSource* source, std::recursive_mutex& lock, AM_MEDIA_TYPE offered)
    : BaseOutputPin(source, lock, "Out"), offered_(std::move(offered)) {}

// Only the major type is compared. S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK.
HRESULT TestOutputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
    return type->majortype == offered_.majortype ? S_OK : S_FALSE;
}

HRESULT TestOutputPin::GetMediaType(int position, AM_MEDIA_TYPE* type) {
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    *type = offered_;
    return S_OK;
}

// Overwrites whatever count and size the request came with.
HRESULT TestOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    request->cBuffers = 4;
    request->cbBuffer = 1024;
    ALLOCATOR_PROPERTIES granted;
    return allocator->SetProperties(request, &granted);
}

ComPtr<TestSource> TestSource::make(AM_MEDIA_TYPE offered) {
    return ComPtr<TestSource>(new TestSource(std::move(offered)));
}

TestSource::TestSource(AM_MEDIA_TYPE offered)
    : BaseFilter(testSourceClassId, filterLock_),
      pin_(std::make_unique<TestOutputPin>(this, filterLock_, std::move(offered))) {}

TestSource::~TestSource() { pin_.reset(); }

HRESULT TestSource::Stop() {
    logChange("Stop");
    return BaseFilter::Stop();
}

HRESULT TestSource::Pause() {
    logChange("Pause");
    return BaseFilter::Pause();
}

HRESULT TestSource::Run(REFERENCE_TIME start) {
    logChange("Run");
    return BaseFilter::Run(start);
}

// Only the pointers are kept, so the log and its mutex must outlive their use here. Filters may
// share one log, told apart by name.
void TestSource::logStateChangesTo(std::vector<std::string>* log, std::mutex* logMutex, std::string name) {
    log_ = log;
    logMutex_ = logMutex;
    logName_ = std::move(name);
}

void TestSource::logChange(const char* operation) {
    if (log_ == nullptr) return;
    std::lock_guard lock(*logMutex_);
    log_->push_back(logName_ + ":" + operation);
}

}  // namespace halvera::mediagraph::testing
