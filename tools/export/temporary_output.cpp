#include "temporary_output.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvera::exporter {
namespace {

volatile std::sig_atomic_t interruptSignal = 0;
// The temporary file's name, for the signal handler; empty when there is none.
char pendingPath[4096] = {};
std::atomic<bool> pendingPathSet{false};

extern "C" void onInterrupt(int signal) {
    if (interruptSignal != 0) {
        if (pendingPathSet.load()) unlink(pendingPath);
        _exit(128 + signal);
    }
    interruptSignal = signal;
}

void setPendingPath(const std::string& path) {
    pendingPathSet.store(false);
    if (path.size() < sizeof pendingPath) {
        std::memcpy(pendingPath, path.c_str(), path.size() + 1);
        pendingPathSet.store(true);
    }
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace

std::unique_ptr<TemporaryOutput> TemporaryOutput::create(const std::filesystem::path& output, std::string& error) {
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + output.filename().string() + ".XXXXXX.part")).string();
    const int descriptor = mkstemps(pattern.data(), 5);
    if (descriptor < 0) {
        error = "cannot write in the folder " + folder.string() + ": " + errorText(errno);
        return nullptr;
    }
    close(descriptor);
    setPendingPath(pattern);
    return std::unique_ptr<TemporaryOutput>(new TemporaryOutput(output, pattern));
}

TemporaryOutput::~TemporaryOutput() {
    if (committed_) return;
    pendingPathSet.store(false);
    unlink(path_.c_str());
}

bool TemporaryOutput::commit(bool replace, std::string& error) {
    const mode_t mask = umask(0);
    umask(mask);
    if (chmod(path_.c_str(), 0666 & ~mask) != 0) {
        error = "cannot set the permissions of " + path_ + ": " + errorText(errno);
        return false;
    }
    pendingPathSet.store(false);
    int result = 0;
    if (replace) {
        result = rename(path_.c_str(), output_.c_str());
    } else {
        // Never replaces a file that appeared during the export.
        result = renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, output_.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            result = link(path_.c_str(), output_.c_str());
            if (result == 0) unlink(path_.c_str());
        }
    }
    if (result != 0) {
        error = errno == EEXIST ? output_.string() + " appeared during the export and is kept"
                                : "cannot name the output " + output_.string() + ": " + errorText(errno);
        setPendingPath(path_);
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
