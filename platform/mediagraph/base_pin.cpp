/*
 * Makes and breaks the connection between two pins, with steps that derived pins extend. Connect
 * tries the given type or the pin's own types in turn; attemptConnection runs CheckConnect,
 * CheckMediaType, SetMediaType, the partner's ReceiveConnection and CompleteConnect in that order.
 * A BasePin partner runs its own steps inside ReceiveConnection, so its side is complete before
 * the connector's CompleteConnect. A failure is undone through BreakConnect and dropConnection.
 * Connections are made and ended only while the filter is stopped, under the lock given to the
 * constructor.
 */
#include "platform/mediagraph/base_pin.h"

#include "platform/mediagraph/base_filter.h"

namespace halvera::mediagraph {

namespace {
// Failures that say only "not this type": another type may still do.
bool isTypeRefusal(HRESULT hr) {
    return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED || hr == S_FALSE;
}
}  // namespace

BasePin::BasePin(BaseFilter* filter, std::recursive_mutex& lock, const char* name, PIN_DIRECTION direction)
    : filter_(filter), lock_(lock), name_(name != nullptr ? name : ""), direction_(direction) {}

BasePin::~BasePin() {
    if (connected_ != nullptr) connected_->Release();
}

HRESULT BasePin::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IPin || iid == IID_IUnknown) return GetInterface(static_cast<IPin*>(this), object);
    if (iid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), object);
    return UnknownObject::NonDelegatingQueryInterface(iid, object);
}

// References to the pin are counted on the filter, so holding a pin keeps the whole filter alive.
ULONG BasePin::NonDelegatingAddRef() { return filter_->AddRef(); }

ULONG BasePin::NonDelegatingRelease() { return filter_->Release(); }

HRESULT BasePin::GetMediaType(int, AM_MEDIA_TYPE*) { return E_UNEXPECTED; }

HRESULT BasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION other;
    const HRESULT hr = pin->QueryDirection(&other);
    if (FAILED(hr)) return hr;
    return other == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT BasePin::BreakConnect() { return S_OK; }

HRESULT BasePin::CompleteConnect(IPin*) { return S_OK; }

HRESULT BasePin::SetMediaType(const AM_MEDIA_TYPE* type) {
    mediaType_ = *type;
    return S_OK;
}

HRESULT BasePin::Active() { return S_OK; }

HRESULT BasePin::Inactive() { return S_OK; }

HRESULT BasePin::Run(REFERENCE_TIME) { return S_OK; }

bool BasePin::isFilterStopped() const { return filter_->isStopped(); }

HRESULT BasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    if (receivePin == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
    if (!isFilterStopped()) return VFW_E_NOT_STOPPED;
    return agreeMediaType(receivePin, type);
}

HRESULT BasePin::agreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    if (type != nullptr) return attemptConnection(receivePin, type);
    // Refusals of a type leave this value as it is, and any other failure replaces it. With
    // E_FAIL, then VFW_E_NO_ALLOCATOR, then VFW_E_TYPE_NOT_ACCEPTED, the answer is
    // VFW_E_NO_ALLOCATOR.
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int position = 0;; ++position) {
        AM_MEDIA_TYPE candidate;
        // Any result but S_OK ends the list; the base GetMediaType gives E_UNEXPECTED, so a pin
        // that does not override it offers no types.
        if (GetMediaType(position, &candidate) != S_OK) break;
        const HRESULT hr = attemptConnection(receivePin, &candidate);
        if (SUCCEEDED(hr)) return S_OK;
        if (!isTypeRefusal(hr)) failure = hr;
    }
    return failure;
}

HRESULT BasePin::attemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        // Lets an override give back what its CheckConnect took; connected_ is not set yet, so
        // there is no connection to drop.
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(type);
    if (hr == S_OK) {
        // Set before the later steps, so overrides of SetMediaType and CompleteConnect can already
        // use connected().
        connected_ = receivePin;
        connected_->AddRef();
        hr = SetMediaType(type);
        if (SUCCEEDED(hr)) hr = receivePin->ReceiveConnection(this, type);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(receivePin);
            if (SUCCEEDED(hr)) return S_OK;
            // The partner has already accepted, and a BasePin would answer the next type with
            // VFW_E_ALREADY_CONNECTED if it were not disconnected.
            receivePin->Disconnect();
        }
    } else if (SUCCEEDED(hr)) {
        // A success code other than S_OK, such as S_FALSE, still means refusal and must not reach
        // the caller as success.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Comes before dropConnection, so that an override can still reach the partner.
    BreakConnect();
    dropConnection();
    return hr;
}

void BasePin::dropConnection() {
    if (connected_ != nullptr) {
        connected_->Release();
        connected_ = nullptr;
    }
    mediaType_ = AM_MEDIA_TYPE{};
}

HRESULT BasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (connector == nullptr || type == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
    if (!isFilterStopped()) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (SUCCEEDED(hr)) hr = CheckMediaType(type);
    if (hr != S_OK) {
        BreakConnect();
        // These are all reported as a type refusal; other failures, such as
        // VFW_E_INVALID_DIRECTION, pass unchanged.
        if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) hr = VFW_E_TYPE_NOT_ACCEPTED;
        return hr;
    }
    connected_ = connector;
    connected_->AddRef();
    hr = SetMediaType(type);
    if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        dropConnection();
        return hr;
    }
    return S_OK;
}

HRESULT BasePin::Disconnect() {
    std::lock_guard lock(lock_);
    if (!isFilterStopped()) return VFW_E_NOT_STOPPED;
    if (connected_ == nullptr) return S_FALSE;
    const HRESULT hr = BreakConnect();
    // A failing BreakConnect keeps the partner and the media type, so the pin still counts as
    // connected.
    if (FAILED(hr)) return hr;
    dropConnection();
    return S_OK;
}

HRESULT BasePin::ConnectedTo(IPin** pin) {
    if (pin == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    *pin = connected_;
    if (connected_ == nullptr) return VFW_E_NOT_CONNECTED;
    connected_->AddRef();
    return S_OK;
}

HRESULT BasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (type == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    if (connected_ == nullptr) {
        *type = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    *type = mediaType_;
    return S_OK;
}

HRESULT BasePin::QueryPinInfo(PIN_INFO* info) {
    if (info == nullptr) return E_POINTER;
    info->pFilter = filter_;
    filter_->AddRef();
    info->dir = direction_;
    info->achName = name_;
    return S_OK;
}

HRESULT BasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (direction == nullptr) return E_POINTER;
    *direction = direction_;
    return S_OK;
}

HRESULT BasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (type == nullptr) return E_POINTER;
    // Failures of CheckMediaType also come out as S_FALSE, so callers must compare with S_OK.
    return CheckMediaType(type) == S_OK ? S_OK : S_FALSE;
}

HRESULT BasePin::EndOfStream() { return S_OK; }

HRESULT BasePin::BeginFlush() { return S_OK; }

HRESULT BasePin::EndFlush() { return S_OK; }

HRESULT BasePin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

HRESULT BasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

HRESULT BasePin::SetSink(IQualityControl* sink) {
    // Kept without a reference, so the pin does not keep the sink alive.
    qualitySink_ = sink;
    return S_OK;
}

}  // namespace halvera::mediagraph
