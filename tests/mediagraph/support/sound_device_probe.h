// Helpers for tests of sound devices that misbehave: a FIFO that stands in
// for a device (SDL's disk driver opens it and blocks until someone reads),
// the number of threads of this process, and a guard against calls that hang.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace halvera::testing {

// Threads of this process now.
inline std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Runs `operation` on a thread of its own and waits at most `limit` for it.
// A call that hangs shows as false instead of a test that never ends; its
// thread is left behind.
inline bool returnsWithin(std::chrono::milliseconds limit, std::function<void()> operation) {
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread([finished, operation = std::move(operation)] {
        operation();
        finished->set_value();
    }).detach();
    return done.wait_for(limit) == std::future_status::ready;
}

// A FIFO on which nobody reads until start: a writer's open blocks there.
// Once started, it takes whatever each writer puts in, writer after writer.
class FifoReader {
public:
    explicit FifoReader(std::string path) : path_(std::move(path)) {
        ::unlink(path_.c_str());
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + path_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    ~FifoReader() {
        stop();
        ::unlink(path_.c_str());
    }

    const std::string& path() const { return path_; }

    void start() {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ < 0) throw std::runtime_error("cannot read the FIFO " + path_);
        reader_ = std::thread([this] { read(); });
    }

    void stop() {
        if (!reader_.joinable()) return;
        stopping_ = true;
        reader_.join();
        ::close(fd_);
        fd_ = -1;
    }

    std::size_t bytes() const {
        std::lock_guard lock(mutex_);
        return received_.size();
    }

    // 16-bit samples read so far whose level is above a tenth of full scale.
    std::size_t loudSamples() const {
        std::lock_guard lock(mutex_);
        std::size_t loud = 0;
        for (std::size_t at = 0; at + 1 < received_.size(); at += 2) {
            const auto sample = static_cast<int16_t>(received_[at] | (received_[at + 1] << 8));
            if (std::abs(sample) > 3276) ++loud;
        }
        return loud;
    }

private:
    void read() {
        uint8_t buffer[4096];
        while (!stopping_) {
            pollfd wanted{fd_, POLLIN, 0};
            if (::poll(&wanted, 1, 20) <= 0) continue;
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got > 0) {
                std::lock_guard lock(mutex_);
                received_.insert(received_.end(), buffer, buffer + got);
            } else {
                // No writer at the moment: the FIFO reports its end until the next one opens.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    std::string path_;
    int fd_ = -1;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<uint8_t> received_;
};

}  // namespace halvera::testing
