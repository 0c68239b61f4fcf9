/*
 * Keeps a list of named filters and drives them as one unit. State changes walk the connections
 * pin by pin to order the filters, then call each in turn and record the outcome in `state_`.
 * Render builds on AddFilter and RemoveFilter while already holding the lock, which works because
 * the mutex is recursive. Helpers ending in Locked expect the caller to hold that lock, since they
 * read or change the list and the state without taking it.
 */
#include "platform/mediagraph/filter_graph.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/mediagraph/audio_renderer.h"
#include "platform/mediagraph/filter_enumerator.h"
#include "platform/mediagraph/renderer_statistics.h"

namespace halvera::mediagraph {

namespace {

std::vector<ComPtr<IPin>> pinsOf(IBaseFilter* filter) {
    std::vector<ComPtr<IPin>> pins;
    ComPtr<IEnumPins> enumerator;
    if (FAILED(filter->EnumPins(enumerator.put())) || !enumerator) return pins;
    // Each pin arrives with a reference that attach takes over without adding another. Any result
    // but S_OK ends the walk.
    IPin* pin = nullptr;
    while (enumerator->Next(1, &pin, nullptr) == S_OK) pins.push_back(ComPtr<IPin>::attach(pin));
    return pins;
}

ComPtr<IBaseFilter> ownerOf(IPin* pin) {
    PIN_INFO info;
    if (FAILED(pin->QueryPinInfo(&info))) return {};
    // QueryPinInfo hands over a reference to the filter, so attach takes it instead of adding a
    // second one.
    return ComPtr<IBaseFilter>::attach(info.pFilter);
}

bool isOutput(IPin* pin) {
    PIN_DIRECTION direction;
    return SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT;
}

}  // namespace

HRESULT FilterGraph::create(const IID& iid, void** object) {
    if (object == nullptr) return E_POINTER;
    // Holds the new graph during the query, so that it is released when `iid` is not supported.
    ComPtr<FilterGraph> graph(new FilterGraph);
    return graph->NonDelegatingQueryInterface(iid, object);
}

FilterGraph::~FilterGraph() {
    std::lock_guard lock(lock_);
    stopAllLocked();
    for (Entry& entry : filters_) disconnectPins(entry.filter.get());
    // A second pass, so that all pins are parted before the first filter is told that it has left
    // the graph.
    for (Entry& entry : filters_) entry.filter->JoinFilterGraph(nullptr, nullptr);
    filters_.clear();
}

HRESULT FilterGraph::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IGraphBuilder || iid == IID_IFilterGraph || iid == IID_IUnknown) {
        // The cast picks one base for all three ids, because COM expects a single IUnknown pointer
        // per object.
        return GetInterface(static_cast<IGraphBuilder*>(this), object);
    }
    if (iid == IID_IMediaControl) return GetInterface(static_cast<IMediaControl*>(this), object);
    if (iid == IID_IAudioRendererStatistics) {
        // Answered by the renderer the graph holds, as a graph hands out
        // its renderer's statistics.
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        std::lock_guard lock(lock_);
        for (const Entry& entry : filters_) {
            // The first filter in insertion order that supports the interface answers, and its
            // QueryInterface fills `object`.
            if (SUCCEEDED(entry.filter->QueryInterface(iid, object))) return S_OK;
        }
        return E_NOINTERFACE;
    }
    return UnknownObject::NonDelegatingQueryInterface(iid, object);
}

std::string FilterGraph::uniqueNameLocked(const std::string& wanted) const {
    auto taken = [this](const std::string& name) {
        return std::any_of(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.name == name; });
    };
    if (!taken(wanted)) return wanted;
    // If "Audio" is taken, tries "Audio 0001", then "Audio 0002", until one is free. The width of
    // four is a minimum, and the buffer also holds the longest int.
    for (int number = 1;; ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %04d", number);
        std::string candidate = wanted + suffix;
        if (!taken(candidate)) return candidate;
    }
}

HRESULT FilterGraph::AddFilter(IBaseFilter* filter, const char* name) {
    if (filter == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    for (const Entry& entry : filters_) {
        // This code means the same filter object was added twice. A mere name clash succeeds with
        // VFW_S_DUPLICATE_NAME below.
        if (entry.filter.get() == filter) return VFW_E_DUPLICATE_NAME;
    }
    const std::string wanted = name != nullptr ? name : "";
    const std::string unique = uniqueNameLocked(wanted);
    // Joining comes before the insertion, so a filter that refuses never enters the list.
    const HRESULT hr = filter->JoinFilterGraph(this, unique.c_str());
    if (FAILED(hr)) return hr;
    filters_.push_back(Entry{ComPtr<IBaseFilter>(filter), unique});
    return unique == wanted ? S_OK : VFW_S_DUPLICATE_NAME;
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter* filter) {
    if (filter == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    auto found = std::find_if(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.filter.get() == filter; });
    if (found == filters_.end()) return VFW_E_NOT_FOUND;
    // Erasing the entry drops the graph's reference, so this copy keeps the filter alive for the
    // calls that follow.
    const ComPtr<IBaseFilter> held = found->filter;
    filters_.erase(found);
    held->Stop();
    disconnectPins(held.get());
    held->JoinFilterGraph(nullptr, nullptr);
    return S_OK;
}

HRESULT FilterGraph::EnumFilters(IEnumFilters** filters) {
    if (filters == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    // The enumerator gets its own list of references, so later additions and removals neither
    // disturb it nor show up in it.
    std::vector<ComPtr<IBaseFilter>> snapshot;
    for (const Entry& entry : filters_) snapshot.push_back(entry.filter);
    *filters = new FilterEnumerator(std::move(snapshot));
    (*filters)->AddRef();
    return S_OK;
}

HRESULT FilterGraph::FindFilterByName(const char* name, IBaseFilter** filter) {
    if (name == nullptr || filter == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    *filter = nullptr;
    for (const Entry& entry : filters_) {
        if (entry.name != name) continue;
        *filter = entry.filter.get();
        (*filter)->AddRef();
        return S_OK;
    }
    return VFW_E_NOT_FOUND;
}

HRESULT FilterGraph::ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) {
    if (output == nullptr || input == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    // The pins settle the connection between themselves; the graph only serialises the call with
    // its other operations.
    return output->Connect(input, type);
}

HRESULT FilterGraph::Disconnect(IPin* pin) {
    if (pin == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    return pin->Disconnect();
}

HRESULT FilterGraph::Render(IPin* output) {
    if (output == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    if (!isOutput(output)) return VFW_E_INVALID_DIRECTION;
    ComPtr<IPin> partner;
    // ConnectedTo succeeds only on a connected pin, so success is the error case here.
    if (SUCCEEDED(output->ConnectedTo(partner.put()))) return VFW_E_ALREADY_CONNECTED;

    DefaultAudioRenderer* created = nullptr;
    HRESULT hr = DefaultAudioRenderer::create(&created);
    if (FAILED(hr)) return hr;
    // Takes over the reference from create. Once AddFilter has succeeded, the graph holds another,
    // and this one goes at return.
    const ComPtr<DefaultAudioRenderer> renderer = ComPtr<DefaultAudioRenderer>::attach(created);
    hr = AddFilter(renderer.get(), rendererName);
    if (FAILED(hr)) return hr;
    hr = output->Connect(renderer->GetPin(0), nullptr);
    if (FAILED(hr)) {
        // Undoes AddFilter, which also stops the renderer and parts any pins still joined.
        RemoveFilter(renderer.get());
        // Only the two media type failures become VFW_E_CANNOT_RENDER; any other code reaches the
        // caller unchanged.
        return hr == VFW_E_NO_ACCEPTABLE_TYPES || hr == VFW_E_TYPE_NOT_ACCEPTED ? VFW_E_CANNOT_RENDER : hr;
    }
    // A renderer joining a graph that is not stopped follows it.
    if (state_ == State_Paused) hr = renderer->Pause();
    if (state_ == State_Running) hr = renderer->Run(0);
    // Folds other success codes, such as S_FALSE from a filter still changing state, into S_OK.
    return SUCCEEDED(hr) ? S_OK : hr;
}

// Depth-first walk along output pins that places a filter after everything it feeds. For a source
// connected to a decoder and a renderer behind it, the result is renderer, decoder, source,
// whichever was added first.
std::vector<IBaseFilter*> FilterGraph::downstreamFirstLocked() {
    std::vector<IBaseFilter*> order;
    std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* filter) {
        // A filter reached over several paths is placed once.
        if (std::find(order.begin(), order.end(), filter) != order.end()) return;
        for (const ComPtr<IPin>& pin : pinsOf(filter)) {
            ComPtr<IPin> partner;
            if (!isOutput(pin.get()) || FAILED(pin->ConnectedTo(partner.put())) || !partner) continue;
            const ComPtr<IBaseFilter> downstream = ownerOf(partner.get());
            // Filters connected but not added to this graph are left out, so their state is not
            // touched.
            const bool inGraph = std::any_of(filters_.begin(), filters_.end(),
                                             [&](const Entry& e) { return e.filter.get() == downstream.get(); });
            if (downstream && inGraph) visit(downstream.get());
        }
        if (std::find(order.begin(), order.end(), filter) == order.end()) order.push_back(filter);
    };
    // Starting from every entry also picks up filters that have no connections.
    for (const Entry& entry : filters_) visit(entry.filter.get());
    return order;
}

HRESULT FilterGraph::stopAllLocked() {
    HRESULT result = S_OK;
    for (IBaseFilter* filter : downstreamFirstLocked()) {
        const HRESULT hr = filter->Stop();
        // Keeps the first failure but goes on, so one stubborn filter does not leave the others
        // running.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    state_ = State_Stopped;
    return result;
}

HRESULT FilterGraph::pauseAllLocked() {
    for (IBaseFilter* filter : downstreamFirstLocked()) {
        const HRESULT hr = filter->Pause();
        if (FAILED(hr)) {
            // Filters already paused must not stay behind in that state; `state_` ends as
            // State_Stopped.
            stopAllLocked();
            return hr;
        }
    }
    state_ = State_Paused;
    return S_OK;
}

HRESULT FilterGraph::Run() {
    std::lock_guard lock(lock_);
    if (state_ == State_Running) return S_OK;
    // A stopped graph passes through paused first, so every filter has accepted Pause before one
    // is run. A paused graph skips this step.
    if (state_ == State_Stopped) {
        const HRESULT hr = pauseAllLocked();
        if (FAILED(hr)) return hr;
    }
    for (IBaseFilter* filter : downstreamFirstLocked()) {
        const HRESULT hr = filter->Run(0);
        if (FAILED(hr)) {
            stopAllLocked();
            return hr;
        }
    }
    state_ = State_Running;
    return S_OK;
}

HRESULT FilterGraph::Pause() {
    std::lock_guard lock(lock_);
    return pauseAllLocked();
}

HRESULT FilterGraph::Stop() {
    std::lock_guard lock(lock_);
    return stopAllLocked();
}

HRESULT FilterGraph::GetState(int32_t, OAFilterState* state) {
    if (state == nullptr) return E_POINTER;
    std::lock_guard lock(lock_);
    *state = state_;
    HRESULT result = S_OK;
    for (const Entry& entry : filters_) {
        FILTER_STATE filterState;
        // The zero timeout asks for an answer without waiting. One filter that cannot cue decides
        // the result, while the reported state stays the graph's own.
        if (entry.filter->GetState(0, &filterState) == VFW_S_CANT_CUE) result = VFW_S_CANT_CUE;
    }
    return result;
}

void FilterGraph::disconnectPins(IBaseFilter* filter) {
    for (const ComPtr<IPin>& pin : pinsOf(filter)) {
        ComPtr<IPin> partner;
        // The partner must be looked up before this pin disconnects, and both ends are told
        // because each keeps its own side.
        if (SUCCEEDED(pin->ConnectedTo(partner.put())) && partner) partner->Disconnect();
        pin->Disconnect();
    }
}

}  // namespace halvera::mediagraph
