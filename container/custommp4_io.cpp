// The low-level read and write: every transfer starts at the handle's
// position, seeks the stream only when it stands elsewhere, and advances the
// position by the length asked for, whether or not the transfer succeeded.
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "custommp4_handle.h"

namespace custommp4 {

void diagnose(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

namespace {

std::int64_t streamOffsetOf(CustomMp4File& file) {
    if (file.streamOffset < 0) file.streamOffset = ftello(file.stream);
    return file.streamOffset;
}

// Moves the stream to the handle's position. On failure prints the two
// lines of `operation` ("custommp4_read_data" or "custommp4_write_data").
// A stream that switches between reading and writing is always seeked, as C
// streams require.
bool positionStream(CustomMp4File& file, const char* operation, bool writing) {
    const bool switching = writing != file.lastTransferWasWrite;
    file.lastTransferWasWrite = writing;
    if (!switching && streamOffsetOf(file) == file.position) return true;
    const int result = fseeko(file.stream, file.position, SEEK_SET);
    if (result == 0) {
        file.streamOffset = file.position;
        return true;
    }
    const int error = errno;
    file.streamOffset = -1;
    diagnose("%s:fseek error=%d,errno=%d,errstr=%s\n", operation, result, error, std::strerror(error));
    diagnose("%s:right_pos=%ld,real_pos=%d\n", operation, static_cast<long>(file.position),
             static_cast<int>(streamOffsetOf(file)));
    return false;
}

}  // namespace
}  // namespace custommp4

using custommp4::diagnose;

extern "C" int custommp4_read_data(CustomMp4File* file, void* buffer, uint32_t length) {
    if (file == nullptr || file->stream == nullptr) return 0;
    if (file->position >= CUSTOMMP4_MAX_DATA_POSITION) {
        diagnose("custommp4_read_data:file_pos=%ld\n", static_cast<long>(file->position));
        return 0;
    }
    if (!custommp4::positionStream(*file, "custommp4_read_data", false)) return 0;
    if (length == 0) {
        // One item of no bytes is never read in full.
        return 0;
    }
    const std::size_t items = std::fread(buffer, length, 1, file->stream);
    file->position += length;
    file->streamOffset = items == 1 ? file->position : -1;
    return items == 1 ? 1 : 0;
}

extern "C" void custommp4_write_data(CustomMp4File* file, const void* data, uint32_t length) {
    if (file == nullptr || file->stream == nullptr) return;
    if (file->position >= CUSTOMMP4_MAX_DATA_POSITION) {
        diagnose("custommp4_write_data:file_pos=%ld\n", static_cast<long>(file->position));
    }
    custommp4::positionStream(*file, "custommp4_write_data", true);
    const std::size_t items = length == 0 ? 0 : std::fwrite(data, length, 1, file->stream);
    file->position += length;
    file->streamOffset = (items == 1 && file->streamOffset >= 0) ? file->streamOffset + length : -1;
}
