// The player's two images, drawn at run time: bitmap 130, shown by the
// picture area while no recording is presented (400 x 334, 24 bits per
// pixel), and icon 128, the application icon in the sizes 128, 64, 48, 32
// and 16 pixels.
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <array>

namespace halvera::ui {

inline constexpr QSize kIdleBitmapSize{400, 334};
inline constexpr std::array<int, 5> kIconSizes{128, 64, 48, 32, 16};

QImage idleBitmap();
QIcon applicationIcon();

}  // namespace halvera::ui
