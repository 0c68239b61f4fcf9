/* The voice-codec kit: IMA ADPCM voice frames (codec 35) to and from 16-bit
 * mono PCM at 8000 Hz, with the kit's seven functions.
 *
 * A stored voice frame is a 4-byte frame header followed by one block of IMA
 * ADPCM laid out as a one-channel block of the IMA ADPCM WAVE format:
 *
 *   offset size  field
 *   0      2     frame flags     bits 8 and 9 must read 01 ((flags & 0x0300) == 0x0100);
 *                                no other bit is interpreted; written as 0x0100
 *   2      2     payload length  payload size in 16-bit words, 2..122; the frame
 *                                occupies 4 + 2 x length bytes
 *   4      2     first sample    the first PCM sample and the starting predictor
 *   6      1     step index      0..88, for the first code
 *   7      1     reserved        written as 0, ignored when decoding
 *   8      ...   codes           2 x (length - 2) bytes, the earlier sample in
 *                                the low nibble
 *
 * All 16-bit fields are little-endian; the functions read and write them byte
 * by byte, so the struct below describes the layout and may be used on any
 * host. A frame of payload length L holds 4 x (L - 2) + 1 samples:
 * 8 bytes -> 1, 168 bytes -> 321, 248 bytes -> 481.
 *
 * Results are 0 for success and 0xA122xxxx for failures (VOICE_E_ below).
 * Every function may be called from any thread as long as each state record
 * is used by one thread at a time; nothing is allocated and nothing global
 * is written. */
#ifndef HALVERA_PLATFORM_VOICE_CODEC_H
#define HALVERA_PLATFORM_VOICE_CODEC_H

#include <stdint.h>

#if defined(__GNUC__)
#define VOICE_API __attribute__((visibility("default")))
#else
#define VOICE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The one codec of the kit. */
#define VOICE_CODEC_IMA_ADPCM 35

/* Result codes. */
#define VOICE_OK 0u
#define VOICE_E_NULL_STATE 0xA1220101u       /* the state pointer is null */
#define VOICE_E_NULL_INPUT 0xA1220102u       /* the frame (decoding) or PCM (encoding) to read is null */
#define VOICE_E_NULL_OUTPUT 0xA1220103u      /* a pointer to be written is null */
#define VOICE_E_CODEC 0xA1220011u            /* the codec number is not supported */
#define VOICE_E_PAYLOAD_LENGTH 0xA1220012u   /* the payload length is 0 or above 122 */
#define VOICE_E_FRAME_FLAGS 0xA1220013u      /* the frame flags fail the test of bits 8 and 9 */
#define VOICE_E_SAMPLE_COUNT 0xA1220014u     /* encoding: the sample count is not 4 x k + 1 in 1..481 */

#define VOICE_FRAME_FLAGS 0x0100u
#define VOICE_FRAME_FLAGS_MASK 0x0300u
#define VOICE_FRAME_HEADER_BYTES 4
#define VOICE_MAX_PAYLOAD_WORDS 122
#define VOICE_MAX_FRAME_BYTES (VOICE_FRAME_HEADER_BYTES + 2 * VOICE_MAX_PAYLOAD_WORDS) /* 248 */
#define VOICE_MAX_FRAME_SAMPLES (4 * (VOICE_MAX_PAYLOAD_WORDS - 2) + 1)                /* 481 */
#define VOICE_MAX_STEP_INDEX 88

/* Samples that a stored frame of `frame_bytes` bytes decodes to: after the
 * frame header, a block whose two header words hold one sample and whose
 * other words hold four each; 0 for a frame too short for the block header. */
static inline uint32_t VOICE_SamplesPerFrame(uint32_t frame_bytes) {
    const uint32_t words = frame_bytes >= VOICE_FRAME_HEADER_BYTES ? (frame_bytes - VOICE_FRAME_HEADER_BYTES) / 2 : 0;
    return words >= 2 ? 4 * (words - 2) + 1 : 0;
}

/* One stored voice frame, sized for the longest one. A frame of payload
 * length L uses only its first 4 + 2 x L bytes; a decoder reads no more than
 * that, so a caller may hand it a shorter buffer that holds the whole frame. */
typedef struct VoiceFrame {
    uint16_t flags;
    uint16_t payloadLength;
    int16_t firstSample;
    uint8_t stepIndex;
    uint8_t reserved;
    uint8_t codes[2 * (VOICE_MAX_PAYLOAD_WORDS - 2)];
} VoiceFrame;

/* The 16-byte state of a decoding run: filled with zero bytes by the caller,
 * set by VOICE_DecReset, then kept for the run. After a successful decode the
 * predictor and step index hold the frame's last values; bytes 5 to 15 are
 * left alone. */
typedef struct VoiceDecoderState {
    int16_t codec;
    int16_t predictor;
    int8_t stepIndex;
    uint8_t unused[11];
} VoiceDecoderState;

/* The 16-byte state of an encoding run, set by VOICE_EncReset. The step
 * index carries from each frame to the next; the predictor is the last
 * reconstructed sample (each frame restarts from its own first sample). */
typedef struct VoiceEncoderState {
    int16_t codec;
    int16_t predictor;
    int8_t stepIndex;
    uint8_t unused[11];
} VoiceEncoderState;

/* The 16-byte state of a transcoding run: the two codec numbers. */
typedef struct VoiceTransCoderState {
    int16_t fromCodec;
    int16_t toCodec;
    uint8_t unused[12];
} VoiceTransCoderState;

/* "VOICE_VERSION=VOICELIB_V1.0.0.0", a static text. */
VOICE_API const char* VOICE_GetVersion(void);

/* Sets codec, predictor 0 and step index 0. Results: 0; VOICE_E_NULL_STATE;
 * VOICE_E_CODEC for any codec but 35 (the number is stored all the same). */
VOICE_API uint32_t VOICE_DecReset(VoiceDecoderState* state, int16_t codec);

/* Decodes one frame into `pcm`, which needs room for 481 samples. The frame
 * is read only within its first 4 + 2 x length bytes, and the length is
 * trusted once it passes the checks: the caller must provide at least that
 * many readable bytes (up to 248).
 * Checks, in this order: state (VOICE_E_NULL_STATE), frame (VOICE_E_NULL_INPUT),
 * pcm and sampleCount (VOICE_E_NULL_OUTPUT); then *sampleCount = 0; the flags
 * (VOICE_E_FRAME_FLAGS); the length, 0 then above 122 (VOICE_E_PAYLOAD_LENGTH);
 * the state's codec (VOICE_E_CODEC). A failure writes no samples and leaves
 * the state as it was.
 * On success *sampleCount = 4 x (length - 2) + 1, except:
 *   - length 1 (a frame too short for its block header): result 0 with
 *     *sampleCount 0; only the 4-byte frame header is read and the state is
 *     left as it was;
 *   - a header step index above 88 is taken as 88. */
VOICE_API uint32_t VOICE_DecodeFrame(VoiceDecoderState* state, const VoiceFrame* frame, int16_t* pcm,
                                     int16_t* sampleCount);

/* Sets codec, predictor 0 and step index 0; results as VOICE_DecReset. */
VOICE_API uint32_t VOICE_EncReset(VoiceEncoderState* state, int16_t codec);

/* Encodes `sampleCount` samples (4 x k + 1, 1..481) into one frame with flags
 * 0x0100, payload length k + 2, pcm[0] as first sample, the state's step
 * index, reserved 0 and the codes; writes the frame's size in bytes
 * (4 + 2 x length) to *frameBytes. Bytes of `frame` past that size are not
 * written. Decoding the frame gives back exactly the encoder's reconstruction.
 * Checks, in this order: state (VOICE_E_NULL_STATE), pcm (VOICE_E_NULL_INPUT),
 * frame and frameBytes (VOICE_E_NULL_OUTPUT); then *frameBytes = 0; the
 * sample count (VOICE_E_SAMPLE_COUNT); the state's codec (VOICE_E_CODEC). */
VOICE_API uint32_t VOICE_EncodeFrame(VoiceEncoderState* state, const int16_t* pcm, int16_t sampleCount,
                                     VoiceFrame* frame, int16_t* frameBytes);

/* The kit has a single codec, so there is no pair of codecs to transcode
 * between. VOICE_TransCodeReset stores the two numbers and answers
 * VOICE_E_CODEC (VOICE_E_NULL_STATE for a null state). VOICE_TransCodeFrame
 * checks state (VOICE_E_NULL_STATE), input (VOICE_E_NULL_INPUT), output and
 * outputBytes (VOICE_E_NULL_OUTPUT), then sets *outputBytes = 0 and answers
 * VOICE_E_CODEC; it writes no frame. */
VOICE_API uint32_t VOICE_TransCodeReset(VoiceTransCoderState* state, int16_t fromCodec, int16_t toCodec);
VOICE_API uint32_t VOICE_TransCodeFrame(VoiceTransCoderState* state, const VoiceFrame* input,
                                        VoiceFrame* output, int16_t* outputBytes);

#ifdef __cplusplus
}
#endif

#endif
