// Renders the application icon, as the player draws it, into PNG files for
// the icon theme: OUT_DIR/NxN/apps/halvera.png for each size N given.
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

#include "ui/resource_images.h"

int main(int argc, char** argv) {
    // At least one size must follow the folder. The exit code is 2 for bad arguments and 1 when an
    // icon cannot be written.
    if (argc < 3) {
        std::fprintf(stderr, "usage: halvera-render-icon OUT_DIR SIZE...\n");
        return 2;
    }
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QIcon icon = halvera::ui::applicationIcon();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // atoi gives 0 for text without a leading number, so such text is refused along with 0 and
        // negative sizes. Icons already written for earlier sizes remain.
        if (size <= 0) {
            std::fprintf(stderr, "halvera-render-icon: bad size %s\n", argv[i]);
            return 2;
        }
        // Both %1 marks take the size, so 48 gives 48x48/apps.
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        // QIcon may return a pixmap smaller than the one asked for, which is then scaled towards
        // the size its folder names.
        if (image.size() != QSize(size, size))
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!out.mkpath(folder) ||
            !image.convertToFormat(QImage::Format_ARGB32).save(out.filePath(folder + "/halvera.png"), "PNG")) {
            std::fprintf(stderr, "halvera-render-icon: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
