/*
 * Chooses the kind of source by whether the run is a chain; a null from either open passes through
 * unchanged.
 */
#include "playback/frame_source.h"

#include "playback/chain_source.h"
#include "playback/recording_source.h"

namespace halvera::playback {

std::unique_ptr<FrameSource> openFrameSource(const RunRecordings& recordings) {
    if (recordings.isChain()) return ChainSource::open(recordings.chain);
    return RecordingSource::open(recordings.path);
}

}  // namespace halvera::playback
