/*
 * Plays PCM samples through an SDL sink that the filter owns and its single pin feeds. Connecting
 * the pin opens the device in the agreed format, and breaking the connection closes it. In
 * between, a sample goes from the pin's Receive through render into the sink's queue. Run lets the
 * queue play, Pause holds it and Stop empties it.
 */
#include "platform/mediagraph/audio_renderer.h"

namespace halvera::mediagraph {

namespace {
bool isPlayablePcm(const WAVEFORMATEX& wave) {
    const bool channelsOk = wave.nChannels == 1 || wave.nChannels == 2;
    const bool bitsOk = wave.wBitsPerSample == 8 || wave.wBitsPerSample == 16;
    // The block size must agree with the other fields: 16-bit stereo needs 2 * 16 / 8 = 4 bytes.
    return wave.wFormatTag == WAVE_FORMAT_PCM && channelsOk && bitsOk && wave.nSamplesPerSec > 0 &&
           wave.nBlockAlign == wave.nChannels * wave.wBitsPerSample / 8;
}
}  // namespace

AudioRendererInputPin::AudioRendererInputPin(DefaultAudioRenderer* renderer, std::recursive_mutex& lock)
    : BaseInputPin(renderer, lock, DefaultAudioRenderer::pinName), renderer_(renderer) {}

HRESULT AudioRendererInputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
    if (type == nullptr) return E_POINTER;
    WAVEFORMATEX wave;
    if (type->majortype != MEDIATYPE_Audio || type->subtype != MEDIASUBTYPE_PCM ||
        !type->readWaveFormat(wave) || !isPlayablePcm(wave)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT AudioRendererInputPin::CompleteConnect(IPin* receivePin) {
    WAVEFORMATEX wave;
    if (!mediaType().readWaveFormat(wave)) return VFW_E_TYPE_NOT_ACCEPTED;
    // Opened before the base class completes the connection, so a device that cannot be had
    // refuses it.
    if (!renderer_->openDevice(wave)) return VFW_E_NO_AUDIO_HARDWARE;
    return BaseInputPin::CompleteConnect(receivePin);
}

HRESULT AudioRendererInputPin::BreakConnect() {
    renderer_->closeDevice();
    return BaseInputPin::BreakConnect();
}

HRESULT AudioRendererInputPin::Receive(IMediaSample* sample) {
    const HRESULT hr = BaseInputPin::Receive(sample);
    // Success codes other than S_OK also end here, with nothing queued.
    if (hr != S_OK) return hr;
    uint8_t* bytes = nullptr;
    if (FAILED(sample->GetPointer(&bytes))) return E_POINTER;
    const int32_t length = sample->GetActualDataLength();
    if (length <= 0) return S_OK;
    return renderer_->render(bytes, static_cast<uint32_t>(length));
}

HRESULT AudioRendererInputPin::BeginFlush() {
    const HRESULT hr = BaseInputPin::BeginFlush();
    // Cleared after the base class has begun the flush; sound queued between the two steps would
    // otherwise survive it.
    renderer_->sink_.clear();
    return hr;
}

HRESULT DefaultAudioRenderer::create(DefaultAudioRenderer** renderer) {
    if (renderer == nullptr) return E_POINTER;
    *renderer = nullptr;
    // Balanced by stopAudio in the destructor, so no renderer is constructed when this fails.
    if (!SdlAudioSink::startAudio()) return VFW_E_NO_AUDIO_HARDWARE;
    *renderer = new DefaultAudioRenderer;
    (*renderer)->AddRef();
    return S_OK;
}

DefaultAudioRenderer::DefaultAudioRenderer()
    : BaseFilter(CLSID_DSoundRender, filterLock_),
      pin_(std::make_unique<AudioRendererInputPin>(this, filterLock_)) {}

DefaultAudioRenderer::~DefaultAudioRenderer() {
    // The order matters: the pin holds a plain pointer to this filter and reaches the sink through
    // it, and the sink must close its device before SDL audio stops.
    pin_.reset();
    sink_.close();
    SdlAudioSink::stopAudio();
}

HRESULT DefaultAudioRenderer::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
    if (iid == IID_IAudioRendererStatistics) {
        return GetInterface(static_cast<IAudioRendererStatistics*>(this), object);
    }
    return BaseFilter::NonDelegatingQueryInterface(iid, object);
}

// The count is zeroed before the device check, so a caller without a device still reads 0.
HRESULT DefaultAudioRenderer::GetQueuedBytes(uint32_t* bytes) {
    if (bytes == nullptr) return E_POINTER;
    *bytes = 0;
    if (!hasDevice()) return VFW_E_NOT_CONNECTED;
    *bytes = sink_.unheardBytes();
    return S_OK;
}

HRESULT DefaultAudioRenderer::Flush() {
    if (!pin_->isConnected()) return VFW_E_NOT_CONNECTED;
    // Stop has already emptied the queue, so there is nothing to drop.
    if (isStopped()) return S_FALSE;
    pin_->BeginFlush();
    pin_->EndFlush();
    return S_OK;
}

BasePin* DefaultAudioRenderer::GetPin(int n) { return n == 0 ? pin_.get() : nullptr; }

HRESULT DefaultAudioRenderer::Stop() {
    const HRESULT hr = BaseFilter::Stop();
    // Done whatever the base class returned, unlike in Pause and Run, which touch the sink only on
    // success.
    sink_.pause();
    sink_.clear();
    return hr;
}

HRESULT DefaultAudioRenderer::Pause() {
    const HRESULT hr = BaseFilter::Pause();
    // The queue is kept, so Run continues with the sound already waiting.
    if (SUCCEEDED(hr)) sink_.pause();
    return hr;
}

HRESULT DefaultAudioRenderer::Run(REFERENCE_TIME start) {
    const HRESULT hr = BaseFilter::Run(start);
    if (SUCCEEDED(hr)) sink_.play();
    return hr;
}

bool DefaultAudioRenderer::openDevice(const WAVEFORMATEX& wave) { return sink_.open(wave); }

void DefaultAudioRenderer::closeDevice() { sink_.close(); }

HRESULT DefaultAudioRenderer::render(const uint8_t* bytes, uint32_t count) {
    // A paused renderer passes this test, so sound can be queued before Run.
    if (isStopped() || pin_->isFlushing()) return S_FALSE;
    // Tested before adding, so the last sample may overshoot: with a limit of 352800 and 352796
    // bytes queued, 4096 more are still taken.
    if (sink_.queuedBytes() >= sink_.queueLimit()) return S_FALSE;
    return sink_.queue(bytes, count) ? S_OK : E_FAIL;
}

}  // namespace halvera::mediagraph
