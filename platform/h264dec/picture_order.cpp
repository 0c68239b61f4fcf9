/*
 * Works out when each unit of a stream stored in decode order is to be shown, without decoding any
 * picture. The parser class runs units through libavcodec's parser and reports order, sequence
 * starts and size; reorderTimes then turns a whole list of those reports into time stamps. One
 * parser object serves one stream, because its two contexts carry state from unit to unit.
 */
#include "platform/h264dec/picture_order.h"

#include <algorithm>
#include <numeric>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace halvera::h264dec {

PictureOrderParser::PictureOrderParser(std::span<const std::uint8_t> parameterSets) {
    parser_ = av_parser_init(AV_CODEC_ID_H264);
    codec_ = avcodec_alloc_context3(nullptr);
    if (parser_ == nullptr || codec_ == nullptr) return;
    // Each call brings a whole unit, so the parser need not wait for the next one to find where
    // this one ends.
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    codec_->codec_id = AV_CODEC_ID_H264;
    codec_->codec_type = AVMEDIA_TYPE_VIDEO;
    if (!parameterSets.empty()) {
        // Zeroed padding follows the sets because libavcodec may read past their end. The context
        // owns this block, and avcodec_free_context releases it.
        codec_->extradata = static_cast<std::uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (codec_->extradata != nullptr) {
            std::copy(parameterSets.begin(), parameterSets.end(), codec_->extradata);
            codec_->extradata_size = static_cast<int>(parameterSets.size());
        }
    }
}

PictureOrderParser::~PictureOrderParser() {
    if (parser_ != nullptr) av_parser_close(parser_);
    avcodec_free_context(&codec_);
}

UnitOrder PictureOrderParser::parse(std::span<const std::uint8_t> unit) {
    UnitOrder order;
    if (parser_ == nullptr || codec_ == nullptr || unit.empty()) return order;
    // The parser reads a little past the end; give it padded bytes.
    std::vector<std::uint8_t> padded(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::copy(unit.begin(), unit.end(), padded.begin());
    std::uint8_t* out = nullptr;
    int outSize = 0;
    // The context outlives the call, so both fields get marker values first; otherwise a unit
    // without a slice would report the previous unit's order.
    parser_->pict_type = AV_PICTURE_TYPE_NONE;
    parser_->output_picture_number = INT32_MIN;
    av_parser_parse2(parser_, codec_, &out, &outSize, padded.data(), static_cast<int>(unit.size()), AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (parser_->pict_type != AV_PICTURE_TYPE_NONE && parser_->output_picture_number != INT32_MIN)
        order.pictureOrder = parser_->output_picture_number;
    order.startsSequence = parser_->key_frame == 1 && parser_->pict_type == AV_PICTURE_TYPE_I;
    order.width = parser_->width > 0 ? parser_->width : 0;
    order.height = parser_->height > 0 ? parser_->height : 0;
    return order;
}

ReorderedTimes reorderTimes(std::span<const UnitOrder> units, std::span<std::int64_t> decode,
                            std::span<std::int64_t> presentation) {
    const std::size_t count = std::min({units.size(), decode.size(), presentation.size()});
    // Units that no run reorders keep this copy of their decode time.
    std::copy_n(decode.begin(), count, presentation.begin());
    std::size_t begin = 0;
    while (begin < count) {
        // A run: up to the next sequence start; a unit whose order is not
        // known ends the run before it and stays where it is.
        std::size_t end = begin + 1;
        if (units[begin].pictureOrder)
            while (end < count && !units[end].startsSequence && units[end].pictureOrder) ++end;
        if (end - begin > 1) {
            std::vector<std::size_t> byOrder(end - begin);
            std::iota(byOrder.begin(), byOrder.end(), begin);
            // Stable, so units with equal counts stay in decode order.
            std::stable_sort(byOrder.begin(), byOrder.end(),
                             [&](std::size_t a, std::size_t b) { return *units[a].pictureOrder < *units[b].pictureOrder; });
            // Decode times 0, 40, 80, 120 with orders 0, 6, 2, 4 sort to units 0, 2, 3, 1, which
            // gives presentation times 0, 120, 40, 80.
            for (std::size_t k = 0; k < byOrder.size(); ++k) presentation[byOrder[k]] = decode[begin + k];
        }
        begin = end;
    }
    ReorderedTimes result;
    // In that example units 2 and 3 would be decoded 40 after they are shown, so the delay is 40
    // and the decode times become -40, 0, 40, 80.
    for (std::size_t i = 0; i < count; ++i) result.delay = std::max(result.delay, decode[i] - presentation[i]);
    for (std::size_t i = 0; i < count; ++i) decode[i] -= result.delay;
    return result;
}

}  // namespace halvera::h264dec
