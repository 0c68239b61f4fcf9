/*
 * Joins the text the container library hands to its message handler into lines, from construction
 * until finish or the destructor.
 */
#include "tools/common/container_messages.h"

#include "container/custommp4.h"

namespace halvera::tools {

ContainerMessages::ContainerMessages() { custommp4_set_message_handler(&ContainerMessages::take, this); }

ContainerMessages::~ContainerMessages() { finish(); }

void ContainerMessages::take(void* context, const char* line) {
    auto& messages = *static_cast<ContainerMessages*>(context);
    for (const char* c = line; *c != '\0'; ++c) {
        if (*c == '\n') {
            messages.lines_.push_back(std::move(messages.partial_));
            messages.partial_.clear();
        } else {
            messages.partial_.push_back(*c);
        }
    }
}

std::vector<std::string> ContainerMessages::finish() {
    if (!collecting_) return {};
    // Makes a later call, such as the destructor's, return at once and leave alone a handler that
    // was set in the meantime.
    collecting_ = false;
    custommp4_set_message_handler(nullptr, nullptr);
    if (!partial_.empty()) lines_.push_back(std::move(partial_));
    return std::move(lines_);
}

}  // namespace halvera::tools
