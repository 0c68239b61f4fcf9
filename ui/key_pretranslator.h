// The window's key pre-translation: every key event on its way to the
// window or one of its controls passes here first and is either dropped or
// passed on, in this order:
//   1. key releases: dropped (no release ever reaches a control, so Space
//      cannot press a focused button);
//   2. Page Up, Page Down, End, Home and the arrows: dropped;
//   3. Enter: dropped unless Ctrl is down;
//   4. an accelerator: its command is sent and the key dropped (so Esc
//      never reaches the window's own handling);
//   5. anything else goes on as usual.
// Keys of the menu bar's own keyboard mode and of other windows (menus,
// message boxes) are left alone.
#pragma once

#include <QObject>
#include <functional>

#include "ui/command_ids.h"

class QKeyEvent;
class QWidget;

namespace halvera::ui {

enum class KeyVerdict { Drop, PassOn };

// Steps 1 to 4 for one key event; `send` receives the accelerator's command.
KeyVerdict pretranslateKey(const QKeyEvent& event, const std::function<void(Command)>& send);

class KeyPretranslator : public QObject {
    Q_OBJECT

public:
    // Watches the key events of `window` and its controls, application-wide.
    KeyPretranslator(QWidget& window, std::function<void(Command)> send);
    ~KeyPretranslator() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool isForWindow(QObject* receiver) const;

    QWidget& window_;
    std::function<void(Command)> send_;
};

}  // namespace halvera::ui
