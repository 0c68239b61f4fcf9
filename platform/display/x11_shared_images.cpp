#include "platform/display/x11_shared_images.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace halvera::display {
namespace {

constexpr qsizetype kRowAlignment = 64;  // as StretchConverter::makeTarget
constexpr int kPixelDepth = 24;
constexpr int kPixelBits = 32;

struct Segment {
    std::uint32_t name = 0;  // the server's
    int id = -1;             // the system's
};

// Live segments by the address of their memory. A segment missing here is
// one the server has let go of: its image is ordinary memory from then on.
std::mutex segmentsMutex;
std::map<const void*, Segment> segments;

xcb_connection_t* applicationConnection() {
    auto* application = qGuiApp;
    if (application == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// 32-bit pixels 0x00RRGGBB in memory order B, G, R, X: what QImage's
// RGB32 holds on this machine.
bool serverTakesRgb32(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool formatFound = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == kPixelDepth) formatFound = f.data->bits_per_pixel == kPixelBits;
    if (!formatFound) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen == nullptr || screen->root_depth != kPixelDepth) return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                       v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    return false;
}

// Attaches `bytes` of new shared memory to the server; none when the
// system refuses, or, when `checked`, the server (a remote one). Unchecked,
// the attachment costs no wait for the server, which may be busy with the
// window's first showing; the trial segment has told that it takes them.
std::optional<std::pair<Segment, void*>> attachedSegment(xcb_connection_t* connection, std::size_t bytes,
                                                         bool checked) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return std::nullopt;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return std::nullopt;
    }
    const Segment segment{xcb_generate_id(connection), id};
    xcb_generic_error_t* error = nullptr;
    if (checked) {
        error = xcb_request_check(connection,
                                  xcb_shm_attach_checked(connection, segment.name, static_cast<std::uint32_t>(id), 0));
    } else {
        xcb_shm_attach(connection, segment.name, static_cast<std::uint32_t>(id), 0);
        xcb_flush(connection);
    }
    // Gone with the last of the two attachments, ours and the server's,
    // even when the player ends without letting go (Linux lets the server
    // attach a segment marked so).
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error);
        shmdt(memory);
        return std::nullopt;
    }
    return std::pair{segment, memory};
}

void releaseSegment(void* memory) {
    {
        std::lock_guard lock(segmentsMutex);
        const auto found = segments.find(memory);
        if (found != segments.end()) {
            if (xcb_connection_t* connection = sharedImageConnection()) {
                xcb_shm_detach(connection, found->second.name);
                xcb_flush(connection);
            }
            segments.erase(found);
        }
    }
    shmdt(memory);
}

bool checkAvailable() {
    const char* output = std::getenv("HALVERA_PICTURE_OUTPUT");
    if (output != nullptr && std::strcmp(output, "qt") == 0) return false;
    xcb_connection_t* connection = applicationConnection();
    if (connection == nullptr || xcb_get_extension_data(connection, &xcb_shm_id) == nullptr ||
        !xcb_get_extension_data(connection, &xcb_shm_id)->present || !serverTakesRgb32(connection))
        return false;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    if (version == nullptr) return false;
    std::free(version);
    // A trial segment: the server may be on another machine.
    const auto trial = attachedSegment(connection, 4096, true);
    if (!trial) return false;
    xcb_shm_detach(connection, trial->first.name);
    xcb_flush(connection);
    shmdt(trial->second);
    return true;
}

}  // namespace

bool sharedImagesAvailable() {
    static const bool available = checkAvailable();
    return available;
}

xcb_connection_t* sharedImageConnection() { return sharedImagesAvailable() ? applicationConnection() : nullptr; }

QImage makeSharedImage(int width, int height) {
    xcb_connection_t* connection = sharedImageConnection();
    if (connection == nullptr || width <= 0 || height <= 0) return {};
    const qsizetype pitch = (qsizetype{width} * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const auto attached = attachedSegment(connection, static_cast<std::size_t>(pitch * (height + 1)), false);
    if (!attached) return {};
    const auto [segment, memory] = *attached;
    {
        std::lock_guard lock(segmentsMutex);
        segments[memory] = segment;
    }
    return QImage(static_cast<uchar*>(memory), width, height, pitch, QImage::Format_RGB32, releaseSegment, memory);
}

std::optional<std::uint32_t> sharedSegmentOf(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    std::lock_guard lock(segmentsMutex);
    const auto found = segments.find(image.constBits());
    if (found == segments.end()) return std::nullopt;
    return found->second.name;
}

void forgetServerSegments() {
    std::lock_guard lock(segmentsMutex);
    if (xcb_connection_t* connection = sharedImageConnection()) {
        for (const auto& [memory, segment] : segments) xcb_shm_detach(connection, segment.name);
        xcb_flush(connection);
    }
    segments.clear();
}

}  // namespace halvera::display
