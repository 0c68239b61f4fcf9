/* The H.264 decoder library: one access unit in, at most one picture out.
 * A stream without reordering gives each unit's picture at once; a stream
 * with B-frames gives its pictures in the order they are shown, a few units
 * late, and the pictures still held at the end of the stream are taken with
 * H264DecDrain. Pictures come back as tightly packed 4:2:0 planes (luma rows
 * of exactly width bytes, chroma rows of width/2 bytes) that stay valid until
 * the next call on the same decoder; a caller that reads the pitches may
 * take the planes as decoded instead, without that copy. */
#ifndef HALVERA_PLATFORM_H264DEC_H
#define HALVERA_PLATFORM_H264DEC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque decoder handle; null means that no decoder was made. */
typedef struct H264Decoder* H264DecHandle;

/* Where each attribute stands among the eight words given at creation. The
 * words keep the layout of the decoder interface they stand for; code
 * reaches them through these names. Words 0 and 7 are unused (0). */
enum {
    H264DEC_WORD_RESERVED = 1,               /* always 0 */
    H264DEC_WORD_WIDTH_IN_MACROBLOCKS = 2,   /* picture width / 16 */
    H264DEC_WORD_HEIGHT_IN_MACROBLOCKS = 3,  /* picture height / 16 */
    H264DEC_WORD_MACROBLOCK_SIZE = 4,        /* always H264DEC_MACROBLOCK_SIZE */
    H264DEC_WORD_FIXED_MARK = 5,             /* always H264DEC_FIXED_MARK */
    H264DEC_WORD_FOLLOWS_SIZE = 6,           /* 1 when the caller follows the picture size, else 0 */
    H264DEC_WORD_PLANES_AS_DECODED = 7,      /* 1 when the caller reads the pitches, else 0 */
    H264DEC_ATTRIBUTE_WORDS = 8
};
/* The fixed values of words 4 and 5; the decoder reads neither. */
enum { H264DEC_MACROBLOCK_SIZE = 16, H264DEC_FIXED_MARK = 17 };

/* Made by H264DecAttributesForSize, H264DecAttributesForMacroblocks or
 * H264DecAttributesFollowingSize. */
typedef struct DecoderAttributes {
    uint32_t words[H264DEC_ATTRIBUTE_WORDS];
} DecoderAttributes;

/* Filled by the decoder. Callers read the three plane addresses; the
 * picture's size is that of the recording, or, for a caller that follows
 * the picture size, `width` by `height`.
 *
 * Times: each unit is given with the time stamp of its stored frame. The
 * pictures, in the order they are shown, take the stamps given in rising
 * order (`timestamp`): in a stream stored in decode order with rising stamps
 * each picture thus gets the stamp of its place in the shown order. A stream
 * without reordering gives each picture its own unit's stamp.
 * `unit_timestamp` is the stamp of the unit the picture was coded in. */
typedef struct DecodedPicture {
    uint8_t* y;
    uint8_t* cb;
    uint8_t* cr;
    uint32_t width;
    uint32_t height;
    int64_t timestamp;
    int64_t unit_timestamp;
    /* How the picture's values read as colours, as the stream signals it:
     * the matrix coefficients code of ITU-T H.273 (2 when the stream gives
     * none), and 1 when the values span the full range 0..255 (0: the
     * limited range, also when the stream gives none). */
    uint8_t matrix_coefficients;
    uint8_t full_range;
    /* Bytes from one row to the next: width and width / 2 for packed
     * planes; for planes as decoded, libavcodec's padded rows. */
    int32_t y_pitch;
    int32_t chroma_pitch;
    /* How much wider than high each sample is, as the stream signals it;
     * 1:1 when it gives none. */
    uint32_t sample_aspect_num;
    uint32_t sample_aspect_den;
    /* For planes as decoded: libavcodec's AVFrame that holds them, on which
     * the caller may take a reference of its own (av_frame_ref) to keep them
     * past the next call; null for packed planes. */
    const void* frame;
} DecodedPicture;

/* The attributes for pictures of `width_in_macroblocks` by
 * `height_in_macroblocks` macroblocks of 16 by 16 pixels. */
DecoderAttributes H264DecAttributesForMacroblocks(uint32_t width_in_macroblocks, uint32_t height_in_macroblocks);

/* The attributes for pictures of `width` by `height` pixels: whole
 * macroblocks, rounded down, which is how the decoder compares the size of
 * each picture it makes with the attributes. */
DecoderAttributes H264DecAttributesForSize(uint32_t width, uint32_t height);

/* The attributes for a caller that follows the picture size, starting with
 * pictures of `width` by `height` pixels: every picture up to 4096 x 4096 is
 * given, with its own `width` and `height`, also when the stream changes
 * size (a recorder whose settings changed mid-recording). */
DecoderAttributes H264DecAttributesFollowingSize(uint32_t width, uint32_t height);

/* The same attributes with the planes given as decoded: no packing copy;
 * the caller reads `y_pitch` and `chroma_pitch`, and `frame` is set. */
DecoderAttributes H264DecAttributesWithPlanesAsDecoded(DecoderAttributes attributes);

H264DecHandle H264DecCreate(const DecoderAttributes* attributes);

/* Decodes one access unit of `length` bytes (at least 1) whose stored frame
 * has the time stamp `timestamp`. Returns 0 with a picture in `picture`; any
 * other value means no picture for this unit. */
int32_t H264DecAU(H264DecHandle decoder, const uint8_t* unit, uint32_t length, int64_t timestamp,
                  DecodedPicture* picture, uint32_t flags);

/* Improves the picture in `picture` in place with the given strength; the
 * plane addresses it leaves designate the picture to show. */
int32_t H264DecImageEnhance(H264DecHandle decoder, DecodedPicture* picture, uint32_t strength);

/* At the end of the stream: gives the next picture that the decoder still
 * holds (0, picture in `picture`); any other value once none is left. After
 * the last one the decoder starts afresh: the next unit must be a key frame.
 * A decoder that holds nothing (any stream without reordering) is left
 * untouched. A drain, like a unit, that gives no picture leaves the planes
 * of the last picture given as they were. */
int32_t H264DecDrain(H264DecHandle decoder, DecodedPicture* picture);

/* Before a jump in the stream (a seek): forgets the pictures held and the
 * reference pictures; the next unit must be a key frame. */
void H264DecReset(H264DecHandle decoder);

void H264DecDestroy(H264DecHandle decoder);

#ifdef __cplusplus
}
#endif

#endif
