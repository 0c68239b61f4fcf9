// The base of every filter: its state (Stopped, Paused, Running), its name
// in the graph, its pins, and the state changes that reach the pins.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/mediagraph/filter_interfaces.h"

namespace halvera::mediagraph {

class BasePin;

class BaseFilter : public UnknownObject, public IBaseFilter, public IAMovieSetup {
public:
    // `lock` is the filter lock, shared with the pins that want it.
    BaseFilter(const CLSID& classId, std::recursive_mutex& lock);

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

    virtual int GetPinCount() = 0;
    // The n-th pin, no reference added; null when there is none.
    virtual BasePin* GetPin(int n) = 0;

    // IPersist
    HRESULT GetClassID(CLSID* classId) override;
    // IMediaFilter
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(uint32_t timeoutMs, FILTER_STATE* state) override;
    // IBaseFilter
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, const char* name) override;
    // IAMovieSetup: the filter is never registered with the system.
    HRESULT Register() override;
    HRESULT Unregister() override;

    FILTER_STATE state() const { return state_.load(); }
    bool isStopped() const { return state_.load() == State_Stopped; }
    std::recursive_mutex& filterLock() { return lock_; }
    IFilterGraph* graph() const { return graph_; }

protected:
    void setState(FILTER_STATE state) { state_.store(state); }

private:
    std::recursive_mutex& lock_;
    const CLSID classId_;
    std::atomic<FILTER_STATE> state_{State_Stopped};
    IFilterGraph* graph_ = nullptr;  // the graph holds the filter, not the other way round
    std::string name_;
    REFERENCE_TIME start_ = 0;
};

}  // namespace halvera::mediagraph
