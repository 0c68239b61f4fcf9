// A copy of a recording with another creation time: every byte as it was
// but the header's creation and end times, the end time keeping its
// distance from the creation. Makes many recordings of a day or a month
// from one, without encoding each.
#pragma once

#include <cstdint>
#include <filesystem>

namespace halvera::recmaker {

// Throws std::runtime_error when `from` cannot be read, is no recording,
// or `to` cannot be written.
void copyWithCreationTime(const std::filesystem::path& from, const std::filesystem::path& to,
                          std::uint32_t creationTime);

}  // namespace halvera::recmaker
