// Which camera a recording belongs to, told by its file name alone (the
// header names no camera): the name without its last run of six or more
// digits and what follows, "ch01_20261216140000.ifv" being camera "ch01_".
// A name with no such run is a camera of its own, named by the whole name.
#pragma once

#include <string>
#include <string_view>

namespace halvera::recording_set {

inline constexpr std::size_t kDateDigitsAtLeast = 6;

std::string cameraOf(std::string_view fileName);

}  // namespace halvera::recording_set
