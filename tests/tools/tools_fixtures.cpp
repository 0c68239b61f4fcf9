/*
 * Gives the export and probe tests two ways to look at a program: from outside, by running a shell
 * command and collecting its status, output or raw bytes, and from inside, by decoding a recording
 * with the project's own decoders. Pictures come back as packed planes and sound as 16-bit
 * samples, so either can be compared directly with bytes taken from a command. Nothing is shared
 * between calls; each opens what it needs and returns a copy.
 */
#include "tests/tools/tools_fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "platform/h264dec/h264dec.h"
#include "platform/voice/voice_codec.h"
#include "tools/recmaker/h264_access_units.h"

namespace halvera::tools::test {

// The shell has no escape inside single quotes, so each ' closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The redirections are appended to the text, so in a line such as "a; b" or "a | b" only b's
// output is caught.
Ran run(const std::string& command) {
    ScratchDir dir;
    const auto out = dir.file("out"), err = dir.file("err");
    const int raw = std::system((command + " >" + quote(out.string()) + " 2>" + quote(err.string())).c_str());
    Ran ran;
    // A shell reports a killed command as 128 plus the signal, and the branch below gives the same
    // number if the shell itself is killed: signal 9 is 137 either way.
    if (WIFEXITED(raw)) ran.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw)) ran.status = 128 + WTERMSIG(raw);
    ran.out = slurp(out);
    ran.err = slurp(err);
    return ran;
}

int exitStatusInChild(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        body();
        // _exit skips exit handlers and leaves stdio buffers copied from the parent unflushed, so
        // the test's pending output is not printed twice.
        _exit(0);
    }
    int raw = 0;
    if (waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) return -1;
    return WEXITSTATUS(raw);
}

std::vector<std::uint8_t> bytesFrom(const std::string& command) {
    std::vector<std::uint8_t> bytes;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    std::array<std::uint8_t, 65536> chunk{};
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    // The exit status is dropped: a command that fails yields whatever it had written, perhaps
    // nothing.
    pclose(pipe);
    return bytes;
}

std::vector<std::vector<std::uint8_t>> projectPictures(const std::string& recording) {
    CustomMp4File* file = custommp4_open(recording.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) throw std::runtime_error("cannot open " + recording);
    const std::uint32_t width = custommp4_get_width(file), height = custommp4_get_height(file);
    const DecoderAttributes attributes = H264DecAttributesForSize(width, height);
    H264DecHandle decoder = H264DecCreate(&attributes);
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<std::uint8_t> unit(custommp4::videoFrameBufferSize(file));
    // Each chroma plane has a quarter of the luma samples: 352x288 gives 101376 + 2 * 25344 =
    // 152064 bytes. The planes are copied in one run, so their rows must lie without padding.
    const std::size_t luma = std::size_t{width} * height;
    for (std::uint32_t n = 0; n < custommp4_get_video_frame_count(file); ++n) {
        std::uint32_t stamp = 0, delta = 0;
        std::uint8_t type = 0;
        const std::uint32_t length = custommp4_read_video_frame(file, unit.data(), static_cast<std::uint32_t>(unit.size()),
                                                                &stamp, &delta, &type);
        DecodedPicture picture{};
        // Units that give no picture are left out, so an index into the result can fall behind the
        // frame number.
        if (length == 0 || H264DecAU(decoder, unit.data(), length, 0, &picture, 0) != 0) continue;
        std::vector<std::uint8_t> packed(picture.y, picture.y + luma);
        packed.insert(packed.end(), picture.cb, picture.cb + luma / 4);
        packed.insert(packed.end(), picture.cr, picture.cr + luma / 4);
        pictures.push_back(std::move(packed));
    }
    H264DecDestroy(decoder);
    custommp4_close(file);
    return pictures;
}

std::vector<std::int16_t> projectSound(const std::string& recording) {
    CustomMp4File* file = custommp4_open(recording.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) throw std::runtime_error("cannot open " + recording);
    VoiceDecoderState state{};
    VOICE_DecReset(&state, VOICE_CODEC_IMA_ADPCM);
    std::vector<std::int16_t> sound;
    VoiceFrame frame{};
    std::uint32_t stamp = 0, delta = 0;
    // One decoder state serves all frames in order. Stamps are read but not used: gaps add no
    // silence.
    while (custommp4_read_audio_frame(file, reinterpret_cast<std::uint8_t*>(&frame), sizeof frame, &stamp, &delta) > 0) {
        std::array<std::int16_t, VOICE_MAX_FRAME_SAMPLES> pcm{};
        std::int16_t count = 0;
        if (VOICE_DecodeFrame(&state, &frame, pcm.data(), &count) == VOICE_OK)
            sound.insert(sound.end(), pcm.begin(), pcm.begin() + count);
    }
    custommp4_close(file);
    return sound;
}

// An odd last byte is dropped; 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return samples;
}

std::vector<recmaker::AccessUnit> patternUnits() {
    std::ifstream in(kPatternStream, std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return recmaker::splitAccessUnits(stream);
}

}  // namespace halvera::tools::test
