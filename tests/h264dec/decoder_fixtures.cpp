/*
 * Loads a recording as two parallel lists, the stored units and the reference checksums, and
 * computes checksums in the same text form so that a test can compare picture n with entry n.
 * Files that cannot be opened or read raise an exception, so a test does not run on a partial
 * recording.
 */
#include "tests/h264dec/decoder_fixtures.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

namespace halvera::test {
namespace {

const std::string kFixtureDir = HALVERA_H264DEC_FIXTURES;

std::vector<StoredUnit> readUnits(const std::string& path, std::uint16_t& width, std::uint16_t& height) {
    CustomMp4File* file = custommp4_open(path.c_str(), 0, 0);
    if (!file) throw std::runtime_error("cannot open " + path);
    width = custommp4_get_width(file);
    height = custommp4_get_height(file);
    const std::uint32_t count = custommp4_get_video_frame_count(file);
    std::vector<StoredUnit> units;
    // One buffer sized for the file serves all its frames; each unit copies out just its n bytes
    // before the next read overwrites them.
    const std::uint32_t capacity = custommp4::videoFrameBufferSize(file);
    std::vector<std::uint8_t> buffer(capacity);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t timeStamp = 0, delta = 0;
        std::uint8_t frameType = 0;
        const std::uint32_t n = custommp4_read_video_frame(file, buffer.data(), capacity, &timeStamp, &delta, &frameType);
        // A length of zero counts as a failed read. The file is a plain handle, so it has to be
        // closed before the throw.
        if (n == 0) {
            custommp4_close(file);
            throw std::runtime_error("frame " + std::to_string(i) + " of " + path + " cannot be read");
        }
        units.push_back({{buffer.begin(), buffer.begin() + n}, frameType, timeStamp});
    }
    custommp4_close(file);
    return units;
}

// The last field of every non-comment line of an ffmpeg framemd5 file.
std::vector<std::string> readChecksums(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> checksums;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Cuts after the last comma or space: "0, 0, 0, 1, 152064, ab12" gives "ab12". A line with
        // neither is kept whole, as npos + 1 wraps to 0.
        checksums.push_back(line.substr(line.find_last_of(", ") + 1));
    }
    return checksums;
}

}  // namespace

TestRecording loadTestRecording(const std::string& name) {
    TestRecording recording;
    recording.name = name;
    recording.units = readUnits(kFixtureDir + "/" + name + ".ifv", recording.width, recording.height);
    recording.referenceChecksums = readChecksums(kFixtureDir + "/" + name + ".framemd5");
    return recording;
}

std::string pictureChecksum(const DecodedPicture& picture, std::uint32_t width, std::uint32_t height) {
    AVMD5* md5 = av_md5_alloc();
    av_md5_init(md5);
    const std::size_t luma = std::size_t{width} * height;
    av_md5_update(md5, picture.y, luma);
    // Each 4:2:0 chroma plane has a quarter of the luma samples: 25344 against 101376 for 352x288.
    // This holds for even sizes and planes without row padding.
    av_md5_update(md5, picture.cb, luma / 4);
    av_md5_update(md5, picture.cr, luma / 4);
    std::array<std::uint8_t, 16> digest{};
    av_md5_final(md5, digest.data());
    av_free(md5);
    std::string text;
    for (const std::uint8_t byte : digest) {
        // Two hex digits and the terminating null.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

}  // namespace halvera::test
