/*
 * Agrees on a PCM format and buffers with the input pin it is connected to, then passes samples on
 * through an output queue. The queue exists only between Active and Inactive, and the delivery
 * methods do nothing and answer S_OK without it. The format fields are read when a media type is
 * asked for, so they must be set before connecting. The remaining methods answer the graph's
 * questions about what kind of source this is.
 */
#include "audio/pcm_output_pin.h"

#include <cstring>
#include <new>

#include "audio/pcm_push_source.h"

namespace halvera::audio {

using namespace halvera::mediagraph;

namespace {
// The result of a property-set question before the data is looked at.
HRESULT checkPinProperty(const GUID& set, ULONG id) {
    // The set is judged before the id, because an id has a meaning only within its set.
    if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    return S_OK;
}
}  // namespace

PcmOutputPin::PcmOutputPin(PcmPushSource* filter, std::recursive_mutex& lock, const char* name)
    : BaseOutputPin(filter, lock, name) {}

PcmOutputPin::~PcmOutputPin() { outputQueue_.reset(); }

HRESULT PcmOutputPin::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), object);
    if (iid == IID_IAMPushSource) return GetInterface(static_cast<IAMPushSource*>(this), object);
    if (iid == IID_IAMLatency) {
        return GetInterface(static_cast<IAMLatency*>(static_cast<IAMPushSource*>(this)), object);
    }
    return BaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT PcmOutputPin::Active() {
    // The owning filter passes its own lock to this pin and already holds it when calling here,
    // which works because the mutex is recursive.
    std::lock_guard lock(pinLock());
    // The queue is built on the connected input pin, so without one there is nothing to make.
    if (!isConnected()) return S_OK;
    // A queue that already exists is kept, together with whatever it holds.
    if (!outputQueue_) {
        HRESULT hr = S_OK;
        std::unique_ptr<OutputQueue> queue(new (std::nothrow) OutputQueue(connected(), &hr, outputQueueSettings));
        if (!queue) return E_OUTOFMEMORY;
        // The constructor reports failure through hr. The local pointer then deletes the half-made
        // queue, and outputQueue_ stays empty.
        if (FAILED(hr)) return hr;
        outputQueue_ = std::move(queue);
    }
    return BaseOutputPin::Active();
}

HRESULT PcmOutputPin::Inactive() {
    std::lock_guard lock(pinLock());
    outputQueue_.reset();
    return BaseOutputPin::Inactive();
}

HRESULT PcmOutputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
    if (type == nullptr) return E_POINTER;
    // S_FALSE is a success code, so a caller must compare with S_OK; FAILED would not notice the
    // refusal. Rate and sample size are not looked at.
    return type->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
}

HRESULT PcmOutputPin::GetMediaType(int position, AM_MEDIA_TYPE* type) {
    if (filter() == nullptr || type == nullptr) return E_POINTER;
    // One type is offered, at position 0; higher positions end the list, while negative ones are
    // an error.
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    uint8_t* block = type->allocFormat(sizeof(WAVEFORMATEX));
    if (block == nullptr) return E_OUTOFMEMORY;
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = 1;
    wave.nSamplesPerSec = sampleRate;
    // One channel, so a block is a single sample: 16 bits at 8000 Hz give 2 bytes per block and
    // 16000 bytes per second.
    wave.nAvgBytesPerSec = sampleRate * (bitsPerSample / 8u);
    wave.nBlockAlign = static_cast<uint16_t>(bitsPerSample / 8u);
    wave.wBitsPerSample = bitsPerSample;
    wave.cbSize = 0;
    // The block is filled here because the false below tells CreateAudioMediaType not to make a
    // format block itself.
    std::memcpy(block, &wave, sizeof wave);
    return CreateAudioMediaType(&wave, type, false);
}

HRESULT PcmOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (allocator == nullptr || request == nullptr) return E_POINTER;
    // Replaces whatever count and size the caller had put in the request; together they come to
    // 1,228,800 bytes.
    request->cBuffers = bufferCount;
    request->cbBuffer = bufferBytes;
    ALLOCATOR_PROPERTIES granted;
    const HRESULT hr = allocator->SetProperties(request, &granted);
    if (FAILED(hr)) return hr;
    // The allocator may grant something other than was asked. Fewer buffers are accepted, smaller
    // ones are not.
    return granted.cbBuffer < bufferBytes ? E_FAIL : S_OK;
}

HRESULT PcmOutputPin::Deliver(IMediaSample* sample) {
    if (sample == nullptr) return E_POINTER;
    if (!outputQueue_) return S_OK;
    // The queue consumes one reference per sample, while the caller keeps its own and releases it
    // after this returns.
    sample->AddRef();
    return outputQueue_->Receive(sample);
}

HRESULT PcmOutputPin::DeliverEndOfStream() {
    // Sent through the queue rather than straight to the input pin, so that it keeps its place
    // behind samples delivered earlier.
    if (outputQueue_) outputQueue_->EOS();
    return S_OK;
}

HRESULT PcmOutputPin::DeliverBeginFlush() {
    if (outputQueue_) outputQueue_->BeginFlush();
    return S_OK;
}

HRESULT PcmOutputPin::DeliverEndFlush() {
    if (outputQueue_) outputQueue_->EndFlush();
    return S_OK;
}

HRESULT PcmOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    if (outputQueue_) outputQueue_->NewSegment(start, stop, rate);
    return S_OK;
}

HRESULT PcmOutputPin::Notify(IBaseFilter*, Quality) { return S_OK; }

HRESULT PcmOutputPin::GetLatency(REFERENCE_TIME*) { return E_NOTIMPL; }

HRESULT PcmOutputPin::GetPushSourceFlags(ULONG* flags) {
    // The flag set below tells the graph that this source keeps time by a clock of its own.
    if (flags == nullptr) return E_POINTER;
    *flags = AM_PUSHSOURCECAPS_PRIVATE_CLOCK;
    return S_OK;
}

HRESULT PcmOutputPin::SetPushSourceFlags(ULONG) { return E_NOTIMPL; }

HRESULT PcmOutputPin::SetStreamOffset(REFERENCE_TIME) { return E_NOTIMPL; }

HRESULT PcmOutputPin::GetStreamOffset(REFERENCE_TIME*) { return E_NOTIMPL; }

HRESULT PcmOutputPin::GetMaxStreamOffset(REFERENCE_TIME*) { return E_NOTIMPL; }

HRESULT PcmOutputPin::SetMaxStreamOffset(REFERENCE_TIME) { return E_NOTIMPL; }

HRESULT PcmOutputPin::Set(const GUID&, ULONG, void*, ULONG, void*, ULONG) { return E_NOTIMPL; }

HRESULT PcmOutputPin::Get(const GUID& set, ULONG id, void*, ULONG, void* data, ULONG dataLength,
                          ULONG* returned) {
    const HRESULT hr = checkPinProperty(set, id);
    if (FAILED(hr)) return hr;
    if (data == nullptr && returned == nullptr) return E_POINTER;
    // Written before the length check, so a caller can pass no data to learn the size, 16 bytes,
    // and one whose buffer is too short learns it along with the error.
    if (returned != nullptr) *returned = sizeof(GUID);
    if (data == nullptr) return S_OK;
    if (dataLength < sizeof(GUID)) return E_UNEXPECTED;
    *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
    return S_OK;
}

HRESULT PcmOutputPin::QuerySupported(const GUID& set, ULONG id, ULONG* support) {
    const HRESULT hr = checkPinProperty(set, id);
    if (FAILED(hr)) return hr;
    // A null support pointer is allowed and merely tests whether the property is known.
    if (support != nullptr) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

}  // namespace halvera::audio
