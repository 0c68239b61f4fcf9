#include "ui/quit_signals.h"

#include <SDL2/SDL_hints.h>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace halvera::ui {
namespace {

constexpr std::array kQuitSignals{SIGINT, SIGTERM, SIGHUP};

// The pipe's two ends; written by the handler, read on the GUI thread.
int signalPipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};
struct sigaction previousActions[kQuitSignals.size()];

void onQuitSignal(int number) {
    const int savedErrno = errno;
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, number)) {
        // The first one is being handled and the user insists.
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    // SDL would otherwise catch SIGINT and SIGTERM when the audio starts and
    // post a quit event that nothing reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    firstSignal = 0;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { takeSignal(); });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        sigaction(kQuitSignals[i], nullptr, &previousActions[i]);
        // A signal ignored from the start stays ignored: `nohup` ignores
        // SIGHUP, and a shell without job control SIGINT for what it starts
        // in the background.
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        sigaction(kQuitSignals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    if (notifier_ == nullptr) return;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) sigaction(kQuitSignals[i], &previousActions[i], nullptr);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

int QuitSignals::exitStatus() const { return received_ != 0 ? 128 + received_ : 0; }

void QuitSignals::takeSignal() {
    unsigned char byte = 0;
    const bool first = received_ == 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (received_ == 0) received_ = byte;
    }
    if (first && received_ != 0 && quit_) quit_();
}

}  // namespace halvera::ui
