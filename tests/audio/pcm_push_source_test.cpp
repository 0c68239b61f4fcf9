/*
 * Checks a filter that turns pushed PCM bytes into media samples, first on its own and then
 * connected to a recording sink in a filter graph. A push takes a buffer from the pin's allocator,
 * fills it and delivers it through the pin's output queue, either on the queue's worker thread or
 * directly on the caller's. The format can be set only until the pin is connected, and pushes
 * succeed only between Pause or Run and Stop. The fixture enters COM, builds and connects the
 * graph before each test, then stops and releases everything and compares the count of live
 * objects with the count at the start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <numeric>
#include <thread>

#include "audio/pcm_push_source.h"
#include "platform/mediagraph/com.h"
#include "platform/mediagraph/filter_graph.h"
#include "platform/mediagraph/mem_allocator.h"
#include "tests/mediagraph/support/recording_sink.h"

namespace halvera::audio {
namespace {

using namespace halvera::mediagraph;
using namespace std::chrono_literals;
using mediagraph::testing::RecordingSink;

ComPtr<PcmPushSource> makeSource() {
    // Starts as a failure, so a constructor that never reports its result fails the check.
    HRESULT hr = E_FAIL;
    ComPtr<PcmPushSource> source(new PcmPushSource(&hr));
    EXPECT_EQ(hr, S_OK);
    return source;
}

std::vector<uint8_t> patternBytes(std::size_t count) {
    std::vector<uint8_t> bytes(count);
    // Gives 3, 10, 17 and so on, modulo 256. As 7 is odd, the values repeat only after 256 bytes,
    // so bytes shifted by less than that are noticed.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

WAVEFORMATEX offeredWave(PcmOutputPin* pin) {
    AM_MEDIA_TYPE type;
    EXPECT_EQ(pin->GetMediaType(0, &type), S_OK);
    WAVEFORMATEX wave{};
    EXPECT_TRUE(type.readWaveFormat(wave));
    return wave;
}

// ---- Identity and interfaces ----

TEST(PcmPushSource, IdentityPinAndMiscFlags) {
    ComPtr<PcmPushSource> source = makeSource();
    CLSID id;
    EXPECT_EQ(source->GetClassID(&id), S_OK);
    EXPECT_EQ(toString(id), "{3114CFB1-8D94-437E-8EBF-7D2026C45A63}");
    EXPECT_EQ(source->GetMiscFlags(), AM_FILTER_MISC_FLAGS_IS_SOURCE);
    EXPECT_EQ(source->GetPinCount(), 1);
    ASSERT_NE(source->GetPin(0), nullptr);
    // An index outside the pins, above or below, gives null.
    EXPECT_EQ(source->GetPin(1), nullptr);
    EXPECT_EQ(source->GetPin(-1), nullptr);
    PIN_INFO info;
    ASSERT_EQ(source->GetPin(0)->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(info.achName, "Audio Output");
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(source.get()));
    // QueryPinInfo hands out a counted reference to the filter, which the caller has to release.
    info.pFilter->Release();
}

TEST(PcmPushSource, InterfacesOfTheFilterAndThePin) {
    ComPtr<PcmPushSource> source = makeSource();
    PcmOutputPin* pin = source->outputPin();
    // The filter and its pin answer for separate sets of interfaces: the filter denies being a
    // pin, and the output pin denies IMemInputPin, which is for input pins.
    const struct {
        IUnknown* object;
        const IID* iid;
        HRESULT result;
    } cases[] = {
        {static_cast<IBaseFilter*>(source.get()), &IID_IBaseFilter, S_OK},
        {static_cast<IBaseFilter*>(source.get()), &IID_IMediaFilter, S_OK},
        {static_cast<IBaseFilter*>(source.get()), &IID_IPersist, S_OK},
        {static_cast<IBaseFilter*>(source.get()), &IID_IPersistStream, S_OK},
        {static_cast<IBaseFilter*>(source.get()), &IID_IAMFilterMiscFlags, S_OK},
        {static_cast<IBaseFilter*>(source.get()), &IID_IAMovieSetup, S_OK},
        {static_cast<IBaseFilter*>(source.get()), &IID_IPin, E_NOINTERFACE},
        {static_cast<IPin*>(pin), &IID_IPin, S_OK},
        {static_cast<IPin*>(pin), &IID_IQualityControl, S_OK},
        {static_cast<IPin*>(pin), &IID_IAMPushSource, S_OK},
        {static_cast<IPin*>(pin), &IID_IAMLatency, S_OK},
        {static_cast<IPin*>(pin), &IID_IKsPropertySet, S_OK},
        {static_cast<IPin*>(pin), &IID_IMemInputPin, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        void* object = nullptr;
        EXPECT_EQ(c.object->QueryInterface(*c.iid, &object), c.result) << toString(*c.iid);
        // A refused query must not hand out a pointer, since a caller might take it for a
        // reference it owns.
        EXPECT_EQ(object != nullptr, c.result == S_OK);
        if (object != nullptr) static_cast<IUnknown*>(object)->Release();
    }
    // A pin's references are its filter's.
    const ULONG before = source->referenceCount();
    // Holding only the pin is therefore enough to keep the whole filter alive.
    pin->AddRef();
    EXPECT_EQ(source->referenceCount(), before + 1);
    pin->Release();
    EXPECT_EQ(source->referenceCount(), before);
}

TEST(PcmPushSource, PersistStreamSavesNothingOfItsOwn) {
    ComPtr<PcmPushSource> source = makeSource();
    auto persist = queryInterface<IPersistStream>(static_cast<IBaseFilter*>(source.get()));
    ASSERT_TRUE(persist);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    uint64_t size = 0;
    EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
    // The size asked for is that of one 32-bit integer, four bytes.
    EXPECT_EQ(size, sizeof(int32_t));
    CLSID id;
    EXPECT_EQ(persist->GetClassID(&id), S_OK);
    EXPECT_EQ(id, PcmPushSource::classId);
}

// ---- Media type ----

TEST(PcmOutputPin, OfferedFormatFollowsSetFormatBeforeConnection) {
    // The sound is mono, so the block alignment is the bits divided by 8, and the bytes per second
    // are the rate times that: 44100 at 16 bits gives 44100 * 2 = 88200.
    const struct {
        uint16_t bits;
        uint32_t rate;
        uint32_t avgBytes;
        uint16_t blockAlign;
    } cases[] = {
        {16, 8000, 16000, 2},
        {8, 11025, 11025, 1},
        {16, 44100, 88200, 2},
        {12, 8000, 8000, 1},  // divisions by 8 drop the remainder
    };
    for (const auto& c : cases) {
        ComPtr<PcmPushSource> source = makeSource();
        EXPECT_EQ(source->setFormat(c.bits, c.rate), 0);
        const WAVEFORMATEX wave = offeredWave(source->outputPin());
        EXPECT_EQ(wave.wFormatTag, 1);
        EXPECT_EQ(wave.nChannels, 1);
        EXPECT_EQ(wave.nSamplesPerSec, c.rate);
        EXPECT_EQ(wave.nAvgBytesPerSec, c.avgBytes);
        EXPECT_EQ(wave.nBlockAlign, c.blockAlign);
        EXPECT_EQ(wave.wBitsPerSample, c.bits);
        EXPECT_EQ(wave.cbSize, 0);
    }
}

TEST(PcmOutputPin, MediaTypeAroundTheWaveFormat) {
    ComPtr<PcmPushSource> source = makeSource();
    AM_MEDIA_TYPE type;
    ASSERT_EQ(source->outputPin()->GetMediaType(0, &type), S_OK);
    EXPECT_EQ(type.majortype, MEDIATYPE_Audio);
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_PCM);
    EXPECT_EQ(type.formattype, FORMAT_WaveFormatEx);
    EXPECT_TRUE(type.bFixedSizeSamples);
    EXPECT_FALSE(type.bTemporalCompression);
    // Without a setFormat call the pin offers 16-bit mono, so one sample takes 2 bytes. The format
    // block is a bare WAVEFORMATEX of 18 bytes with nothing appended.
    EXPECT_EQ(type.lSampleSize, 2u);
    EXPECT_EQ(type.cbFormat(), 18u);
}

// Running past the single type gives VFW_S_NO_MORE_ITEMS, which is a success code. A caller
// listing the types has to compare with S_OK, as a test for failure would never end the loop.
TEST(PcmOutputPin, GetMediaTypePositions) {
    ComPtr<PcmPushSource> source = makeSource();
    const struct {
        int position;
        HRESULT result;
    } cases[] = {{0, S_OK}, {1, VFW_S_NO_MORE_ITEMS}, {7, VFW_S_NO_MORE_ITEMS}, {-1, E_INVALIDARG}};
    for (const auto& c : cases) {
        AM_MEDIA_TYPE type;
        EXPECT_EQ(source->outputPin()->GetMediaType(c.position, &type), c.result) << c.position;
    }
    EXPECT_EQ(source->outputPin()->GetMediaType(0, nullptr), E_POINTER);
}

TEST(PcmOutputPin, CheckMediaTypeLooksOnlyAtTheMajorType) {
    ComPtr<PcmPushSource> source = makeSource();
    // The two mixed types separate the criteria: audio with another subtype is accepted, while
    // video with the PCM subtype is refused. A type left as constructed is refused too. The
    // refusal is S_FALSE, which FAILED does not catch.
    AM_MEDIA_TYPE audioOtherSubtype;
    audioOtherSubtype.majortype = MEDIATYPE_Audio;
    audioOtherSubtype.subtype = subtypeFromWaveFormatTag(0x11);
    AM_MEDIA_TYPE video;
    video.majortype = MEDIATYPE_Video;
    video.subtype = MEDIASUBTYPE_PCM;
    AM_MEDIA_TYPE none;
    AM_MEDIA_TYPE pcm;
    source->outputPin()->GetMediaType(0, &pcm);
    const struct {
        const AM_MEDIA_TYPE* type;
        HRESULT result;
    } cases[] = {{&pcm, S_OK}, {&audioOtherSubtype, S_OK}, {&video, S_FALSE}, {&none, S_FALSE}};
    for (const auto& c : cases) EXPECT_EQ(source->outputPin()->CheckMediaType(c.type), c.result);
}

// ---- Property set, push source, quality ----

TEST(PcmOutputPin, PropertySetGetAnswers) {
    ComPtr<PcmPushSource> source = makeSource();
    PcmOutputPin* pin = source->outputPin();
    const GUID otherSet = MEDIATYPE_Audio;
    // The rows cover the ways to ask for the category. Null data with a place for the size is a
    // plain size query and succeeds, but with neither there is nothing to answer into and the
    // result is E_POINTER. A buffer of 15 bytes is one short of a GUID: the call fails, yet still
    // reports the 16 bytes needed. For another property or set, nothing is written at all.
    const struct {
        const GUID* set;
        ULONG id;
        bool withData;
        ULONG dataLength;
        bool withReturned;
        HRESULT result;
        ULONG returned;  // ~0u: left untouched
        bool categoryWritten;
    } cases[] = {
        {&AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, true, 16, true, S_OK, 16, true},
        {&AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, true, 32, false, S_OK, ~0u, true},
        {&AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, true, 15, true, E_UNEXPECTED, 16, false},
        {&AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, false, 0, true, S_OK, 16, false},
        {&AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, false, 16, false, E_POINTER, ~0u, false},
        {&AMPROPSETID_Pin, AMPROPERTY_PIN_MEDIUM, true, 16, true, E_PROP_ID_UNSUPPORTED, ~0u, false},
        {&otherSet, AMPROPERTY_PIN_CATEGORY, true, 16, true, E_PROP_SET_UNSUPPORTED, ~0u, false},
    };
    for (const auto& c : cases) {
        // Two GUIDs make 32 bytes, room for the longest length in the table. Both start as
        // GUID_NULL, so a category written by mistake shows.
        GUID data[2] = {GUID_NULL, GUID_NULL};
        ULONG returned = ~0u;
        const HRESULT hr = pin->Get(*c.set, c.id, nullptr, 0, c.withData ? data : nullptr, c.dataLength,
                                    c.withReturned ? &returned : nullptr);
        EXPECT_EQ(hr, c.result);
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(data[0] == PIN_CATEGORY_CAPTURE, c.categoryWritten);
    }
    EXPECT_EQ(pin->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 0), E_NOTIMPL);
}

TEST(PcmOutputPin, PropertySetQuerySupported) {
    ComPtr<PcmPushSource> source = makeSource();
    PcmOutputPin* pin = source->outputPin();
    ULONG support = 0;
    EXPECT_EQ(pin->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support), S_OK);
    EXPECT_EQ(support, KSPROPERTY_SUPPORT_GET);
    // The place for the answer is optional: with null, the result code alone says whether the
    // property is known.
    EXPECT_EQ(pin->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr), S_OK);
    EXPECT_EQ(pin->QuerySupported(AMPROPSETID_Pin, 5, &support), E_PROP_ID_UNSUPPORTED);
    // An unknown set has its own error code, different from that of an unknown property in a known
    // set.
    EXPECT_EQ(pin->QuerySupported(PIN_CATEGORY_CAPTURE, 0, &support), E_PROP_SET_UNSUPPORTED);
}

TEST(PcmOutputPin, PushSourceAndLatencyAnswers) {
    ComPtr<PcmPushSource> source = makeSource();
    PcmOutputPin* pin = source->outputPin();
    ULONG flags = 0;
    EXPECT_EQ(pin->GetPushSourceFlags(&flags), S_OK);
    EXPECT_EQ(flags, AM_PUSHSOURCECAPS_PRIVATE_CLOCK);
    EXPECT_EQ(pin->GetPushSourceFlags(nullptr), E_POINTER);
    REFERENCE_TIME time = 0;
    // The calls are made while the array is filled, and the loop only compares their results. The
    // flags can be read but not set, and latency and stream offsets are not offered.
    const HRESULT notImplemented[] = {pin->GetLatency(&time),         pin->SetPushSourceFlags(1),
                                      pin->SetStreamOffset(1),        pin->GetStreamOffset(&time),
                                      pin->SetMaxStreamOffset(1),     pin->GetMaxStreamOffset(&time)};
    for (HRESULT hr : notImplemented) EXPECT_EQ(hr, E_NOTIMPL);
    EXPECT_EQ(pin->Notify(nullptr, Quality{}), S_OK);
}

// ---- Buffers ----

// An allocator that grants what it is told to, whatever is asked.
class GrantingAllocator final : public UnknownObject, public IMemAllocator {
public:
    GrantingAllocator(HRESULT result, int32_t grantedBytes) : result_(result), grantedBytes_(grantedBytes) {}
    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT SetProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
        // Kept before the grant is filled in, so that a test can see what was really asked for.
        asked = *request;
        *actual = *request;
        // Size and count are overruled, while alignment and prefix are granted as requested. The
        // grant is filled in even when the result is an error, so the caller has to look at the
        // result as well.
        actual->cbBuffer = grantedBytes_;
        actual->cBuffers = 1;
        return result_;
    }
    HRESULT GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT Commit() override { return E_NOTIMPL; }
    HRESULT Decommit() override { return E_NOTIMPL; }
    HRESULT GetBuffer(IMediaSample**, const REFERENCE_TIME*, const REFERENCE_TIME*, uint32_t) override {
        return E_NOTIMPL;
    }
    HRESULT ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }
    ALLOCATOR_PROPERTIES asked;

private:
    HRESULT result_;
    int32_t grantedBytes_;
};

TEST(PcmOutputPin, DecideBufferSizeAsksFor75BuffersOf16384Bytes) {
    ComPtr<PcmPushSource> source = makeSource();
    // The pin accepts a buffer larger than asked for, but not one a single byte smaller, even
    // though SetProperties succeeded. An error from SetProperties is passed on unchanged. The
    // allocator grants just one buffer in every row, so the count granted is not what decides.
    const struct {
        HRESULT setProperties;
        int32_t granted;
        HRESULT result;
    } cases[] = {{S_OK, 16384, S_OK}, {S_OK, 65536, S_OK}, {S_OK, 16383, E_FAIL}, {VFW_E_BADALIGN, 16384, VFW_E_BADALIGN}};
    for (const auto& c : cases) {
        ComPtr<GrantingAllocator> allocator(new GrantingAllocator(c.setProperties, c.granted));
        // The pin raises the count and size from 1 to its own values, but leaves the alignment of
        // 8 and the prefix of 4 as they came.
        ALLOCATOR_PROPERTIES request{1, 1, 8, 4};
        EXPECT_EQ(source->outputPin()->DecideBufferSize(allocator.get(), &request), c.result);
        EXPECT_EQ(allocator->asked.cBuffers, 75);
        EXPECT_EQ(allocator->asked.cbBuffer, 16384);
        EXPECT_EQ(allocator->asked.cbAlign, 8);
        EXPECT_EQ(allocator->asked.cbPrefix, 4);
    }
    ALLOCATOR_PROPERTIES request;
    EXPECT_EQ(source->outputPin()->DecideBufferSize(nullptr, &request), E_POINTER);
}

// ---- Connected to a recording sink in a graph ----

class ConnectedPushSource : public ::testing::Test {
protected:
    void SetUp() override { connect(S_OK); }
    // The order matters: streaming stops first, then the graph and filters are released, and COM
    // is left only once no pointer into it remains. The count comes last, when anything still
    // alive is a leak.
    void TearDown() override {
        control->Stop();
        control.reset();
        graph.reset();
        sink.reset();
        source.reset();
        CoUninitialize();
        EXPECT_EQ(liveObjectCount(), baseline) << "objects left alive";
    }

    // The argument is the sink's answer to whether its Receive can block. With S_OK the source's
    // queue gets a worker thread, with S_FALSE it delivers on the caller's thread.
    void connect(HRESULT receiveCanBlock) {
        // Taken before the first object exists, so that the graph and both filters are part of the
        // leak check.
        baseline = liveObjectCount();
        CoInitialize(nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.putVoid()),
                  S_OK);
        control = queryInterface<IMediaControl>(graph.get());
        source = makeSource();
        sink = RecordingSink::make(receiveCanBlock);
        graph->AddFilter(source.get(), "Source");
        graph->AddFilter(sink.get(), "Sink");
        // Both filters have to be in the graph before their pins can be joined. The null media
        // type leaves the choice of format to the pins.
        ASSERT_EQ(graph->ConnectDirect(source->outputPin(), sink->inputPin(), nullptr), S_OK);
    }

    // The cast holds as long as the pins agreed on a MemAllocator. It gives access to the count of
    // outstanding buffers, which IMemAllocator does not offer.
    MemAllocator* allocator() { return static_cast<MemAllocator*>(source->outputPin()->allocator()); }

    long baseline = 0;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<PcmPushSource> source;
    ComPtr<RecordingSink> sink;
};

TEST_F(ConnectedPushSource, TheAllocatorHas75BuffersOf16384Bytes) {
    ALLOCATOR_PROPERTIES properties;
    // The allocator is settled when the pins connect, so it is there before any Pause or Run.
    ASSERT_NE(source->outputPin()->allocator(), nullptr);
    EXPECT_EQ(source->outputPin()->allocator()->GetProperties(&properties), S_OK);
    EXPECT_EQ(properties.cBuffers, 75);
    EXPECT_EQ(properties.cbBuffer, 16384);
}

TEST_F(ConnectedPushSource, SetFormatOnAConnectedPinChangesNothing) {
    // The format was agreed with the sink at connection, so a later change is refused with 1 and
    // the 16 bits and 8000 Hz stay.
    EXPECT_EQ(source->setFormat(8, 11025), 1);
    EXPECT_EQ(source->outputPin()->bitsPerSample, 16);
    EXPECT_EQ(source->outputPin()->sampleRate, 8000u);
}

TEST_F(ConnectedPushSource, GetStateAnswersCantCueWhilePaused) {
    // A source that waits for pushes cannot promise data while paused, and says so with
    // VFW_S_CANT_CUE. That is a success code, and the state is still filled in. Paused is reached
    // both from stopped and from running, with the same answer.
    const struct {
        HRESULT (IMediaControl::*change)();
        FILTER_STATE state;
        HRESULT result;
    } steps[] = {{&IMediaControl::Stop, State_Stopped, S_OK},
                 {&IMediaControl::Pause, State_Paused, VFW_S_CANT_CUE},
                 {&IMediaControl::Run, State_Running, S_OK},
                 {&IMediaControl::Pause, State_Paused, VFW_S_CANT_CUE},
                 {&IMediaControl::Stop, State_Stopped, S_OK}};
    for (const auto& step : steps) {
        EXPECT_EQ((control.get()->*step.change)(), S_OK);
        FILTER_STATE state = State_Running;
        EXPECT_EQ(source->GetState(1000, &state), step.result);
        EXPECT_EQ(state, step.state);
    }
    EXPECT_EQ(source->GetState(0, nullptr), E_POINTER);
    OAFilterState graphState = 0;
    control->Pause();
    // The graph passes on the answer of its source, so its callers see it too.
    EXPECT_EQ(control->GetState(0, &graphState), VFW_S_CANT_CUE);
}

TEST_F(ConnectedPushSource, TheQueueAndTheCommittedAllocatorLiveFromPauseUntilStop) {
    EXPECT_FALSE(source->outputPin()->hasOutputQueue());
    // The filter is paused directly, not through the graph, so the queue and the committed
    // allocator are its own doing.
    EXPECT_EQ(source->Pause(), S_OK);
    EXPECT_TRUE(source->outputPin()->hasOutputQueue());
    EXPECT_TRUE(source->outputPin()->outputQueue()->usesWorkerThread());
    IMediaSample* sample = nullptr;
    // AM_GBF_NOWAIT makes the call fail rather than hang if no buffer is free.
    EXPECT_EQ(source->outputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    sample->Release();
    EXPECT_EQ(source->Stop(), S_OK);
    EXPECT_FALSE(source->outputPin()->hasOutputQueue());
    // Without the flag the call could wait for a buffer, but a decommitted allocator answers at
    // once.
    EXPECT_EQ(source->outputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
}

TEST_F(ConnectedPushSource, PushesBecomeSamplesOfAtMostOneBufferWithoutTimeStamps) {
    ASSERT_EQ(control->Run(), S_OK);
    // A push of zero bytes still arrives as an empty sample. Of the 20000 bytes only the first
    // 16384 are delivered: the other 3616 do not follow in a sample of their own, as the next one
    // to arrive is the push of one byte.
    const struct {
        int32_t pushed;
        std::size_t delivered;
    } cases[] = {{642, 642}, {0, 0}, {16384, 16384}, {20000, 16384}, {1, 1}};
    const std::vector<uint8_t> bytes = patternBytes(20000);
    for (const auto& c : cases) EXPECT_EQ(source->pushPcm(bytes.data(), c.pushed), S_OK);
    ASSERT_TRUE(sink->waitForSamples(std::size(cases), 2s));
    const auto samples = sink->samples();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(samples[i].bytes.size(), cases[i].delivered);
        // Each push starts at the beginning of the pattern, so each sample has to match from there
        // and not from where the last one ended.
        EXPECT_TRUE(std::equal(samples[i].bytes.begin(), samples[i].bytes.end(), bytes.begin()));
        EXPECT_FALSE(samples[i].timed);
        EXPECT_TRUE(samples[i].syncPoint);
    }
}

TEST_F(ConnectedPushSource, PushResultsByState) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // The deliveries add up over the steps. Pushes while paused are delivered as well, those while
    // stopped fail and leave the count alone, and a new Run after Stop takes pushes again.
    const struct {
        HRESULT (IMediaControl::*change)();
        HRESULT result;
        std::size_t deliveredSoFar;
    } steps[] = {{&IMediaControl::Stop, E_FAIL, 0},
                 {&IMediaControl::Run, S_OK, 1},
                 {&IMediaControl::Pause, S_OK, 2},
                 {&IMediaControl::Stop, E_FAIL, 2},
                 {&IMediaControl::Run, S_OK, 3}};
    for (const auto& step : steps) {
        (control.get()->*step.change)();
        EXPECT_EQ(source->pushPcm(bytes, 4), step.result);
        if (step.deliveredSoFar > 0) {
            EXPECT_TRUE(sink->waitForSamples(step.deliveredSoFar, 2s));
        }
        // waitForSamples may return as soon as the count is reached, so the short sleep gives a
        // surplus sample time to show up before the exact comparison.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(sink->samples().size(), step.deliveredSoFar);
    }
}

TEST_F(ConnectedPushSource, BadArgumentsDeliverNothing) {
    ASSERT_EQ(control->Run(), S_OK);
    const uint8_t bytes[4] = {};
    EXPECT_EQ(source->pushPcm(bytes, -1), E_INVALIDARG);
    EXPECT_EQ(source->pushPcm(nullptr, 4), E_POINTER);
    // A null pointer is accepted when there is nothing to read. This push produces the one sample
    // expected below, and the two refused before it add none.
    EXPECT_EQ(source->pushPcm(nullptr, 0), S_OK);
    ASSERT_TRUE(sink->waitForSamples(1, 2s));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sink->samples().size(), 1u);
    // A refused push must not keep a buffer: with only 75 of them, each one lost would bring later
    // pushes closer to waiting forever.
    EXPECT_EQ(allocator()->outstandingBuffers(), 0);
}

TEST_F(ConnectedPushSource, SamplesArriveInPushOrderOnTheQueuesThread) {
    ASSERT_EQ(control->Run(), S_OK);
    // This is four times the number of buffers, so the run succeeds only if delivered buffers come
    // back for reuse.
    constexpr int pushes = 300;
    for (int i = 0; i < pushes; ++i) {
        // One byte cannot count to 300, so the number is split in two, low byte first: push 299
        // sends 43 and 1, read back as 43 + 256.
        const uint8_t bytes[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
        ASSERT_EQ(source->pushPcm(bytes, 2), S_OK);
    }
    ASSERT_TRUE(sink->waitForSamples(pushes, 5s));
    const auto samples = sink->samples();
    for (int i = 0; i < pushes; ++i) {
        EXPECT_EQ(samples[i].bytes[0] | samples[i].bytes[1] << 8, i);
        EXPECT_NE(samples[i].thread, std::this_thread::get_id());
    }
}

TEST_F(ConnectedPushSource, APushWaitsWhileAll75BuffersAreHeldDownstream) {
    ASSERT_EQ(control->Run(), S_OK);
    sink->hold();
    const uint8_t bytes[642] = {1};
    // With the sink holding, no buffer comes back. These pushes take all 75 without waiting, as
    // the queue accepts samples that are not yet received.
    for (int i = 0; i < 75; ++i) ASSERT_EQ(source->pushPcm(bytes, 642), S_OK) << i;
    EXPECT_EQ(allocator()->outstandingBuffers(), 75);
    // The 76th push runs on its own thread, since it waits for a free buffer until the sink lets
    // go. Still being unfinished after 150 ms is taken as proof that it waits.
    auto blocked = std::async(std::launch::async, [&] { return source->pushPcm(bytes, 642); });
    EXPECT_EQ(blocked.wait_for(150ms), std::future_status::timeout);
    sink->release();
    ASSERT_EQ(blocked.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), S_OK);
    EXPECT_TRUE(sink->waitForSamples(76, 2s));
}

TEST_F(ConnectedPushSource, StoppingTheGraphReleasesAPushWaitingForABuffer) {
    ASSERT_EQ(control->Run(), S_OK);
    sink->hold();
    const uint8_t bytes[642] = {1};
    for (int i = 0; i < 75; ++i) ASSERT_EQ(source->pushPcm(bytes, 642), S_OK);
    auto blocked = std::async(std::launch::async, [&] { return source->pushPcm(bytes, 642); });
    EXPECT_EQ(blocked.wait_for(100ms), std::future_status::timeout);
    // The sink is still holding at this point, so Stop itself has to end the wait. It decommits
    // the allocator, and the waiting push returns VFW_E_NOT_COMMITTED instead of getting a buffer.
    EXPECT_EQ(control->Stop(), S_OK);
    ASSERT_EQ(blocked.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), VFW_E_NOT_COMMITTED);
    // The buffers that were queued or held have to come back as well, although nothing more is
    // delivered.
    EXPECT_EQ(allocator()->outstandingBuffers(), 0);
}

class DirectlyConnectedPushSource : public ConnectedPushSource {
protected:
    // Replaces the base setup rather than adding to it, so the graph is built only once, with a
    // sink that says it never blocks.
    void SetUp() override { connect(S_FALSE); }
};

TEST_F(DirectlyConnectedPushSource, APushCallsTheInputPinOnTheCallersThread) {
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_FALSE(source->outputPin()->outputQueue()->usesWorkerThread());
    sink->answerReceiveWith(S_FALSE);
    const uint8_t bytes[2] = {9, 9};
    // With no worker thread in between, the sink's own answer to Receive comes back as the result
    // of the push.
    EXPECT_EQ(source->pushPcm(bytes, 2), S_FALSE);
    // No waiting is needed here, because the sink has received the sample before pushPcm returns.
    const auto samples = sink->samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].thread, std::this_thread::get_id());
}

// ---- Unconnected ----

TEST(UnconnectedPushSource, PauseFailsAndStaysStoppedAndPushesFail) {
    const long baseline = liveObjectCount();
    {
        ComPtr<PcmPushSource> source = makeSource();
        // Without a connection there is nowhere to deliver to, so the filter refuses to leave the
        // stopped state, whether by Pause or by Run. Stop still succeeds on a filter that never
        // started.
        EXPECT_EQ(source->Pause(), E_FAIL);
        EXPECT_EQ(source->state(), State_Stopped);
        EXPECT_EQ(source->Run(0), E_FAIL);
        EXPECT_EQ(source->state(), State_Stopped);
        const uint8_t bytes[2] = {};
        EXPECT_EQ(source->pushPcm(bytes, 2), E_FAIL);
        EXPECT_EQ(source->Stop(), S_OK);
    }
    // The source went out of scope with the block above, so the failed calls must not have left a
    // reference to it.
    EXPECT_EQ(liveObjectCount(), baseline);
}

}  // namespace
}  // namespace halvera::audio
