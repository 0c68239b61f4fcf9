// Opening a folder of a month of one-hour recordings (720 files) and
// showing its first picture: the set gathered from the outlines, laid on
// its time line, the first recording opened and its first picture decoded.
// Beside it, in the same run: opening every file as a single recording is
// opened (custommp4_open and the frame lengths a player sizes its buffer
// from), and the least any reader does to see each file's header (open,
// one read of 228 bytes, close). The files are copies of one small
// recording with rewritten creation times, read from the page cache.
//
// usage: bench_sets [RECORDING [COUNT [RUNS]]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "platform/h264dec/h264dec.h"
#include "recording_set/recorder_clock.h"
#include "recording_set/recording_set.h"
#include "recording_set/set_timeline.h"
#include "tools/recmaker/recording_copy.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace rs = halvera::recording_set;

constexpr std::uint32_t kFirstHour = 1'797'379'200;  // 2026-12-16 00:00:00

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "ch01_20261216140000.ifv" for a clock time.
std::string nameFor(std::uint32_t seconds) {
    std::string digits;
    for (char c : rs::clockTextToSecond(std::int64_t{seconds} * 1000))
        if (c >= '0' && c <= '9') digits += c;
    return "ch01_" + digits + ".ifv";
}

// Decodes the recording's frames from the key frame at or before
// `fromStamp` until the picture on show at `fromStamp` comes (the first
// one stamped at or after it); false if none does.
bool firstPicture(const std::filesystem::path& path, std::uint32_t fromStamp) {
    CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) return false;
    std::vector<std::uint8_t> buffer(custommp4::videoFrameBufferSize(file));
    custommp4_seek_to_key_frame_at_or_before(file, fromStamp);
    const DecoderAttributes attributes =
        H264DecAttributesFollowingSize(custommp4_get_width(file), custommp4_get_height(file));
    H264DecHandle decoder = H264DecCreate(&attributes);
    bool shown = false;
    std::uint32_t stamp = 0, delta = 0;
    std::uint8_t type = 0;
    DecodedPicture picture{};
    for (int frame = 0; frame < 100 && !shown; ++frame) {
        const std::uint32_t length = custommp4_read_video_frame(file, buffer.data(),
                                                                static_cast<std::uint32_t>(buffer.size()), &stamp,
                                                                &delta, &type);
        if (length == 0) break;
        shown = H264DecAU(decoder, buffer.data(), length, stamp, &picture, 0) == 0 &&
                picture.timestamp >= std::int64_t{fromStamp};
    }
    if (!shown) shown = H264DecDrain(decoder, &picture) == 0;
    H264DecDestroy(decoder);
    custommp4_close(file);
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path recording = argc > 1 ? argv[1] : HALVERA_BENCH_SETS_RECORDING;
    const int count = argc > 2 ? std::atoi(argv[2]) : 720;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halvera-bench-sets-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t created = kFirstHour + static_cast<std::uint32_t>(i) * 3600;
        files.push_back(folder / nameFor(created));
        halvera::recmaker::copyWithCreationTime(recording, files.back(), created);
    }

    std::vector<double> gathered, pictured, eager, plain, wentTo;
    std::size_t recordings = 0;
    std::int64_t length = 0;
    bool allShown = true;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const rs::SetContents contents = rs::gatherSet({folder});
        const rs::SetTimeline timeline(contents.cameras.at(contents.chosenCamera).recordings);
        const std::optional<rs::SetPlace> place = timeline.placeAt(0);
        gathered.push_back(msSince(start));
        allShown = allShown && place && firstPicture(timeline.recordings()[place->recording].path, place->stamp);
        pictured.push_back(msSince(start));
        recordings = timeline.recordings().size();
        length = timeline.lengthMs();

        // Going to a time of day in the middle of the month: 1.5 s into the
        // recording of day 15, 12:00, asked as a text.
        const auto goStart = Clock::now();
        const std::optional<std::int64_t> asked = rs::parseClockTime("2026-12-31 12:00:01", 0);
        const std::optional<rs::SetPlace> target =
            asked ? timeline.placeAt(timeline.setTimeOfClock(*asked + 500)) : std::nullopt;
        allShown = allShown && target && firstPicture(timeline.recordings()[target->recording].path, target->stamp);
        wentTo.push_back(msSince(goStart));

        const auto eagerStart = Clock::now();
        for (const auto& path : files) {
            CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0);
            CustomMp4VideoFrameLengths lengths{};
            if (file != nullptr) custommp4_get_video_frame_lengths(file, &lengths);
            custommp4_close(file);
        }
        eager.push_back(msSince(eagerStart));

        const auto plainStart = Clock::now();
        for (const auto& path : files) {
            const int descriptor = ::open(path.c_str(), O_RDONLY);
            unsigned char header[228];
            if (descriptor >= 0 && ::pread(descriptor, header, sizeof header, 0) < 0) allShown = false;
            if (descriptor >= 0) ::close(descriptor);
        }
        plain.push_back(msSince(plainStart));
    }
    std::filesystem::remove_all(folder);

    std::printf("a set of %d recordings (%zu on the time line, %s long; median of %d runs)\n", count, recordings,
                rs::durationText(length).c_str(), runs);
    std::printf("halvera set opened (outlines, order, time line): %.1f ms\n", median(gathered));
    std::printf("halvera set to its first picture: %.1f ms%s\n", median(pictured),
                allShown ? "" : " (NO PICTURE)");
    std::printf("halvera going to 2026-12-31 12:00:01.5 (exact picture): %.1f ms%s\n", median(wentTo),
                allShown ? "" : " (NO PICTURE)");
    std::printf("every file opened as a single recording is: %.1f ms; set to first picture / that %.2f\n",
                median(eager), median(pictured) / median(eager));
    std::printf("plain open, 228-byte read, close of every file: %.1f ms; set opened / that %.2f\n", median(plain),
                median(gathered) / median(plain));
    return allShown ? 0 : 1;
}
