/*
 * Keeps the button table in dialog units and converts units to pixels in whole-number arithmetic.
 * Sizes and rectangles all go through the two axis functions, so a change of base unit reaches
 * every converted place.
 */
#include "ui/window_template.h"

#include <array>

namespace halvera::ui {
namespace {

// Base units of the 9-point font, in pixels.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 12;

// a * b / c rounded half away from zero, for positive values.
constexpr int scaleRounded(int a, int b, int c) { return (2 * a * b + c) / (2 * c); }

constexpr std::array<ButtonTemplate, 8> kButtons{{
    {Command::PlayButton, "Play", {5, 245, 20, 14}},
    {Command::StopButton, "Stop", {30, 245, 20, 14}},
    {Command::SlowButton, "Slow", {55, 245, 20, 14}},
    {Command::FastButton, "Fast", {80, 245, 20, 14}},
    {Command::PrevButton, "Prev", {105, 245, 20, 14}},
    {Command::NextButton, "Next", {130, 245, 20, 14}},
    {Command::StepButton, "Step", {155, 245, 20, 14}},
    {Command::MapButton, "Map", {177, 245, 20, 14}},
}};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const ButtonTemplate> buttonTemplates() { return kButtons; }

// A horizontal unit is a quarter of the base unit: 5 units are 7.5 pixels, rounded to 8.
int horizontalPixels(int dialogUnits) { return scaleRounded(dialogUnits, kBaseUnitX, 4); }

int verticalPixels(int dialogUnits) { return scaleRounded(dialogUnits, kBaseUnitY, 8); }

QRect toPixels(const DialogRect& place) {
    const int left = horizontalPixels(place.x);
    const int top = verticalPixels(place.y);
    // The far edge is converted, not the width, so neighbours sharing an edge in units share it in
    // pixels. With x 5 and width 15 the edges are 8 and 30, giving 22 pixels, where 15 units alone
    // would give 23.
    const int right = horizontalPixels(place.x + place.width);
    const int bottom = verticalPixels(place.y + place.height);
    return {left, top, right - left, bottom - top};
}

QSize clientSizePixels() {
    return {horizontalPixels(kClientSizeUnits.width()), verticalPixels(kClientSizeUnits.height())};
}

}  // namespace halvera::ui
