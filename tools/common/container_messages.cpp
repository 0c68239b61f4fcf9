#include "tools/common/container_messages.h"

#include <cstdio>
#include <mutex>

#include "container/custommp4.h"

namespace halvera::tools {
namespace {

// The collector of the calling thread, the innermost when they nest: a
// thread's lines go to its own collector, so that threads reading
// recordings side by side each keep their own.
thread_local ContainerMessages* tCollector = nullptr;

// The collectors alive in the process; while there is one, the library's
// lines come through ContainerMessages::take.
struct Collectors {
    std::mutex mutex;
    int alive = 0;
};

Collectors& collectors() {
    static Collectors all;
    return all;
}

}  // namespace

ContainerMessages::ContainerMessages() : outer_(tCollector) {
    tCollector = this;
    Collectors& all = collectors();
    const std::lock_guard<std::mutex> hold(all.mutex);
    if (all.alive++ == 0) custommp4_set_message_handler(&ContainerMessages::take, nullptr);
}

ContainerMessages::~ContainerMessages() { finish(); }

void ContainerMessages::take(void*, const char* line) {
    ContainerMessages* messages = tCollector;
    if (messages == nullptr) {
        // A thread that collects nothing: the line as the library prints it.
        std::fputs(line, stdout);
        std::fflush(stdout);
        return;
    }
    for (const char* c = line; *c != '\0'; ++c) {
        if (*c == '\n') {
            messages->lines_.push_back(std::move(messages->partial_));
            messages->partial_.clear();
        } else {
            messages->partial_.push_back(*c);
        }
    }
}

std::vector<std::string> ContainerMessages::finish() {
    if (!collecting_) return {};
    collecting_ = false;
    if (tCollector == this) tCollector = outer_;
    {
        Collectors& all = collectors();
        const std::lock_guard<std::mutex> hold(all.mutex);
        if (--all.alive == 0) custommp4_set_message_handler(nullptr, nullptr);
    }
    if (!partial_.empty()) lines_.push_back(std::move(partial_));
    return std::move(lines_);
}

}  // namespace halvera::tools
