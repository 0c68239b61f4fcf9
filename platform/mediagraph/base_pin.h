// The base of every pin: its name and direction, its connection and the
// media type of that connection. A pin lives as long as its filter: its
// references are the filter's.
#pragma once

#include <mutex>
#include <string>

#include "platform/mediagraph/filter_interfaces.h"
#include "platform/mediagraph/push_source_interfaces.h"

namespace halvera::mediagraph {

class BaseFilter;

class BasePin : public UnknownObject, public IPin, public IQualityControl {
public:
    BasePin(BaseFilter* filter, std::recursive_mutex& lock, const char* name, PIN_DIRECTION direction);
    ~BasePin() override;

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    // The pin's own media types and their test.
    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) = 0;
    // VFW_S_NO_MORE_ITEMS past the last type.
    virtual HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type);

    // Steps of a connection, for pins to extend.
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* receivePin);
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type);

    // Called by the filter as it leaves or enters Stopped, and as it runs.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME start);

    // IPin
    HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    // IQualityControl
    HRESULT Notify(IBaseFilter* sender, Quality quality) override;
    HRESULT SetSink(IQualityControl* sink) override;

    bool isConnected() const { return connected_ != nullptr; }
    IPin* connected() const { return connected_; }
    const AM_MEDIA_TYPE& mediaType() const { return mediaType_; }
    BaseFilter* filter() const { return filter_; }
    const std::string& name() const { return name_; }

protected:
    bool isFilterStopped() const;
    std::recursive_mutex& pinLock() { return lock_; }

private:
    HRESULT agreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* type);
    HRESULT attemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* type);
    void dropConnection();

    BaseFilter* filter_;
    std::recursive_mutex& lock_;
    const std::string name_;
    const PIN_DIRECTION direction_;
    IPin* connected_ = nullptr;  // referenced while connected
    AM_MEDIA_TYPE mediaType_;
    IQualityControl* qualitySink_ = nullptr;
};

}  // namespace halvera::mediagraph
