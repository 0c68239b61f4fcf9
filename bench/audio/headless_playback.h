// A window and a presenter that show nothing, for the audio benchmarks that
// run the real playback engine without a screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "playback/playback_context.h"

namespace halvera::bench {

class NullWindow final : public playback::PlaybackWindow {
public:
    void showMessage(std::string text, std::string caption, playback::MessageIcon) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    void fitToPicture(std::int32_t, std::int32_t) override {}
    void repaint() override {}
    playback::PictureHandle pictureArea() override { return this; }
    void setPlayButtonText(std::string_view) override {}
    void setSliderPosition(int) override {}
    void leaveFullScreen() override {}
};

class NullPresenter final : public playback::FramePresenter {
public:
    bool create(playback::SurfaceFormat, playback::PictureHandle, std::uint32_t, std::uint32_t) override { return true; }
    int present(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*) override { return 1; }
    void release() override {}
};

}  // namespace halvera::bench
