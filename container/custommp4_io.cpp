// The low-level read and write. Every transfer starts at the handle's
// position and advances it by the length asked for, whether or not the
// transfer succeeded. Reads are positional reads on the stream's descriptor:
// they never seek, so reading the frames of one stream, which lie between the
// other stream's frames, costs one system call per frame. Writes go through
// the buffered stream, which is seeked only when it stands elsewhere.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "container/custommp4_handle.h"

namespace custommp4 {

namespace {

struct MessageHandler {
    std::mutex mutex;
    custommp4_message_handler handler = nullptr;
    void* context = nullptr;
};

MessageHandler& messageHandler() {
    static MessageHandler installed;
    return installed;
}

}  // namespace

void diagnose(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list measuring;
    va_copy(measuring, args);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    MessageHandler& installed = messageHandler();
    const std::lock_guard<std::mutex> hold(installed.mutex);
    if (installed.handler != nullptr) {
        installed.handler(installed.context, line.c_str());
        return;
    }
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

namespace {

std::int64_t streamOffsetOf(CustomMp4File& file) {
    if (file.streamOffset < 0) file.streamOffset = ftello(file.stream);
    return file.streamOffset;
}

void reportUnreachablePosition(CustomMp4File& file, const char* operation, int result, int error) {
    diagnose("%s:fseek error=%d,errno=%d,errstr=%s\n", operation, result, error, std::strerror(error));
    diagnose("%s:right_pos=%ld,real_pos=%d\n", operation, static_cast<long>(file.position),
             static_cast<int>(streamOffsetOf(file)));
}

// Moves the stream to the handle's position for a write.
void positionStreamForWrite(CustomMp4File& file) {
    if (streamOffsetOf(file) == file.position) return;
    const int result = fseeko(file.stream, file.position, SEEK_SET);
    if (result == 0) {
        file.streamOffset = file.position;
        return;
    }
    const int error = errno;
    file.streamOffset = -1;
    reportUnreachablePosition(file, "custommp4_write_data", result, error);
}

// Reads `length` bytes at `position` in full; -1 with errno when the
// position cannot be read at all, otherwise the bytes read before the end.
ssize_t readAt(int descriptor, void* buffer, std::size_t length, std::int64_t position) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(descriptor, static_cast<char*>(buffer) + done, length - done,
                                  static_cast<off_t>(position + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done == 0 ? -1 : static_cast<ssize_t>(done);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace
}  // namespace custommp4

using custommp4::diagnose;

extern "C" void custommp4_set_message_handler(custommp4_message_handler handler, void* context) {
    custommp4::MessageHandler& installed = custommp4::messageHandler();
    const std::lock_guard<std::mutex> hold(installed.mutex);
    installed.handler = handler;
    installed.context = handler != nullptr ? context : nullptr;
}

extern "C" int custommp4_read_data(CustomMp4File* file, void* buffer, uint32_t length) {
    if (file == nullptr || file->stream == nullptr) return 0;
    if (file->position >= CUSTOMMP4_MAX_DATA_POSITION) {
        diagnose("custommp4_read_data:file_pos=%ld\n", static_cast<long>(file->position));
        return 0;
    }
    if (file->unflushedWrites) {
        std::fflush(file->stream);
        file->unflushedWrites = false;
    }
    if (file->position < 0) {
        custommp4::reportUnreachablePosition(*file, "custommp4_read_data", -1, EINVAL);
        return 0;
    }
    const ssize_t got = length == 0 ? 0 : custommp4::readAt(fileno(file->stream), buffer, length, file->position);
    if (got < 0 && (errno == EINVAL || errno == ESPIPE)) {
        custommp4::reportUnreachablePosition(*file, "custommp4_read_data", -1, errno);
        return 0;
    }
    file->position += length;
    // One item of no bytes is never read in full.
    return length != 0 && got == static_cast<ssize_t>(length) ? 1 : 0;
}

namespace custommp4 {

bool writeData(CustomMp4File& file, const void* data, std::uint32_t length) {
    if (file.stream == nullptr) return false;
    if (file.position >= CUSTOMMP4_MAX_DATA_POSITION) {
        diagnose("custommp4_write_data:file_pos=%ld\n", static_cast<long>(file.position));
    }
    positionStreamForWrite(file);
    const std::size_t items = length == 0 ? 0 : std::fwrite(data, length, 1, file.stream);
    file.position += length;
    file.streamOffset = (items == 1 && file.streamOffset >= 0) ? file.streamOffset + length : -1;
    file.unflushedWrites = true;
    return items == 1 || length == 0;
}

}  // namespace custommp4

extern "C" void custommp4_write_data(CustomMp4File* file, const void* data, uint32_t length) {
    if (file == nullptr) return;
    custommp4::writeData(*file, data, length);
}
