/*
 * Builds the inputs of the reliability tests and puts them in files of the temporary folder.
 * Pictures come from fixture streams split into access units, sound is computed as a sine and run
 * through the voice encoder, and a recording plan joins the two. Paths are handed out through one
 * list shared by the whole process, and the files on it are removed when that list is destroyed at
 * normal exit.
 */
#include "tests/reliability/reliability_recordings.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <stdexcept>

#include "platform/voice/voice_codec.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::reliability {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = HALVERA_RELIABILITY_FIXTURES;

// An absent file and an empty one both give an empty stream here, so both are reported as missing.
std::vector<recmaker::AccessUnit> unitsOf(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    const Bytes stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (stream.empty()) throw std::runtime_error("missing fixture " + name);
    return recmaker::splitAccessUnits(stream);
}

struct ScratchFiles {
    std::mutex mutex;
    std::vector<fs::path> paths;
    int next = 0;
    // Runs at static destruction, so the files outlive the tests that share them. The error_code
    // form keeps the destructor from throwing; a path that a test has already deleted is no error.
    ~ScratchFiles() {
        for (const fs::path& path : paths) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
};

}  // namespace

std::vector<recmaker::AccessUnit> smallUnits() { return unitsOf("small.264"); }
std::vector<recmaker::AccessUnit> hdUnits() { return unitsOf("hd.264"); }
std::vector<recmaker::AccessUnit> tinyUnits() { return unitsOf("tiny.264"); }

std::vector<Bytes> toneFrames(std::size_t count, std::uint32_t frameBytes) {
    const std::uint32_t perFrame = VOICE_SamplesPerFrame(frameBytes);
    VoiceEncoderState state{};
    if (perFrame == 0 || VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM) != VOICE_OK)
        throw std::runtime_error("voice encoder");
    std::vector<std::int16_t> samples(perFrame);
    std::vector<Bytes> frames;
    // Counts samples across all frames, so the sine goes on without a jump of phase at a frame
    // boundary. At 8000 samples a second one period of 440 Hz is about 18.2 samples.
    std::size_t at = 0;
    for (std::size_t f = 0; f < count; ++f) {
        for (std::int16_t& sample : samples)
            sample = static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * double(at++) / 8000));
        VoiceFrame frame{};
        std::int16_t bytes = 0;
        if (VOICE_EncodeFrame(&state, samples.data(), static_cast<std::int16_t>(perFrame), &frame, &bytes) != VOICE_OK)
            throw std::runtime_error("voice encoding");
        // Keeps only the length the encoder reported, which need not be the size of the whole
        // struct.
        const auto* begin = reinterpret_cast<const std::uint8_t*>(&frame);
        frames.emplace_back(begin, begin + bytes);
    }
    return frames;
}

recmaker::Recording smallRecording() {
    recmaker::RecordingPlan plan;
    plan.width = 176;
    plan.height = 144;
    plan.framesPerSegment = 5;
    return recmaker::planRecording(plan, smallUnits(), toneFrames(9));
}

fs::path scratchFile(const std::string& name) {
    static ScratchFiles files;
    const std::lock_guard<std::mutex> hold(files.mutex);
    // The process id keeps test programs running side by side apart, the counter keeps calls with
    // the same name apart. The name comes last so that its ending survives.
    fs::path path = fs::temp_directory_path() /
                    ("halvera-reliability-" + std::to_string(::getpid()) + "-" + std::to_string(files.next++) + "-" + name);
    // Listed before anything is written, so a file left half written is removed as well.
    files.paths.push_back(path);
    return path;
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

fs::path writeScratch(const std::string& name, const recmaker::Recording& recording) {
    fs::path path = scratchFile(name);
    recmaker::writeRecording(path, recording);
    return path;
}

}  // namespace halvera::reliability
