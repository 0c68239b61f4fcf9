/* The custommp4 recording library: opens a recording, hands out its video
 * and audio frames in stored order with time stamps and deltas, seeks to a
 * time stamp, and has a small write side that creates and finishes a file
 * header. Every failure reports one fixed line: on standard output, unless
 * the caller has installed a message handler that takes the lines itself.
 *
 * Results: 1 success, 0 failure or no data, -1 only for a seek whose index
 * table cannot be loaded. Frame reads return the bytes placed in the buffer,
 * 0 meaning no frame, and never write more than the capacity they are given.
 */
#ifndef HALVERA_CONTAINER_CUSTOMMP4_H
#define HALVERA_CONTAINER_CUSTOMMP4_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CustomMp4File CustomMp4File;

enum {
    CUSTOMMP4_MODE_READ = 0,
    CUSTOMMP4_MODE_CREATE = 1,
    CUSTOMMP4_MODE_UPDATE = 2,
    CUSTOMMP4_MODE_UPDATE_OR_CREATE = 3
};

/* Reads that begin at or beyond this file position are refused: 4 GiB, as
 * far as the container's 32-bit offsets reach. */
#define CUSTOMMP4_MAX_DATA_POSITION 4294967296LL
/* The longest video frame that any reader of recordings accepts: 16 MiB.
 * A camera's key frame is 150-300 KB at 1920x1080 and a few MB even at 4K
 * in high quality, so no real frame comes near it; yet a buffer of this
 * size is an allocation that a damaged or hostile index cannot turn into a
 * failure. A frame read passes over a longer frame whatever capacity it is
 * given; readers size their buffers from custommp4_get_video_frame_lengths. */
#define CUSTOMMP4_MAX_FRAME_LENGTH 16777216u
/* A seek lands on the first key frame at most this many milliseconds before the target. */
#define CUSTOMMP4_KEY_FRAME_LEAD_MS 1600u

/* Receives each diagnostic line, with its line end, in place of standard
 * output. Called on the thread whose library call failed. */
typedef void (*custommp4_message_handler)(void* context, const char* line);
/* Sends the library's diagnostics, for the whole process, to `handler` with
 * `context` from now on; a null handler brings back the default, which
 * prints them on standard output. */
void custommp4_set_message_handler(custommp4_message_handler handler, void* context);

CustomMp4File* custommp4_open(const char* path, uint8_t mode, int32_t base);
int custommp4_close(CustomMp4File* handle);
int custommp4_destroy(CustomMp4File* handle);

int custommp4_has_audio(CustomMp4File* handle);
uint32_t custommp4_get_duration(CustomMp4File* handle);
/* The first segment's start time: where the recording's time line begins
 * (0 with no segment). Frame time stamps lie on that time line. */
uint32_t custommp4_get_start_time(CustomMp4File* handle);
uint32_t custommp4_get_video_frame_count(CustomMp4File* handle);
uint16_t custommp4_get_width(CustomMp4File* handle);
uint16_t custommp4_get_height(CustomMp4File* handle);

uint32_t custommp4_read_video_frame(CustomMp4File* handle, uint8_t* buffer, uint32_t capacity,
                                    uint32_t* timeStamp, uint32_t* delta, uint8_t* frameType);
uint32_t custommp4_read_audio_frame(CustomMp4File* handle, uint8_t* buffer, uint32_t capacity,
                                    uint32_t* timeStamp, uint32_t* delta);
int custommp4_seek_to_time_stamp(CustomMp4File* handle, uint32_t timeStamp);
/* Whether the next read of the stream has a frame to give: 1 while frames
 * are left (the next may still be unreadable, or longer than the buffer,
 * and read as 0), 0 once every frame has been read and for a null handle.
 * With a read that gives 0 it tells the end of the stream from a frame
 * passed over. */
int custommp4_video_frame_left(CustomMp4File* handle);
int custommp4_audio_frame_left(CustomMp4File* handle);

/* The lengths of the video frames, from the recording's own index (all
 * accepted segments): the longest frame, the longest not over
 * CUSTOMMP4_MAX_FRAME_LENGTH (what a frame buffer needs), and how many
 * frames are over that bound (they are passed over by every frame read). */
typedef struct CustomMp4VideoFrameLengths {
    uint32_t longest;
    uint32_t longest_within_bound;
    uint32_t over_bound;
} CustomMp4VideoFrameLengths;
/* Fills `out` and returns 1; 0 when an index table cannot be read (`out`
 * is then zeroed). Worked out once per handle; the frame reads go on where
 * they were, with the same results. */
int custommp4_get_video_frame_lengths(CustomMp4File* handle, CustomMp4VideoFrameLengths* out);

/* Moves the next video frame to the last key frame, in chain order, whose
 * time stamp is at or before `timeStamp`; when none lies there, to the
 * first key frame of the recording. Moves the next audio frame to the first
 * audio frame stamped at or after `timeStamp` (past the last one when
 * none is). Returns 1 moved; 0 when the recording has no key frame (the
 * next frames stay); -1 when an index table cannot be loaded. */
int custommp4_seek_to_key_frame_at_or_before(CustomMp4File* handle, uint32_t timeStamp);

int custommp4_read_data(CustomMp4File* handle, void* buffer, uint32_t length);
void custommp4_write_data(CustomMp4File* handle, const void* data, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
