/*
 * Builds the About box from fixed rectangles, which toPixels converts, and runs it modally until
 * it is closed.
 */
#include "ui/about_box.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "ui/resource_images.h"
#include "ui/ui_texts.h"
#include "ui/window_template.h"

namespace halvera::ui {
namespace {

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr DialogRect kAboutClientUnits{0, 0, 235, 55};
constexpr DialogRect kIconUnits{11, 17, 21, 20};
constexpr DialogRect kVersionTextUnits{40, 10, 119, 8};
constexpr DialogRect kButtonUnits{178, 7, 50, 14};

}  // namespace

void showAboutBox(QWidget& owner) {
    QDialog box(&owner);
    box.setWindowTitle(toQString(kAboutCaption));
    box.setFixedSize(toPixels(kAboutClientUnits).size());
    // The box is the parent of the icon, the text and the button, so its destructor deletes them
    // when this function returns.
    auto* icon = new QLabel(&box);
    icon->setPixmap(applicationIcon().pixmap(32, 32));
    icon->setGeometry(toPixels(kIconUnits));
    auto* version = new QLabel(toQString(kAboutVersionText), &box);
    // The label gets two pixels more above and below, which leaves taller fonts some room without
    // moving the text's centre line.
    version->setGeometry(toPixels(kVersionTextUnits).adjusted(0, -2, 0, 2));
    auto* ok = new QPushButton(toQString(kAboutButtonText), &box);
    ok->setGeometry(toPixels(kButtonUnits));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    // Blocks in a nested event loop, so the box on the stack lives as long as it is shown.
    box.exec();
}

}  // namespace halvera::ui
