/*
 * Carries a file from a locked temporary name to its final one. create() sweeps out stale
 * temporaries, makes and locks a new file and enters its name in a slot; commit() sets the
 * permissions and renames; the destructor removes what was not committed and gives back lock and
 * slot. The slots are static arrays because the signal handler reads them at any moment. A first
 * signal just sets a flag, so long work has to ask interruptRequested() itself.
 */
#include "tools/export/temporary_output.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvera::exporter {
namespace {

volatile std::sig_atomic_t interruptSignal = 0;
// The temporary files' names, for the signal handler: the output and the
// evidence files beside it.
constexpr int kPendingSlots = 8;
// The handler heeds a name only while its pendingSet is true. slotTaken marks ownership instead
// and stays true while commit() withdraws the name for a moment.
char pendingPaths[kPendingSlots][4096] = {};
std::atomic<bool> pendingSet[kPendingSlots] = {};
std::atomic<bool> slotTaken[kPendingSlots] = {};

// The second signal uses unlink and _exit, which a signal handler may call; no destructors run.
// The exit status is 128 plus the signal, so 130 for SIGINT (2).
extern "C" void onInterrupt(int signal) {
    if (interruptSignal != 0) {
        for (int slot = 0; slot < kPendingSlots; ++slot)
            if (pendingSet[slot].load()) unlink(pendingPaths[slot]);
        _exit(128 + signal);
    }
    interruptSignal = signal;
}

// A slot for a temporary file's name; -1 when all are taken.
int takeSlot() {
    for (int slot = 0; slot < kPendingSlots; ++slot) {
        // A failed exchange writes true into this variable, so it has to start as false for each
        // slot.
        bool expected = false;
        if (slotTaken[slot].compare_exchange_strong(expected, true)) return slot;
    }
    return -1;
}

void setPendingPath(int slot, const std::string& path) {
    if (slot < 0) return;
    // The flag goes down before the bytes change and up after them, so the handler never unlinks a
    // half-written name. A path of 4096 bytes or more does not fit with its terminator and stays
    // unregistered.
    pendingSet[slot].store(false);
    if (path.size() < sizeof pendingPaths[slot]) {
        std::memcpy(pendingPaths[slot], path.c_str(), path.size() + 1);
        pendingSet[slot].store(true);
    }
}

void clearPendingPath(int slot) {
    if (slot >= 0) pendingSet[slot].store(false);
}

std::string errorText(int error) { return std::strerror(error); }

// What the temporary name adds to the output's name: "." before it and
// ".XXXXXX.part" after it.
constexpr std::size_t kTemporaryNameExtra = 13;

std::string temporaryStem(const std::filesystem::path& folder, const std::filesystem::path& output) {
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    std::string name = output.filename().string();
    // With a limit of 255, 242 bytes of the name are kept: 1 + 242 + 12 = 255.
    const std::size_t room = static_cast<std::size_t>(limit) > kTemporaryNameExtra
                                 ? static_cast<std::size_t>(limit) - kTemporaryNameExtra
                                 : 1;
    if (name.size() > room) name.resize(room);
    return "." + name + ".";
}

// Removes temporary files of earlier exports to the same output that were
// ended without cleaning up (SIGKILL, a crash, a power cut): those whose
// lock nobody holds any more. A running export holds the lock on its own.
void removeStaleTemporaries(const std::filesystem::path& folder, const std::string& stem) {
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
        const std::string name = entry.path().filename().string();
        // The stem already holds two of the 13 extra characters, its dots, so 11 remain: six
        // random ones and ".part".
        if (name.size() != stem.size() + kTemporaryNameExtra - 2 || name.compare(0, stem.size(), stem) != 0 ||
            !name.ends_with(".part"))
            continue;
        if (!entry.is_regular_file(failure)) continue;
        const int descriptor = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) continue;
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) unlink(entry.path().c_str());
        close(descriptor);
    }
}

}  // namespace

std::unique_ptr<TemporaryOutput> TemporaryOutput::create(const std::filesystem::path& output, std::string& error) {
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    const std::string stem = temporaryStem(folder, output);
    removeStaleTemporaries(folder, stem);
    std::string pattern = (folder / (stem + "XXXXXX.part")).string();
    const int descriptor = mkostemps(pattern.data(), 5, O_CLOEXEC);
    if (descriptor < 0) {
        error = "cannot write in the folder " + folder.string() + ": " + errorText(errno);
        return nullptr;
    }
    flock(descriptor, LOCK_EX | LOCK_NB);  // held until the file is named or removed
    const int slot = takeSlot();
    setPendingPath(slot, pattern);
    return std::unique_ptr<TemporaryOutput>(new TemporaryOutput(output, pattern, descriptor, slot));
}

TemporaryOutput::~TemporaryOutput() {
    if (!committed_) {
        clearPendingPath(slot_);
        unlink(path_.c_str());
    }
    if (lock_ >= 0) close(lock_);
    if (slot_ >= 0) slotTaken[slot_].store(false);
}

bool TemporaryOutput::commit(bool replace, std::string& error) {
    // The mask can be read only by setting it, so it is put back at once. mkostemps made the file
    // 0600; a mask of 022 gives 0644 here.
    const mode_t mask = umask(0);
    umask(mask);
    if (chmod(path_.c_str(), 0666 & ~mask) != 0) {
        error = "cannot set the permissions of " + path_ + ": " + errorText(errno);
        return false;
    }
    clearPendingPath(slot_);
    int result = 0;
    if (replace) {
        result = rename(path_.c_str(), output_.c_str());
    } else {
        // Never replaces a file that appeared during the export.
        result = renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, output_.c_str(), RENAME_NOREPLACE);
        // The kernel or the file system may not know RENAME_NOREPLACE. link also fails with EEXIST
        // when the output exists, so nothing is overwritten this way either.
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            result = link(path_.c_str(), output_.c_str());
            if (result == 0) unlink(path_.c_str());
        }
    }
    if (result != 0) {
        error = errno == EEXIST ? output_.string() + " appeared during the export and is kept"
                                : "cannot name the output " + output_.string() + ": " + errorText(errno);
        // The temporary file still exists, so the handler must be able to find it again; with
        // committed_ still false, the destructor removes it.
        setPendingPath(slot_, path_);
        return false;
    }
    committed_ = true;
    return true;
}

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int interruptRequested() { return interruptSignal; }

void clearInterruptRequest() { interruptSignal = 0; }

}  // namespace halvera::exporter
