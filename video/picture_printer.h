// Printing the paused picture on one page of the printer the user confirms.
#pragma once

#include <QPrinterInfo>
#include <QString>

class QPrinter;

namespace halvera::playback {
class PlaybackContext;
}

namespace halvera::video {

// What printing asks of the user and of the system. The window gives the
// real dialogs and printer list; tests give their own.
class PrintDesk {
public:
    virtual ~PrintDesk() = default;
    // The default printer; a null printer when none is known.
    virtual QPrinterInfo defaultPrinter() = 0;
    // The print dialog over `printer`, which it may point at another
    // printer; true when the user pressed OK.
    virtual bool confirmPrint(QPrinter& printer) = 0;
    // A plain message box with an OK button, until the user closes it.
    virtual void showMessage(const QString& text) = 0;
};

enum class PrintOutcome {
    NotPaused,           // nothing to print: no run, or the run is not paused
    LoadFailed,          // the written picture could not be read back
    NoBitmapResources,   // no memory to paint the picture with
    PrinterUnavailable,  // a default printer is known but cannot be used
    Cancelled,           // the print dialog was cancelled
    NoPrinter,           // the document could not start
    Printed,
};

// Pauses playback when playing, writes the paused picture to a new private
// temporary bitmap file, reads it back and, once the user has confirmed the
// print dialog, prints it across 7/8 of the page width. The temporary file
// is deleted in every outcome; playback is resumed only when this call
// paused it.
PrintOutcome printCurrentPicture(playback::PlaybackContext& context, PrintDesk& desk);

}  // namespace halvera::video
