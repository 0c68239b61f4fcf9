/*
 * Builds a graph around one PCM source, lets the graph connect it onwards, and steers playback
 * through interfaces asked of the graph on each call. Sound goes straight into the source, while
 * control, queue figures and flushing go through the graph. The two raw pointers are the whole
 * state: open fills them, close releases and clears them. Start connects the source's pin and stop
 * frees it again, so one open can serve several runs.
 */
#include "audio/audio_output.h"

#include <new>

#include "audio/pcm_push_source.h"
#include "audio/unconnected_pin.h"
#include "platform/mediagraph/com.h"
#include "platform/mediagraph/com_ptr.h"
#include "platform/mediagraph/filter_graph.h"
#include "platform/mediagraph/renderer_statistics.h"

namespace halvera::audio {

using namespace halvera::mediagraph;

namespace {

// Takes every connection of the graph apart, output pins first.
void disconnectAll(IGraphBuilder* graph) {
    ComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.put())) || !filters) return;
    filters->Reset();
    IBaseFilter* rawFilter = nullptr;
    while (filters->Next(1, &rawFilter, nullptr) == S_OK && rawFilter != nullptr) {
        // Next hands over a reference and attach takes it without adding another, so each pass
        // releases its filter, even on continue.
        const ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::attach(rawFilter);
        ComPtr<IEnumPins> pins;
        if (FAILED(filter->EnumPins(pins.put())) || !pins) continue;
        pins->Reset();
        IPin* rawPin = nullptr;
        while (pins->Next(1, &rawPin, nullptr) == S_OK) {
            const ComPtr<IPin> pin = ComPtr<IPin>::attach(rawPin);
            PIN_DIRECTION direction;
            ComPtr<IPin> partner;
            // Looking from the output side alone meets each connection once. Disconnect frees only
            // the pin it is given, so both ends get a call.
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
                SUCCEEDED(pin->ConnectedTo(partner.put())) && partner) {
                graph->Disconnect(partner.get());
                graph->Disconnect(pin.get());
            }
        }
    }
}

// Runs, pauses or stops the graph; the failure of asking for the control, or its answer.
HRESULT steerGraph(IGraphBuilder* graph, HRESULT (IMediaControl::*step)()) {
    if (graph == nullptr) return E_POINTER;
    const ComPtr<IMediaControl> control = queryInterface<IMediaControl>(graph);
    if (!control) return E_NOINTERFACE;
    return (control.get()->*step)();
}

}  // namespace

AudioOutput::~AudioOutput() { AudioOutput::close(); }

void AudioOutput::open() {
    close();
    CoInitialize(nullptr);
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IGraphBuilder, reinterpret_cast<void**>(&graph_)))) {
        graph_ = nullptr;
        return;
    }
    HRESULT constructed = S_OK;
    source_ = new (std::nothrow) PcmPushSource(&constructed);
    if (source_ == nullptr) return;
    // The source is made with a count of zero; this is the output's own reference, which close
    // gives back.
    source_->AddRef();
    const ComPtr<IBaseFilter> filter = queryInterface<IBaseFilter>(source_);
    if (!filter) return;
    graph_->AddFilter(filter.get(), sourceFilterName);
}

// Accepted before start and again after stop, because the source refuses a new format while its
// pin is connected.
HRESULT AudioOutput::setFormat(int16_t bitsPerSample, int32_t sampleRate) {
    if (source_ == nullptr) return S_FALSE;
    // The filter answers 0 done or 1 refused, which are S_OK and S_FALSE.
    return source_->setFormat(static_cast<uint16_t>(bitsPerSample), static_cast<uint32_t>(sampleRate)) == 0 ? S_OK
                                                                                                             : S_FALSE;
}

HRESULT AudioOutput::start() {
    const ComPtr<IBaseFilter> filter = queryInterface<IBaseFilter>(source_);
    IPin* rawPin = nullptr;
    HRESULT hr = getUnconnectedPin(filter.get(), PINDIR_OUTPUT, &rawPin);
    if (FAILED(hr)) return hr;
    const ComPtr<IPin> pin = ComPtr<IPin>::attach(rawPin);
    if (graph_ == nullptr) return E_POINTER;
    hr = graph_->Render(pin.get());
    // Success codes other than S_OK also end here, so a graph rendered only in part is not run.
    if (hr != S_OK) return hr;
    const ComPtr<IMediaControl> control = queryInterface<IMediaControl>(graph_);
    if (!control) return E_NOINTERFACE;
    return control->Run();
}

// One call is one sample of at most 16384 bytes: of 20000 bytes the last 3616 are lost. The call
// can block while every buffer is out.
void AudioOutput::writePcm(const uint8_t* bytes, int32_t count) {
    if (source_ != nullptr) source_->pushPcm(bytes, count);
}

HRESULT AudioOutput::stop() {
    if (graph_ == nullptr) return S_FALSE;
    IMediaControl* control = nullptr;
    HRESULT hr = graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (hr == S_OK) {
        hr = control->Stop();
        control->Release();
    }
    // S_FALSE from Stop is no failure and goes on to the disconnecting, which needs a stopped
    // graph because active filters refuse it.
    if (FAILED(hr)) return hr;
    disconnectAll(graph_);
    return S_OK;
}

// Interfaces must be released before COM is left. The source outlives the graph's release through
// its own reference, and the cleared pointers let a second close release nothing twice.
void AudioOutput::close() {
    if (graph_ != nullptr) {
        graph_->Release();
        graph_ = nullptr;
    }
    if (source_ != nullptr) {
        source_->Release();
        source_ = nullptr;
    }
    CoUninitialize();
}

int32_t AudioOutput::queuedBytes() {
    if (graph_ == nullptr) return -1;
    const ComPtr<IAudioRendererStatistics> renderer = queryInterface<IAudioRendererStatistics>(graph_);
    uint32_t bytes = 0;
    // An empty queue gives 0, so -1 stays distinct as the answer when there is no figure.
    if (!renderer || renderer->GetQueuedBytes(&bytes) != S_OK) return -1;
    return static_cast<int32_t>(bytes);
}

void AudioOutput::pause() { steerGraph(graph_, &IMediaControl::Pause); }

void AudioOutput::resume() { steerGraph(graph_, &IMediaControl::Run); }

void AudioOutput::flush() {
    if (graph_ == nullptr) return;
    const ComPtr<IAudioRendererStatistics> renderer = queryInterface<IAudioRendererStatistics>(graph_);
    if (renderer) renderer->Flush();
}

}  // namespace halvera::audio
