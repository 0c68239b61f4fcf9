// What libavcodec's H.264 parser knows of each access unit: its picture
// order count (where the picture stands in presentation order within its
// coded video sequence), whether it starts one, and the picture size from
// the sequence parameter set. The exporter gives B-frame streams their
// presentation times from it and takes the size of the video from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

struct AVCodecParserContext;
struct AVCodecContext;

namespace halvera::h264dec {

struct UnitOrder {
    std::optional<int> pictureOrder;  // absent when the parser found no slice
    bool startsSequence = false;      // an IDR picture: the order starts again
    int width = 0;                    // from the sequence parameter set; 0 when not known
    int height = 0;
};

class PictureOrderParser {
public:
    // `parameterSets`: SPS and PPS units (Annex B) for streams whose units
    // do not carry them; may be empty.
    explicit PictureOrderParser(std::span<const std::uint8_t> parameterSets);
    ~PictureOrderParser();
    PictureOrderParser(const PictureOrderParser&) = delete;
    PictureOrderParser& operator=(const PictureOrderParser&) = delete;

    // One whole access unit, in decode order.
    UnitOrder parse(std::span<const std::uint8_t> unit);

private:
    AVCodecParserContext* parser_ = nullptr;
    AVCodecContext* codec_ = nullptr;
};

// Presentation times for units in decode order: within each run that starts
// with a sequence start, the units' decode times are handed out again in the
// order of their picture order counts. Then all decode times are moved back
// by the stream's reorder delay, so that no unit is decoded after it is
// shown. A stream without reordering keeps presentation time = decode time.
// `decode` must rise; it is moved in place.
struct ReorderedTimes {
    std::int64_t delay = 0;  // how far the decode times were moved back
};
ReorderedTimes reorderTimes(std::span<const UnitOrder> units, std::span<std::int64_t> decode,
                            std::span<std::int64_t> presentation);

}  // namespace halvera::h264dec
