// One owner for an open recording: the reader is closed when its owner goes,
// at whichever exit that is.
#pragma once

#include <memory>
#include <string>

#include "container/custommp4.h"

namespace custommp4 {

struct FileCloser {
    void operator()(CustomMp4File* file) const { custommp4_close(file); }
};

using OwnedFile = std::unique_ptr<CustomMp4File, FileCloser>;

// The recording at `path` opened for reading; empty when it cannot be.
inline OwnedFile openForReading(const std::string& path) {
    return OwnedFile(custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0));
}

}  // namespace custommp4
