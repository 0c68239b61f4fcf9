// The messages of printing, shown exactly as written here.
#pragma once

#include <string_view>

namespace halvera::video {

inline constexpr std::string_view kBitmapResourceText =
    "Not enough resource for the bitmap. Either reduce the bitmap dimension or \n switch to lower screen setting "
    "(e.g. 256-color mode), and try again. ";
inline constexpr std::string_view kCannotFindPrinterText =
    "Can not find printer. Please check installed/default printers.";
inline constexpr std::string_view kUnableToFindPrinterText = "Printing error occured. Unable to find printer.";

}  // namespace halvera::video
