// The sound output of a playback run: a filter graph holding the PCM push
// source under the name "DvrAudioSource", rendered to the default audio
// renderer. Driven in this order within a run, on one thread:
// open, setFormat, start, writePcm per decoded frame, stop, close.
// Without an audio device start fails, every write is dropped, and the run
// plays silently; no operation ever fails loudly. The operations that answer
// give an HRESULT, as the graph under them does: S_OK done, S_FALSE (1)
// nothing there to do it with, a failure code as the graph gave it.
#pragma once

#include <cstdint>

#include "platform/mediagraph/graph_interfaces.h"

namespace halvera::audio {

class PcmPushSource;

class AudioOutput {
public:
    static constexpr const char* sourceFilterName = "DvrAudioSource";

    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    // Performs close.
    virtual ~AudioOutput();

    // Closes what was open, enters COM, makes the graph and the source
    // filter and adds the filter to the graph. Any failure leaves less made.
    virtual void open();
    // S_OK done; S_FALSE no source filter, or the pin is already connected.
    virtual mediagraph::HRESULT setFormat(int16_t bitsPerSample, int32_t sampleRate);
    // Renders the source's free output pin and runs the graph. S_OK when the
    // graph runs; E_POINTER without a filter; E_FAIL when the pin is already
    // connected; any other answer of Render (S_FALSE-like codes included) or Run.
    virtual mediagraph::HRESULT start();
    // Pushes the bytes into the source filter; dropped when not running.
    virtual void writePcm(const uint8_t* bytes, int32_t count);
    // Stops the graph and takes every connection apart; the filters stay.
    // S_FALSE when there is no graph; the failure of stopping; else S_OK.
    virtual mediagraph::HRESULT stop();
    // Releases the graph and the source filter, then leaves COM.
    virtual void close();

    // ---- Timing of the sound, between start and stop, on the same thread. ----
    // Bytes pushed and not yet heard: those queued, and the device's buffer
    // taken last, as when it has just been taken; -1 when no device plays them.
    virtual int32_t queuedBytes();
    // Holds the device, silent, with what is queued; resume lets it go on.
    virtual void pause();
    virtual void resume();
    // Drops every byte pushed and not yet taken by the device.
    virtual void flush();

    // For inspection: the graph and the source filter, or null; no reference added.
    mediagraph::IGraphBuilder* graph() const { return graph_; }
    PcmPushSource* sourceFilter() const { return source_; }

private:
    PcmPushSource* source_ = nullptr;        // the output's own reference
    mediagraph::IGraphBuilder* graph_ = nullptr;  // referenced
};

}  // namespace halvera::audio
