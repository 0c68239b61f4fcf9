// Printing through a real CUPS scheduler to its PDF printer: the window's
// own Print command, the real print dialog, one page with the picture
// where the placement puts it, and no print file left behind.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>

#include "tests/ui/print_test_support.h"
#include "tests/ui/private_cups.h"
#include "tests/ui/shown_dialogs.h"
#include "tests/ui/window_fixture.h"
#include "video/print_placement.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

// A grey picture read from a binary PGM file.
struct GreyPage {
    // The size must agree with `pixels`, one byte for each pixel; at() itself checks no range.
    int width = 0;
    int height = 0;
    QByteArray pixels;
    // Rows follow each other without padding, so on a page 10 wide the pixel (3, 2) is byte 23.
    // The cast keeps greys above 127 from turning negative where char is signed.
    int at(int x, int y) const { return static_cast<unsigned char>(pixels[y * width + x]); }
};

std::optional<GreyPage> renderFirstPage(const QString& pdf, int dotsPerInch, const QString& folder) {
    const QString prefix = folder + QStringLiteral("/page");
    QProcess render;
    // With -singlefile, pdftoppm writes just the first page and adds no page number, so the result
    // is exactly `prefix` plus ".pgm".
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-gray"),
                                              QStringLiteral("-singlefile"), pdf, prefix});
    if (!render.waitForFinished(120'000) || render.exitCode() != 0) return std::nullopt;
    QFile file(prefix + QStringLiteral(".pgm"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The header is taken as three lines: the format, "width height" and the largest grey. A
    // largest grey of 255 means one byte per pixel, which at() relies on.
    const QByteArray magic = file.readLine().trimmed();
    const QList<QByteArray> size = file.readLine().trimmed().split(' ');
    const QByteArray depth = file.readLine().trimmed();
    if (magic != "P5" || size.size() != 2 || depth != "255") return std::nullopt;
    GreyPage page{size[0].toInt(), size[1].toInt(), file.readAll()};
    // A cut-off file is refused here, so at() can reach every pixel within width and height. The
    // product is computed as qsizetype, not int.
    if (page.pixels.size() != qsizetype{page.width} * page.height) return std::nullopt;
    return page;
}

// Gives -1 when pdfinfo does not finish or prints no page line, which can never equal the one page
// a test expects.
int pageCount(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(60'000)) return -1;
    for (const QByteArray& line : info.readAll().split('\n')) {
        // "Pages:" is six characters long; what follows is padded with spaces, so "Pages:   1"
        // becomes 1 after trimming.
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// The smallest rectangle holding every pixel darker than near-white.
QRect inkBounds(const GreyPage& page) {
    // The bounds start inside out, so the first dark pixel sets all four. If `right` is still -1
    // at the end, the page was blank.
    int left = page.width, top = page.height, right = -1, bottom = -1;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (page.at(x, y) >= 235) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A QRect made from two points includes both, so right() and bottom() give back the last dark
    // column and row.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class CupsPrinting : public WindowTest {
protected:
    // One scheduler for all tests of the process: the CUPS client library
    // keeps the first scheduler address it was given.
    static void SetUpTestSuite() {
        cups = new PrivateCups;
        // A scheduler that cannot start is no failure: the reason is kept, and SetUp() skips each
        // test with it.
        if (!cups->start()) skipWhy = new std::string(cups->why().toStdString());
    }
    static void TearDownTestSuite() {
        delete cups;
        cups = nullptr;
        // `skipWhy` is set only on failure, so it must go back to null or a later start in the
        // same process would find a dangling pointer.
        delete skipWhy;
        skipWhy = nullptr;
    }

    void SetUp() override {
        if (skipWhy != nullptr) GTEST_SKIP() << "no private CUPS scheduler here: " << *skipWhy;
        ASSERT_TRUE(temporary.isValid());
        // Stops the test before anything is printed if Qt's default is not the private printer;
        // otherwise the page could go to a real one.
        ASSERT_EQ(QPrinterInfo::defaultPrinter().printerName(), cups->printerName());
        openWindow(fixtureRecording());
        ASSERT_TRUE(waitForState(PlayState::Playing));
        // The Playing state alone does not show that a picture has arrived, so the frame image
        // must hold bytes too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->context().frameImage().frameImageBytes() != 0; }, 10'000));
    }

    // Runs the window's Print command, answering the print dialog with
    // `accept` and noting every message box.
    void printAnswering(bool accept) {
        // The timer has to run before the command is dispatched: its ticks come from the event
        // loop that a modal dialog runs while dispatchCommand() has not yet returned.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = shownModalWidget();
            if (modal == nullptr) return;
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                ++dialogs;
                dialogPrinter = dialog->printer()->printerName();
                if (accept) {
                    dialog->accept();
                } else {
                    dialog->reject();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The text is noted and the box dismissed, so an unexpected message fails the
                // test's check on `messages` instead of blocking the run.
                messages << box->text();
                box->button(QMessageBox::Ok)->click();
            } else {
                modal->close();
            }
        });
        answer.start();
        window->dispatchCommand(Command::Print);
        answer.stop();
    }

    static inline PrivateCups* cups = nullptr;
    static inline std::string* skipWhy = nullptr;
    // Made with the fixture object, before SetUp() opens the window, so TMPDIR already points here
    // when the print file is created.
    PrivateTemporaryFolder temporary;
    int dialogs = 0;
    QString dialogPrinter;
    QStringList messages;
};

TEST_F(CupsPrinting, PrintsOnePageWithThePictureWhereThePlacementPutsIt) {
    printAnswering(true);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialogPrinter, cups->printerName());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Checked as soon as the command returns, before the PDF is awaited: by then the print file
    // must be both gone and closed.
    EXPECT_TRUE(temporary.isEmpty());
    EXPECT_EQ(window->context().state(), PlayState::Playing);

    const QString pdf = cups->waitForPdf();
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF came out of the printer";
    // The scheduler is shared by the suite, so this count holds only while no other test here
    // prints. The cancelling test does not.
    ASSERT_EQ(cups->pdfFiles().size(), 1);
    EXPECT_EQ(pageCount(pdf), 1);

    // Where the picture must be, in printer pixels from the paper's corner.
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    const int dotsPerInch = printer.logicalDpiX();
    const video::PrintPlacement place = video::placePrintedPicture(
        video::printPageWidth(printer.widthMM(), dotsPerInch), printer.height(), 352, 288);
    // Placement counts from the printable area's corner, but the rendered page starts at the
    // paper's corner, so the margins are added.
    const QPoint printable = printer.pageLayout().paintRectPixels(dotsPerInch).topLeft();
    const QRect expected = QRect(place.left, place.top, place.width, place.height).translated(printable);
    // The PDF printer's A4 page has 203 mm of printable width, and Qt
    // prints at 1200 dpi: P = 9590.
    EXPECT_EQ(printer.widthMM(), 203);
    EXPECT_EQ(dotsPerInch, 1200);
    // `expected` comes from the placement function itself, so fixed numbers are needed to check
    // that function. The height keeps the picture's shape: 8391 * 288 / 352 is 6865.4, cut to
    // 6865.
    EXPECT_EQ(place, (video::PrintPlacement{599, 599, 8391, 6865}));

    // Rendered at a quarter of the printer's resolution.
    constexpr int kRenderedPerPrinted = 4;
    QTemporaryDir pages;
    const std::optional<GreyPage> page = renderFirstPage(pdf, dotsPerInch / kRenderedPerPrinted, pages.path());
    ASSERT_TRUE(page.has_value());
    const QRect ink = inkBounds(*page);
    // Corners are scaled, not sizes, to match inkBounds(). Before the margins are added, left 599
    // and width 8391 end at pixel 8989, not 8990.
    const QRect expectedInk(QPoint(expected.left() / kRenderedPerPrinted, expected.top() / kRenderedPerPrinted),
                            QPoint(expected.right() / kRenderedPerPrinted, expected.bottom() / kRenderedPerPrinted));
    constexpr int kSlack = 2;  // rounding through PostScript and rendering
    EXPECT_LE(std::abs(ink.left() - expectedInk.left()), kSlack) << ink.left() << " vs " << expectedInk.left();
    EXPECT_LE(std::abs(ink.top() - expectedInk.top()), kSlack) << ink.top() << " vs " << expectedInk.top();
    EXPECT_LE(std::abs(ink.right() - expectedInk.right()), kSlack) << ink.right() << " vs " << expectedInk.right();
    EXPECT_LE(std::abs(ink.bottom() - expectedInk.bottom()), kSlack) << ink.bottom() << " vs " << expectedInk.bottom();
}

TEST_F(CupsPrinting, CancellingTheDialogPrintsNothingAndLeavesNoFile) {
    // Compared with the counts from before, not with zero, because the printing test may already
    // have used the same scheduler.
    const int jobsBefore = cups->jobCount();
    const auto filesBefore = cups->pdfFiles().size();
    printAnswering(false);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(temporary.isEmpty());
    EXPECT_EQ(cups->jobCount(), jobsBefore);
    EXPECT_EQ(cups->pdfFiles().size(), filesBefore);
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

}  // namespace
}  // namespace halvera::ui::test
