// The main window: start-up, controls, copy, pop-up menu, double click,
// resize and close.
#include "options_dialog.h"
#include "plot_view.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace tessel {
namespace {

using test::PressureAndTemperature;

// Adds nothing to test::WindowTest; it exists so the window tests below run under TEST_F with the
// name MainWindow.
class MainWindow : public test::WindowTest {};

TEST_F(MainWindow, EmptyCommandLineShowsTheUsageAndEnds) {
    // Both an empty argument list and a list holding only blanks count as no file name. Each case
    // builds its own recorder and window, so one case's messages never reach the next.
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("  ")}}) {
        test::MessageRecorder recorder;
        frmMain w;
        EXPECT_FALSE(w.Start(arguments));
        // Exactly one message is shown: the usage text, with no second message about a missing
        // file.
        ASSERT_EQ(recorder.messages().size(), 1u);
        EXPECT_EQ(
            recorder.messages()[0].text,
            QStringLiteral("Filename not specified!\r\nTessel <filename>  [/unit = [1] or 2] \r\n"
                           "/unit=1 for SI and /unit=2 for english units!"));
        EXPECT_EQ(recorder.messages()[0].title, QStringLiteral("TORVAL - Plot"));
        // The usage box carries plain MB_OK, unlike the refusals below, which use
        // MB_ICONEXCLAMATION.
        EXPECT_EQ(recorder.messages()[0].flags, MB_OK);
    }
}

// A name that is missing, a folder or a named pipe (which no one writes: it
// is refused without waiting) ends the viewer with one message.
TEST_F(MainWindow, MissingFileOrFolderEnds) {
    const QString pipe = Path("pipe.plt");
    // A reader that opened this FIFO would block with no writer on the other end, so the test
    // hangs instead of failing if Start opens the pipe before refusing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {Path("gone.plt"), " does not exist or has been moved!"},
        {dir_.path(), " is a folder, not a file; it was not read!"},
        {pipe, " is a named pipe, not a file; it was not read!"},
    };
    for (const auto& c : cases) {
        test::MessageRecorder recorder;
        frmMain w;
        EXPECT_FALSE(w.Start({c.path, QStringLiteral("/unit=2")}));
        ASSERT_EQ(recorder.messages().size(), 1u);
        // The text is the path exactly as it was passed, followed by the fixed ending, with no
        // line number.
        EXPECT_EQ(recorder.messages()[0].text, c.path + c.says);
        EXPECT_EQ(recorder.messages()[0].flags, MB_ICONEXCLAMATION);
    }
}

// The switch as the usage text spells it, with blanks, selects English units.
TEST_F(MainWindow, SpacedUnitSwitchSelectsEnglishUnits) {
    // The three spellings differ only in where the blank stands around '='. Open's third argument
    // is passed to the window as the unit switch.
    for (const char* unitSwitch : {"/unit = 2", "/unit =2", "/unit= 2"}) {
        frmMain& w = Open("net.plt", PressureAndTemperature(60), QString::fromLatin1(unitSwitch));
        EXPECT_EQ(w.windowTitle(), "Orvane - Trendplot [" + Path("net.plt") + "]") << unitSwitch;
        // With English units the title of axis 1 reads psi. The start-up test below, which passes
        // no switch, shows bar.
        EXPECT_EQ(w.QtAxis(1)->titleText(), QStringLiteral("Pressure [psi]")) << unitSwitch;
    }
}

// A damaged file is refused with its line, and the viewer ends: no empty
// chart with a made-up title and axis is left to look like a result.
TEST_F(MainWindow, DamagedFileIsRefusedWithItsLineAndEnds) {
    const struct {
        const char* content;
        const char* message;
    } cases[] = {
        {"Time PT\nH N/M2\n- 1S/BR1\n0 1e6\n1 2e6\n6e304 3e6\n",
         ": line 6: the time 6e304 H is too large to be held in seconds!"},
        {"Time PT\nS N/M2\n- 1S/BR1\n0 1\n60\n",
         ": line 5: the last row ends after 1 of 2 numbers!"},
        {"Time PT\nS N/M2\n- 1S/BR1\n", ": the file holds its header but no rows of results!"},
    };
    // Each expected text is only the part after the path. All three cases are refused at Start, so
    // no window is left showing a chart.
    for (const auto& c : cases) {
        test::MessageRecorder recorder;
        // Every case writes to the same name, so each case replaces the previous case's content.
        const QString path = Write("damaged.plt", c.content);
        // A branch-name file stands beside every case, so the cases differ only in the .plt
        // content.
        Write("damaged.brn", test::BranchNames({"Outlet", "Riser"}));
        frmMain w;
        w.SetProgramDir(test::ProgramDir());
        EXPECT_FALSE(w.Start({path, QStringLiteral("/unit=1")})) << c.message;
        // On failure the recorded texts are printed, so an unexpected second message can be seen.
        ASSERT_EQ(recorder.messages().size(), 1u) << recorder.texts().toStdString();
        EXPECT_EQ(recorder.messages()[0].text, path + QString::fromLatin1(c.message));
        EXPECT_EQ(recorder.messages()[0].flags, MB_ICONEXCLAMATION);
    }
}

TEST_F(MainWindow, StartUpCaptionControlsAndChartSetUp) {
    // The blank in the file name shows in the caption unchanged, inside the brackets after the
    // fixed prefix.
    frmMain& w = Open("my net.plt", PressureAndTemperature(60));
    EXPECT_EQ(w.windowTitle(), "Orvane - Trendplot [" + Path("my net.plt") + "]");
    auto* copy = w.findChild<QPushButton*>(QStringLiteral("cmdCopy"));
    auto* close = w.findChild<QPushButton*>(QStringLiteral("cmdClose"));
    ASSERT_TRUE(copy && close);
    EXPECT_EQ(copy->text(), QStringLiteral("&Copy"));
    EXPECT_EQ(close->text(), QStringLiteral("C&lose"));
    auto* column = w.findChild<QComboBox*>(QStringLiteral("lstColumn"));
    ASSERT_TRUE(column);
    // The column selector is created and filled but stays hidden. Its items are counted from "1",
    // not from 0.
    EXPECT_TRUE(column->isHidden());
    EXPECT_EQ(column->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(column->itemText(1), QStringLiteral("2"));
    ASSERT_TRUE(w.findChild<PlotView*>(QStringLiteral("pltPlot")));

    // The chart's start-up fonts; a fresh chart shows the start-up titles.
    EXPECT_EQ(w.Chart()->titleFont().family(), QStringLiteral("Arial"));
    EXPECT_EQ(w.Chart()->titleFont().pointSize(), 14);
    EXPECT_EQ(w.QtAxis(0)->titleFont().pointSize(), 12);
    EXPECT_EQ(w.QtAxis(1)->titleFont().family(), QStringLiteral("Arial"));
    // InitPlotChart puts back the start-up titles. The time axis title keeps a trailing blank, and
    // the pressure axis reads bar because Open was given no unit switch.
    w.InitPlotChart();
    EXPECT_EQ(w.Chart()->title(), QStringLiteral("Tessel"));
    EXPECT_EQ(w.QtAxis(0)->titleText(), QStringLiteral("Time [min] "));
    EXPECT_EQ(w.QtAxis(1)->titleText(), QStringLiteral("Pressure [bar]"));
}

TEST_F(MainWindow, CopyPutsTheChartPictureAndItsDataOnTheClipboard) {
    frmMain& w = Open("net.plt", PressureAndTemperature(60));
    w.show();
    QApplication::clipboard()->clear();
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdCopy")), Qt::LeftButton);
    const QImage image = QApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    // The picture is taken in device pixels. For example, a plot of 600x400 at a pixel ratio of 2
    // gives an image of 1200x800.
    EXPECT_EQ(image.size(), w.pltPlot()->size() * w.pltPlot()->devicePixelRatioF());
    // The data part is tab-separated: a header row, then one row for each sample, with time in
    // seconds.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Time [sec]\tPressure [bar]\n0\t20\n60\t6.894757\n"));
    // The picture shows the curve: some pixels carry the curve's colour.
    int curvePixels = 0;
    // Only pixels that exactly match the series pen colour are counted. Antialiased edges do not
    // match, so the threshold of 20 asks only for some solid stroke.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == w.Series()->pen().color()) ++curvePixels;
    EXPECT_GT(curvePixels, 20);
}

TEST_F(MainWindow, RightButtonOffersCopyAndFormatAxis) {
    frmMain& w = Open("net.plt", PressureAndTemperature(60));
    w.show();
    // The press goes to the plot's viewport, not to the window, because that is where the pop-up
    // menu is opened.
    QTest::mousePress(w.pltPlot()->viewport(), Qt::RightButton, {}, QPoint(100, 100));
    QMenu* menu = w.mnuEdit();
    EXPECT_TRUE(menu->isVisible());
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    // The menu holds these two actions, in this order.
    EXPECT_EQ(texts, (QStringList{"&Copy", "F&ormat Axis"}));
    // The menu is hidden so that the left-button check further down starts from a closed menu.
    menu->hide();

    QApplication::clipboard()->clear();
    // Triggering the action itself, not clicking the Copy button, checks that the menu's Copy also
    // fills the clipboard.
    w.findChild<QAction*>(QStringLiteral("mnuCopy"))->trigger();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());

    // A left button does not open the menu.
    QTest::mousePress(w.pltPlot()->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(menu->isVisible());
    // Releasing the left button again leaves the mouse state balanced for the tests that follow.
    QTest::mouseRelease(w.pltPlot()->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
}

// Opens Format Axis by `open` and reports which window was modal, then
// cancels it.
QString ModalWindowOpenedBy(const std::function<void()>& open) {
    QString seen;
    // A zero-delay timer fires only once an event loop runs. open() starts the dialog's modal
    // loop, so the lambda runs inside that loop, records the active modal widget and clicks its
    // Cancel button, which lets open() return.
    QTimer::singleShot(0, [&seen] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen = modal->objectName() + QStringLiteral(": ") + modal->windowTitle();
            modal->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        }
    });
    open();
    // If open() returns without running an event loop, seen is still empty, and the caller's
    // comparison fails.
    return seen;
}

TEST_F(MainWindow, DoubleClickAndMenuOpenFormatAxis) {
    frmMain& w = Open("net.plt", PressureAndTemperature(60));
    w.show();
    // Both ways of opening the dialog must show the same modal window: frmOptions with the title
    // Format Axis.
    EXPECT_EQ(ModalWindowOpenedBy([&] {
                  QTest::mouseDClick(w.pltPlot()->viewport(), Qt::LeftButton, {}, QPoint(120, 90));
              }),
              QStringLiteral("frmOptions: Format Axis"));
    EXPECT_EQ(ModalWindowOpenedBy(
                  [&] { w.findChild<QAction*>(QStringLiteral("mnuFormatAxis"))->trigger(); }),
              QStringLiteral("frmOptions: Format Axis"));
}

TEST_F(MainWindow, ResizeGivesTheChartTheRoom) {
    frmMain& w = Open("net.plt", PressureAndTemperature(60));
    w.resize(700, 500);
    w.show();
    // The layout is applied only when pending events are processed, so sizes are read after
    // processEvents.
    QApplication::processEvents();
    const QSize small = w.pltPlot()->size();
    w.resize(1100, 800);
    QApplication::processEvents();
    const QSize large = w.pltPlot()->size();
    // The window grows by 1100-700 = 400 in width and 800-500 = 300 in height. The plot grows by
    // the same amounts, so the chart takes all of the extra room.
    EXPECT_EQ(large.width() - small.width(), 400);
    EXPECT_EQ(large.height() - small.height(), 300);
    // The buttons' pane keeps its place at the right edge.
    auto* right = w.findChild<QWidget*>(QStringLiteral("picRight"));
    ASSERT_TRUE(right);
    // The gap is the distance from the right edge of picRight, mapped into window coordinates, to
    // the right edge of the window.
    const int gap = w.width() - right->mapTo(&w, QPoint(right->width(), 0)).x();
    w.resize(800, 600);
    QApplication::processEvents();
    // After the window shrinks to 800 wide, the gap is unchanged, so the pane stays anchored to
    // the right edge.
    EXPECT_EQ(w.width() - right->mapTo(&w, QPoint(right->width(), 0)).x(), gap);
}

TEST_F(MainWindow, CloseButtonClosesTheWindow) {
    frmMain& w = Open("net.plt", PressureAndTemperature(60));
    w.show();
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
    // Clicking Close hides the window, which is checked here through isVisible.
    EXPECT_FALSE(w.isVisible());
}

TEST(CenterForm, CentresOverTheParent) {
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    QWidget form(&parent, Qt::Window);
    form.resize(200, 100);
    CenterForm(&form, &parent);
    const QRect p = parent.frameGeometry();
    const QRect f = form.frameGeometry();
    // Frame geometries are compared, and integer division drops a half pixel. For example,
    // (800-200)/2 = 300 puts the form 300 pixels in from the parent's left edge.
    EXPECT_EQ(f.left(), p.left() + (p.width() - f.width()) / 2);
    EXPECT_EQ(f.top(), p.top() + (p.height() - f.height()) / 2);
}

}  // namespace
}  // namespace tessel
