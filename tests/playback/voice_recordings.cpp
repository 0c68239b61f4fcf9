/*
 * Makes the recordings with sound for the playback tests, in which each voice frame can be known
 * by its first sample. The encoder turns a row of constant levels, one higher per frame, into
 * payloads, and the planner joins them with the pattern's pictures. Special cases come either from
 * the plan or from changes to the finished recording, and each is made under its own file name.
 * Two helpers look at the results from outside: one reads the sound's time stamps back, the other
 * tells whether this process has a file open.
 */
#include "tests/playback/voice_recordings.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "container/custommp4.h"
#include "platform/voice/voice_codec.h"
#include "tests/playback/fixture_recordings.h"
#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_maker.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::playback::test {
namespace {

namespace fs = std::filesystem;
using namespace halvera::recmaker;

constexpr std::int16_t kSamplesPerFrame = 321;

// The common base for the cases that change a finished recording instead of its plan.
Recording numberedRecording() {
    RecordingPlan plan;
    plan.framesPerSegment = 50;
    return planRecording(plan, patternUnits(), numberedVoiceFrames());
}

}  // namespace

std::vector<std::vector<std::uint8_t>> numberedVoiceFrames(std::int32_t count) {
    VoiceEncoderState state{};
    if (VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM) != VOICE_OK) throw std::runtime_error("voice encoder reset");
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::int32_t k = 0; k < count; ++k) {
        std::array<std::int16_t, kSamplesPerFrame> level{};
        // Frame k has the level kNumberedFirstSample + k throughout, so its first sample gives its
        // number. The sum must fit in 16 bits, or numbers would repeat or turn negative.
        level.fill(static_cast<std::int16_t>(kNumberedFirstSample + k));
        VoiceFrame frame{};
        std::int16_t bytes = 0;
        if (VOICE_EncodeFrame(&state, level.data(), kSamplesPerFrame, &frame, &bytes) != VOICE_OK)
            throw std::runtime_error("voice encoding");
        const auto* first = reinterpret_cast<const std::uint8_t*>(&frame);
        // Only the encoded length is copied, not the whole VoiceFrame.
        frames.emplace_back(first, first + bytes);
    }
    return frames;
}

std::string recordingWithNumberedVoice() { return madeOnce("numbered.ifv", numberedRecording); }

std::string recordingWithVoiceHole() {
    return madeOnce("voice-hole.ifv", [] {
        RecordingPlan plan;
        plan.framesPerSegment = 50;
        plan.audioHoles = {{kVoiceHoleFirst, kVoiceHoleFrames}};
        return planRecording(plan, patternUnits(), numberedVoiceFrames());
    });
}

std::string recordingWithVoicePastThePictures() {
    return madeOnce("voice-past-pictures.ifv", [] {
        RecordingPlan plan;
        plan.framesPerSegment = 50;
        return planRecording(plan, patternUnits(), numberedVoiceFrames(kVoicePastPicturesFrames));
    });
}

std::string recordingWithVoiceBeyondItsEnd() {
    return madeOnce("beyond-end.ifv", [] {
        Recording recording = numberedRecording();
        // Changed after planning, so the frames stay in the segment while its end moves back to
        // 2000, the time of picture 50, with which the segment begins.
        recording.segments.back().endTime = 2000;
        return recording;
    });
}

std::string recordingWithEmptyAndRefusedVoiceFrames() {
    return madeOnce("empty-refused.ifv", [] {
        Recording recording = numberedRecording();
        for (Segment& segment : recording.segments) {
            for (std::size_t i = 0; i < segment.audio.size(); ++i) {
                AudioFrame& frame = segment.audio[i];
                // The first sample lies in bytes 4 and 5, low byte first: 0x2C, 0x01 is 300. The
                // number comes from the payload because `i` starts again at 0 in each segment. It
                // is read before the payload is changed.
                const auto number = static_cast<std::int32_t>(frame.payload[4] | frame.payload[5] << 8) -
                                    kNumberedFirstSample;
                if (number == kEmptyVoiceFrame) frame.payload = {0x00, 0x01, 0x01, 0x00};  // length 1: no sample
                if (number == kRefusedVoiceFrame) frame.payload[1] = 0x00;                // flags 0x0000
            }
        }
        return recording;
    });
}

std::vector<std::uint32_t> audioTimeStamps(const std::string& path) {
    std::vector<std::uint32_t> stamps;
    CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0);
    // A file that does not open gives the same empty list as one without sound.
    if (file == nullptr) return stamps;
    std::array<std::uint8_t, 256> buffer{};
    std::uint32_t stamp = 0;
    std::uint32_t delta = 0;
    while (custommp4_read_audio_frame(file, buffer.data(), buffer.size(), &stamp, &delta) > 0) stamps.push_back(stamp);
    custommp4_close(file);
    return stamps;
}

bool fileIsOpen(const std::string& path) {
    std::error_code error;
    // The links in /proc/self/fd name resolved paths, so the wanted path must be resolved too
    // before they are compared.
    const fs::path wanted = fs::canonical(path, error);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        // A descriptor may be closed between the listing and this read; the error is then dropped
        // and the search goes on.
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == wanted) return true;
    }
    return false;
}

}  // namespace halvera::playback::test
