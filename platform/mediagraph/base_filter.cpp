/*
 * Moves a filter between Stopped, Paused and Running, and calls its connected pins before the new
 * state is stored. Pins are activated only on leaving Stopped and made inactive only on a stop
 * from Paused or Running, so repeated calls do not reach them twice. State changes and the graph
 * data share the filter lock, while the state itself is atomic and can be read without it.
 */
#include "platform/mediagraph/base_filter.h"

#include "platform/mediagraph/base_pin.h"
#include "platform/mediagraph/graph_interfaces.h"
#include "platform/mediagraph/pin_enumerator.h"

namespace halvera::mediagraph {

BaseFilter::BaseFilter(const CLSID& classId, std::recursive_mutex& lock) : lock_(lock), classId_(classId) {}

HRESULT BaseFilter::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist || iid == IID_IUnknown) {
        // IID_IUnknown gets the IBaseFilter pointer each time, because COM tells objects apart by
        // that pointer.
        return GetInterface(static_cast<IBaseFilter*>(this), object);
    }
    if (iid == IID_IAMovieSetup) return GetInterface(static_cast<IAMovieSetup*>(this), object);
    return UnknownObject::NonDelegatingQueryInterface(iid, object);
}

HRESULT BaseFilter::GetClassID(CLSID* classId) {
    if (classId == nullptr) return E_POINTER;
    *classId = classId_;
    return S_OK;
}

HRESULT BaseFilter::Stop() {
    std::lock_guard lock(lock_);
    HRESULT result = S_OK;
    if (!isStopped()) {
        for (int i = 0; i < GetPinCount(); ++i) {
            BasePin* pin = GetPin(i);
            if (pin == nullptr || !pin->isConnected()) continue;
            const HRESULT hr = pin->Inactive();
            // A failing pin does not end the loop; the first failure is kept and the filter still
            // becomes Stopped. Results S_OK, VFW_E_NO_ALLOCATOR, E_FAIL give VFW_E_NO_ALLOCATOR.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
    }
    setState(State_Stopped);
    return result;
}

HRESULT BaseFilter::Pause() {
    std::lock_guard lock(lock_);
    if (isStopped()) {
        for (int i = 0; i < GetPinCount(); ++i) {
            BasePin* pin = GetPin(i);
            if (pin == nullptr || !pin->isConnected()) continue;
            const HRESULT hr = pin->Active();
            if (FAILED(hr)) return hr;
        }
    }
    setState(State_Paused);
    return S_OK;
}

HRESULT BaseFilter::Run(REFERENCE_TIME start) {
    std::lock_guard lock(lock_);
    if (isStopped()) {
        // Pause takes the lock again, which the recursive mutex allows, and leaves the state
        // Paused, so a stopped filter's pins get Active and then Run.
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    start_ = start;
    if (state() == State_Paused) {
        for (int i = 0; i < GetPinCount(); ++i) {
            BasePin* pin = GetPin(i);
            if (pin == nullptr || !pin->isConnected()) continue;
            const HRESULT hr = pin->Run(start);
            if (FAILED(hr)) return hr;
        }
    }
    setState(State_Running);
    return S_OK;
}

HRESULT BaseFilter::GetState(uint32_t, FILTER_STATE* state) {
    if (state == nullptr) return E_POINTER;
    *state = this->state();
    return S_OK;
}

HRESULT BaseFilter::EnumPins(IEnumPins** pins) {
    if (pins == nullptr) return E_POINTER;
    *pins = new PinEnumerator(this);
    (*pins)->AddRef();
    return S_OK;
}

HRESULT BaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (info == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    info->achName = name_;
    info->pGraph = graph_;
    // The caller gets a reference of its own to release, though the filter holds none.
    if (graph_ != nullptr) graph_->AddRef();
    return S_OK;
}

HRESULT BaseFilter::JoinFilterGraph(IFilterGraph* graph, const char* name) {
    std::lock_guard lock(lock_);
    graph_ = graph;
    // A std::string must not be assigned a null pointer.
    name_ = name != nullptr ? name : "";
    return S_OK;
}

HRESULT BaseFilter::Register() { return S_FALSE; }

HRESULT BaseFilter::Unregister() { return S_FALSE; }

}  // namespace halvera::mediagraph
