/*
 * Filters key events before the receiving widget sees them. The event filter narrows them down to
 * presses and releases meant for the window or its controls, and pretranslateKey then gives the
 * verdict. Drop becomes true, which stops Qt's delivery. The send callback is called from inside
 * the filter, before the key event is finished.
 */
#include "ui/key_pretranslator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

#include "ui/accelerator_table.h"
#include "ui/virtual_keys.h"

namespace halvera::ui {

KeyVerdict pretranslateKey(const QKeyEvent& event, const std::function<void(Command)>& send) {
    if (event.type() == QEvent::KeyRelease) return KeyVerdict::Drop;
    if (event.type() != QEvent::KeyPress) return KeyVerdict::PassOn;
    const std::optional<VirtualKey> key = virtualKeyOf(event);
    if (!key) return KeyVerdict::PassOn;
    if (isNavigationKey(*key)) return KeyVerdict::Drop;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    if (*key == vk::Return && !control) return KeyVerdict::Drop;
    const std::optional<Command> command = translateAccelerator(
        *key, control, modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::AltModifier));
    // Shift or Alt rules out a match, so a combination such as Shift+Esc is passed on.
    if (!command) return KeyVerdict::PassOn;
    send(*command);
    return KeyVerdict::Drop;
}

// The window is held by reference and must outlive this object.
KeyPretranslator::KeyPretranslator(QWidget& window, std::function<void(Command)> send)
    : window_(window), send_(std::move(send)) {
    qApp->installEventFilter(this);
}

KeyPretranslator::~KeyPretranslator() { qApp->removeEventFilter(this); }

bool KeyPretranslator::isForWindow(QObject* receiver) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    // Qt also delivers keys to its QWindow object, which is not a widget; skipping it keeps one
    // press from sending its command twice. The menu bar is tested here because it would pass the
    // ancestor test below.
    if (widget == nullptr || qobject_cast<QMenuBar*>(widget) != nullptr) return false;
    // isAncestorOf is false for the window itself and for children that are windows of their own,
    // such as dialogs.
    return widget == &window_ || window_.isAncestorOf(widget);
}

bool KeyPretranslator::eventFilter(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    if (!isForWindow(receiver)) return false;
    return pretranslateKey(*static_cast<QKeyEvent*>(event), send_) == KeyVerdict::Drop;
}

}  // namespace halvera::ui
