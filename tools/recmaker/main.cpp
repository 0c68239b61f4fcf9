// halvera-recmaker: writes a custommp4 recording from an H.264 Annex B
// stream and a file of stored voice frames or of raw PCM to encode.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/voice/voice_codec.h"
#include "tools/recmaker/recording_plan.h"

namespace {

using namespace halvera::recmaker;

// The defaults quoted here, 168 bytes and 352x288, are set in RecordingPlan, and nothing ties the
// two together, so a change there needs one here. run() prints the text to standard output for
// --help and to standard error when the options do not go together.
constexpr std::string_view kUsage =
    "usage: halvera-recmaker -o OUT.ifv [--h264 STREAM.264]... [--voice-frames FRAMES.bin | --pcm SOUND.pcm]\n"
    "                        [--width W] [--height H] [--fps N] [--start-ms T]\n"
    "                        [--segment-frames N] [--audio-frame-size BYTES] [--creation-time SECONDS]\n"
    "                        [--skip-video-frames N] [--audio-hole FRAME:COUNT]... [--gap-at-ms T --gap-ms G]\n"
    "                        [--frame-bytes FRAME:BYTES]... [--repeat N]\n"
    "  --h264            H.264 Annex B stream; one access unit becomes one video frame. Repeatable:\n"
    "                    each further stream starts a new segment and follows on the time line, as\n"
    "                    when a recorder's settings (such as its picture size) change mid-recording\n"
    "  --voice-frames    stored voice frames back to back, each --audio-frame-size bytes (168)\n"
    "  --pcm             raw signed 16-bit little-endian mono 8000 Hz PCM, encoded into\n"
    "                    voice frames of --audio-frame-size bytes; the last is padded with silence\n"
    "  --width, --height the header's picture size (default: the first stream's own size, from its\n"
    "                    sequence parameter set, as a recorder writes its header before any change;\n"
    "                    352x288 without one)\n"
    "  --segment-frames  video frames per segment, counted again from each stream's start\n"
    "                    (default: one segment per stream)\n"
    "  --creation-time   the header's creation time, seconds since 1970 UTC\n"
    "  --skip-video-frames  leave out the first N video frames (video starting between key frames)\n"
    "  --audio-hole      leave out COUNT voice frames from frame number FRAME (repeatable)\n"
    "  --gap-at-ms, --gap-ms  frames stamped at or after T are stamped G ms later (a gap in the time line)\n"
    "  --frame-bytes     store access unit FRAME (counted from 0 over all streams, before\n"
    "                    --skip-video-frames) as exactly BYTES bytes, padded with a filler data NAL\n"
    "                    unit that decoders pass over (repeatable); fails when the unit is longer\n"
    "  --repeat          the pictures and the sound N times over, one after the other (long\n"
    "                    recordings made cheaply from a short stream, for benchmarks)\n"
    "  -h, --help        print this help and exit; --version prints the version\n";

// Holds the whole file in memory, opened in binary mode so that no byte is translated. An empty
// file gives an empty vector, not an error.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// stoul stops at the first character that is no digit, so `used` has to reach the end of the text:
// "25x" uses 2 of 3 characters and is refused. Text without any number makes stoul itself throw,
// and main() reports that exception like the others.
std::uint32_t number(const std::string& text, const char* option) {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used);
    if (used != text.size() || value > UINT32_MAX) throw std::runtime_error(std::string("bad value for ") + option);
    return static_cast<std::uint32_t>(value);
}

// A:B of --audio-hole and --frame-bytes.
std::pair<std::uint32_t, std::uint32_t> numberPair(const std::string& text, const char* option, const char* shape) {
    // Splits at the first colon only. In "100:5:2" the second part is "5:2", which number()
    // refuses because of what follows the 5.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw std::runtime_error(std::string(option) + " takes " + shape);
    return {number(text.substr(0, colon), option), number(text.substr(colon + 1), option)};
}

AudioHole audioHole(const std::string& text) {
    const auto [first, count] = numberPair(text, "--audio-hole", "FRAME:COUNT");
    return {first, count};
}

// The access units of all streams in order; each stream after the first
// begins a segment of its own.
std::vector<AccessUnit> readStreams(const std::vector<std::string>& paths, RecordingPlan& plan) {
    std::vector<AccessUnit> units;
    for (const std::string& path : paths) {
        std::vector<AccessUnit> stream = splitAccessUnits(readFile(path));
        // The count of units gathered so far is the number of the new stream's first frame.
        // Streams of 100, 50 and 30 units give breaks at 100 and 150. While no units have been
        // gathered no break is added, as the first segment begins at 0 anyway.
        if (!units.empty()) plan.segmentBreaks.push_back(static_cast<std::uint32_t>(units.size()));
        // Moves the units, so their payload bytes are not copied a second time.
        units.insert(units.end(), std::make_move_iterator(stream.begin()), std::make_move_iterator(stream.end()));
    }
    return units;
}

// Frame numbers count over all streams as read, so this has to run before repeatFrames() and
// before planRecording() leaves out any frames. A frame listed twice is padded twice, in the order
// given, and fails if the second length is the shorter one.
void padFrames(std::vector<AccessUnit>& units, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& lengths) {
    for (const auto& [frame, length] : lengths) {
        if (frame >= units.size())
            throw std::runtime_error("--frame-bytes " + std::to_string(frame) + ": the streams hold " +
                                     std::to_string(units.size()) + " access units");
        try {
            padToLength(units[frame], length);
        } catch (const std::invalid_argument& error) {
            // padToLength() knows nothing of the option or the frame number, so its message is
            // wrapped with both for the user.
            throw std::runtime_error("--frame-bytes " + std::to_string(frame) + ": " + error.what());
        }
    }
}

// The frames `times` over; each repeat's segment breaks follow it.
void repeatFrames(std::vector<AccessUnit>& video, std::vector<std::vector<std::uint8_t>>& audio,
                  std::vector<std::uint32_t>& breaks, std::uint32_t times) {
    // The sizes are taken before anything is appended: loops running to the live sizes would chase
    // their own additions and never end.
    const std::size_t units = video.size(), frames = audio.size(), breakCount = breaks.size();
    video.reserve(units * times);
    audio.reserve(frames * times);
    // Starts at 1 because the vectors already hold the first round; with `times` 1 nothing is
    // added.
    for (std::uint32_t k = 1; k < times; ++k) {
        for (std::size_t i = 0; i < units; ++i) video.push_back(video[i]);
        for (std::size_t i = 0; i < frames; ++i) audio.push_back(audio[i]);
        // Round k shifts each original break by k times the unit count. With 150 units, a break at
        // 100 and 3 rounds, breaks are added at 250 and 400. The seams at 150 and 300 get none of
        // their own, so a segment may run across them.
        for (std::size_t i = 0; i < breakCount; ++i) breaks.push_back(static_cast<std::uint32_t>(breaks[i] + k * units));
    }
}

// Encodes PCM into voice frames of `frameSize` bytes (4 + 2 x payload length),
// the step index carrying from frame to frame.
std::vector<std::vector<std::uint8_t>> encodePcm(const std::vector<std::uint8_t>& bytes, std::uint32_t frameSize) {
    // A result of 0 means no usable frame size, and it must be refused before the rounding below
    // divides by it.
    const std::uint32_t perFrame = VOICE_SamplesPerFrame(frameSize);
    if (perFrame == 0 || perFrame > VOICE_MAX_FRAME_SAMPLES)
        throw std::runtime_error("--audio-frame-size must be 8 to 248 bytes for --pcm");
    // Rounds the sample count up to whole frames, with the added samples left at zero, which is
    // silence. With 160 samples a frame, 1000 bytes are 500 samples, and (500 + 159) / 160 gives 4
    // frames or 640 samples, the last 140 silent. An odd last byte is dropped, and empty input
    // gives no frames.
    std::vector<std::int16_t> samples((bytes.size() / 2 + perFrame - 1) / perFrame * perFrame, 0);
    // Puts the low byte first whatever the host's byte order; the cast brings back the sign, so FF
    // FF becomes 65535 and then -1.
    for (std::size_t i = 0; i < bytes.size() / 2; ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);

    VoiceEncoderState state{};
    // Reset once, ahead of the loop: a reset for each frame would lose the step index that one
    // frame hands to the next.
    if (VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM) != VOICE_OK) throw std::runtime_error("voice encoder reset failed");
    std::vector<std::vector<std::uint8_t>> frames;
    // The sample count is a multiple of perFrame, so the last step too has a full frame to read.
    for (std::size_t at = 0; at < samples.size(); at += perFrame) {
        VoiceFrame frame{};
        std::int16_t frameBytes = 0;
        if (VOICE_EncodeFrame(&state, samples.data() + at, static_cast<std::int16_t>(perFrame), &frame, &frameBytes) !=
            VOICE_OK)
            throw std::runtime_error("voice encoding failed");
        const auto* begin = reinterpret_cast<const std::uint8_t*>(&frame);
        // Keeps just the bytes the encoder reports as used, not the whole VoiceFrame structure.
        frames.emplace_back(begin, begin + frameBytes);
    }
    return frames;
}

// Returns 0 when done or after --help or --version, and 2 for options that do not go together.
// Other failures are thrown, and main() turns them into 1.
int run(int argc, char** argv) {
    RecordingPlan plan;
    std::string output, voicePath, pcmPath;
    std::vector<std::string> h264Paths;
    // Left empty unless given, so that a size from the command line can be told from one to be
    // taken from the stream.
    std::optional<std::uint16_t> width, height;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frameLengths;
    std::uint32_t repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // The options without a value are handled first and end the run at once; options after
        // them are not looked at.
        if (option == "-h" || option == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (option == "--version") {
            std::cout << "halvera-recmaker " << HALVERA_VERSION << '\n';
            return 0;
        }
        // Every option from here on takes a value, so the check comes before the name is looked
        // up: an unknown option in last place is reported as missing its value.
        if (i + 1 >= argc) throw std::runtime_error("missing value for " + std::string(option));
        const std::string value = argv[++i];
        // An option given again replaces its earlier value, except --h264, --audio-hole and
        // --frame-bytes, which collect theirs in order.
        if (option == "-o") output = value;
        else if (option == "--h264") h264Paths.push_back(value);
        else if (option == "--voice-frames") voicePath = value;
        else if (option == "--pcm") pcmPath = value;
        else if (option == "--width") width = static_cast<std::uint16_t>(number(value, "--width"));
        else if (option == "--height") height = static_cast<std::uint16_t>(number(value, "--height"));
        else if (option == "--fps") plan.framesPerSecond = number(value, "--fps");
        else if (option == "--start-ms") plan.startMs = number(value, "--start-ms");
        else if (option == "--segment-frames") plan.framesPerSegment = number(value, "--segment-frames");
        else if (option == "--audio-frame-size") plan.audioFrameSize = number(value, "--audio-frame-size");
        else if (option == "--creation-time") plan.creationTime = number(value, "--creation-time");
        else if (option == "--skip-video-frames") plan.skippedVideoFrames = number(value, "--skip-video-frames");
        else if (option == "--audio-hole") plan.audioHoles.push_back(audioHole(value));
        else if (option == "--gap-at-ms") plan.gapAtMs = number(value, "--gap-at-ms");
        else if (option == "--gap-ms") plan.gapMs = number(value, "--gap-ms");
        else if (option == "--repeat") repeat = number(value, "--repeat");
        else if (option == "--frame-bytes") frameLengths.push_back(numberPair(value, "--frame-bytes", "FRAME:BYTES"));
        else throw std::runtime_error("unknown option " + std::string(option));
    }
    // Video is not required, so a recording of sound alone passes. The two sound sources exclude
    // each other, since both would fill the same list of frames.
    if (output.empty() || plan.framesPerSecond <= 0 || repeat == 0 || (!voicePath.empty() && !pcmPath.empty())) {
        std::cerr << kUsage;
        return 2;
    }

    std::vector<AccessUnit> video = readStreams(h264Paths, plan);
    const std::optional<PictureSize> coded = codedPictureSize(video);
    // Width and height are settled separately: the option first, then the stream's size, then the
    // plan's default. With --width 640 and a 704x576 stream the header says 640x576.
    plan.width = width.value_or(coded ? coded->width : plan.width);
    plan.height = height.value_or(coded ? coded->height : plan.height);
    padFrames(video, frameLengths);
    std::vector<std::vector<std::uint8_t>> audio;
    if (!voicePath.empty()) {
        const std::vector<std::uint8_t> frames = readFile(voicePath);
        // A frame size of 0 would keep the loop below from ever moving on.
        if (plan.audioFrameSize == 0) throw std::runtime_error("--audio-frame-size must be positive");
        // Takes whole frames only: 400 bytes at 168 a frame give 2 frames, and the last 64 bytes
        // are dropped.
        for (std::size_t at = 0; at + plan.audioFrameSize <= frames.size(); at += plan.audioFrameSize)
            audio.emplace_back(frames.begin() + static_cast<std::ptrdiff_t>(at),
                               frames.begin() + static_cast<std::ptrdiff_t>(at + plan.audioFrameSize));
    }
    if (!pcmPath.empty()) audio = encodePcm(readFile(pcmPath), plan.audioFrameSize);
    // Repeating comes before planning, so skipped frames, audio holes and the time gap are applied
    // once to the whole repeated sequence, not to each round, and the time stamps run on across
    // the rounds.
    repeatFrames(video, audio, plan.segmentBreaks, repeat);
    // The output is first touched here, so an error in the options, the inputs or the planning
    // leaves an existing file as it was.
    writeRecording(output, planRecording(plan, video, audio));
    return 0;
}

}  // namespace

// Failures reach this point as exceptions, including those the standard library throws for
// malformed numbers, and end as one line on standard error with status 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "halvera-recmaker: " << error.what() << '\n';
        return 1;
    }
}
