/*
 * Wraps each pushed run of bytes in a media sample and delivers it through the single pin. Pushing
 * works only while the pin is connected and the filter is paused or running: Pause activates the
 * pin, Stop deactivates it. Filter and pin share one recursive lock, so state changes may nest.
 */
#include "audio/pcm_push_source.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace halvera::audio {

using namespace halvera::mediagraph;

// filterLock_ is not constructed yet when the base receives it, so the base constructor may keep
// the reference but not lock it.
PcmPushSource::PcmPushSource(HRESULT* result) : BaseFilter(classId, filterLock_) {
    pin_.reset(new (std::nothrow) PcmOutputPin(this, filterLock_, PcmOutputPin::pinName));
    if (pin_) pinCount_ = 1;
    if (result != nullptr) *result = pin_ ? S_OK : E_OUTOFMEMORY;
}

PcmPushSource::~PcmPushSource() {
    // Has to precede the reset below, since Stop still uses the pin.
    if (!isStopped()) Stop();
    std::lock_guard lock(filterLock_);
    pinCount_ = 0;
    pin_.reset();
}

HRESULT PcmPushSource::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IPersistStream) return GetInterface(static_cast<IPersistStream*>(this), object);
    if (iid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
    return BaseFilter::NonDelegatingQueryInterface(iid, object);
}

int PcmPushSource::GetPinCount() {
    std::lock_guard lock(filterLock_);
    return pinCount_;
}

BasePin* PcmPushSource::GetPin(int n) {
    std::lock_guard lock(filterLock_);
    return n == 0 && pinCount_ > 0 ? pin_.get() : nullptr;
}

HRESULT PcmPushSource::GetClassID(CLSID* id) {
    if (id == nullptr) return E_POINTER;
    *id = classId;
    return S_OK;
}

HRESULT PcmPushSource::Stop() {
    std::lock_guard lock(filterLock_);
    if (pin_) pin_->Inactive();
    setState(State_Stopped);
    return S_OK;
}

HRESULT PcmPushSource::Pause() {
    HRESULT hr = S_OK;
    {
        std::lock_guard lock(filterLock_);
        // When paused or running already, the pin is active and only the state changes.
        if (!isStopped()) {
            setState(State_Paused);
        } else if (pin_ && pin_->isConnected()) {
            hr = pin_->Active();
            if (SUCCEEDED(hr)) setState(State_Paused);
        } else {
            hr = E_FAIL;
        }
    }
    // Runs after the lock's scope has closed. It also undoes a Pause whose pin answered with a
    // success code other than S_OK.
    if (hr != S_OK) Stop();
    return hr;
}

HRESULT PcmPushSource::Run(REFERENCE_TIME start) {
    std::lock_guard lock(filterLock_);
    return BaseFilter::Run(start);
}

HRESULT PcmPushSource::GetState(uint32_t, FILTER_STATE* state) {
    if (state == nullptr) return E_POINTER;
    *state = this->state();
    return *state == State_Paused ? VFW_S_CANT_CUE : S_OK;
}

ULONG PcmPushSource::GetMiscFlags() { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

int32_t PcmPushSource::setFormat(uint16_t bitsPerSample, uint32_t sampleRate) {
    // The pin's format is read while connecting, so a later change would not reach the input pin.
    if (!pin_ || pin_->isConnected()) return 1;
    pin_->bitsPerSample = bitsPerSample;
    pin_->sampleRate = sampleRate;
    return 0;
}

HRESULT PcmPushSource::pushPcm(const uint8_t* bytes, int32_t count) {
    PcmOutputPin* pin = pin_.get();
    if (pin == nullptr || !pin->isConnected() || isStopped()) return E_FAIL;
    if (count < 0) return E_INVALIDARG;
    if (bytes == nullptr && count > 0) return E_POINTER;

    IMediaSample* sample = nullptr;
    HRESULT hr = pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    // From here on the sample is ours, and every way out has to release it or its buffer never
    // returns to the allocator.
    if (FAILED(hr) || sample == nullptr) return hr;

    uint8_t* buffer = nullptr;
    hr = sample->GetPointer(&buffer);
    if (hr != S_OK || buffer == nullptr) {
        sample->Release();
        return hr;
    }
    const int32_t size = sample->GetSize();
    if (size <= 0) {
        sample->Release();
        return S_OK;
    }
    // A 642-byte frame goes out whole; of 20000 bytes, the first 16384 are sent.
    const int32_t n = std::min(count, size);
    if (n > 0) std::memcpy(buffer, bytes, static_cast<std::size_t>(n));
    // Tells the receiver how much of the buffer is sound, as its full size is usually larger.
    sample->SetActualDataLength(n);
    sample->SetSyncPoint(true);
    sample->SetTime(nullptr, nullptr);

    hr = pin->Deliver(sample);
    // Right whether or not delivery succeeded, because Deliver takes a separate reference for the
    // queue.
    sample->Release();
    return hr;
}

}  // namespace halvera::audio
