// The main window as its template lays it out, in dialog units: the client
// area, the picture area, the position slider and the eight buttons with
// their captions. Dialog units become pixels with the base units of the
// window's 9-point font (6 by 12 pixels: one unit is 1.5 pixels each way),
// each edge rounded on its own.
#pragma once

#include <QRect>
#include <QSize>
#include <span>
#include <string_view>

#include "ui/command_ids.h"

namespace halvera::ui {

struct DialogRect {
    int x;
    int y;
    int width;
    int height;
};

struct ButtonTemplate {
    Command id;  // the command the button sends: its control number
    std::string_view caption;
    DialogRect place;
};

inline constexpr std::string_view kWindowCaption = "Halvera";
inline constexpr std::string_view kWindowFontFamily = "宋体";
inline constexpr int kWindowFontPoints = 9;

inline constexpr int kPictureAreaId = 132;
inline constexpr int kPositionSliderId = 1003;

inline constexpr QSize kClientSizeUnits{268, 263};
inline constexpr DialogRect kPictureAreaUnits{0, 0, 267, 223};
inline constexpr DialogRect kPositionSliderUnits{0, 226, 267, 15};

// The buttons in their order from left to right.
std::span<const ButtonTemplate> buttonTemplates();

int horizontalPixels(int dialogUnits);
int verticalPixels(int dialogUnits);
QRect toPixels(const DialogRect& place);
QSize clientSizePixels();

}  // namespace halvera::ui
