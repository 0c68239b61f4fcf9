// How a call from the engine into one of the parts it stands on ended, in
// the engine's own terms. Each part keeps the convention of the interface
// it stands for (the container's 1 for success, the decoder's 0, the voice
// kit's 0xA122xxxx failures); the engine turns each answer into an Outcome
// once, where it calls the part (recording_reads.h, picture_decoding.h,
// voice_kit.h), so that the loops read one way.
#pragma once

namespace halvera::playback {

enum class Outcome {
    Done,     // the call did what was asked: a frame read, a picture out, a seek made
    NoneYet,  // nothing this time and nothing wrong: the decoder holds its picture back
    End,      // nothing left: every frame of the stream has been read, every picture given
    Damaged,  // the input could not be used: a frame unreadable or too long, a frame refused
    Failed,   // the part could not do it: a seek without a key frame or index, a reset refused
};

}  // namespace halvera::playback
