// The program driven like a user: start-up, commands, drawing, property
// dialogs, verification, saving and reopening, printing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <glib/gstdio.h>
#include <memory>
#include <new>
#include <vector>
#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <thread>
#include <chrono>
#include <atomic>

#include "fluid_dlgs.h"
#include "vexil/connpoint_line.h"
#include "message_box.h"
#include "network_values.h"
#include "object_dlgs.h"
#include "prop_list_ctrl.h"
#include "report_view.h"
#include "scenario_frame.h"
#include "program_fixture.h"
#include "scenario_script.h"
#include "shown_title.h"
#include "string_table.h"
#include "units.h"
#include "vexil/diagram_file.h"
#include "vexil/modify_tool.h"
#include "vexil/text.h"

namespace {

// Folder the tests save their screenshots into, fixed by the build through a macro. No test in
// this file reads those pictures back; they are written for looking at, and only a few tests check
// that the save worked.
const QString kArtifacts = QStringLiteral(ORVANE_TEST_ARTIFACTS);

// Members used below without qualification (s, boxes, Path, dir) come from ProgramWindowTest. This
// class adds the helpers several tests share: setting a pure methane gas, drawing a small network,
// and saving under a chosen name without a file dialog.
class Program : public ProgramWindowTest {
protected:
    // A gas of pure methane through the Gas Properties dialog.
    void SetMethane() {
        // The two-argument WithDialog ends the dialog with OK, so the fractions typed in the
        // lambda are kept. The fluid test below relies on the same default.
        s.WithDialog(ID_SCENARIO_GAS_COMPOSITION, [](CDialog* d) {
            // One component, "C1", at 100. After this Components().comps_confirmed is true, and
            // the tests that expect Verify Layout to pass call this first.
            ScenarioScript::SetFractions(d, {{"C1", "100"}});
        });
    }

    // Inlet - pipeline (with the leak) - outlet, left to right.
    struct Line {
        // These point into the diagram that was active when the Line was drawn. Tests that start a
        // new scenario draw a new Line instead of reusing one.
        diagram_object *inlet, *pipe, *outlet, *leak;
    };
    // The inlet and outlet go down first because CpOf reads their connection points for the
    // pipeline's ends. The leak comes last because it needs a pipeline to hang on. With the inlet
    // at x 1 and the outlet at x 9, the leak at x 5 sits over the pipeline's middle.
    Line DrawLine() {
        // Value-initialised so that any pointer not set below is null rather than garbage.
        Line l{};
        l.inlet = s.Add(ID_TOOL_INLET, {1, 1});
        l.outlet = s.Add(ID_TOOL_OUTLET, {9, 1});
        // Both ends are given as connection points, so the pipeline starts and ends attached.
        // ANewPipelineSnapsToItsStartAndIsDrawnOutToTheRelease checks that its handles 0 and 1
        // hold the inlet and outlet.
        l.pipe = s.AddPipeline(ScenarioScript::CpOf(l.inlet, ScenarioScript::RIGHT),
                               ScenarioScript::CpOf(l.outlet, ScenarioScript::LEFT));
        // The pipeline is passed in as the object the leak is to hang on; the leak's custom handle
        // ends up connected to it.
        l.leak = s.AddLeak({5, 4}, l.pipe);
        return l;
    }
    // Save As normally asks the user for a name. The handler answers that question with the given
    // path and returns true to accept, so the command saves there directly.
    void SaveAs(const QString& path) {
        // Only the QString& out-parameter is written. The other arguments are ignored, so the same
        // answer serves whatever the program asks.
        AfxSetFileNameHandler([path](bool, QString& p, const QString&) {
            p = path;
            return true;
        });
        // Save As runs as the menu command would, so the document's title, path and modified flag
        // change just as they do for a user.
        s.Main()->ExecuteCommand(ID_FILE_SAVE_AS);
        // The empty handler is restored at once, so a later Save or Open in the same test does not
        // silently reuse this path.
        AfxSetFileNameHandler({});
    }
};

// For a pipeline, handle 0 is its start and handle 1 its end, as the calls below use them. A loose
// handle has a null connected_to, and then this returns false. Otherwise it compares the object
// that owns the connection point.
bool connectedTo(diagram_object* obj, int handleIndex, diagram_object* other) {
    connection_point* cp = obj->handles[handleIndex]->connected_to;
    return cp && cp->object == other;
}

}  // namespace

// ------------------------------------------------------------ start-up

TEST_F(Program, StartsWithOneScenarioWindow) {
    // A fresh start shows exactly one child window, holding the diagram view.
    EXPECT_EQ(s.Children(), 1);
    ASSERT_NE(s.View(), nullptr);
    // Untitled scenarios are numbered from 1. WindowTitlesFollowTheDocumentAndItsModifiedMark
    // shows that the next new one is Scenario2.
    EXPECT_EQ(s.Doc()->GetTitle(), "Scenario1");
    // The main frame shows the program name, a dash, and the active document's title.
    EXPECT_EQ(shownTitle(s.Main()), "Orvane - Scenario1");
    // The Select tool is the starting tool.
    EXPECT_EQ(s.View()->GetTool(), ID_TOOL_SELECT);
}

TEST_F(Program, WindowTitlesFollowTheDocumentAndItsModifiedMark) {
    // Both the main frame's and the active child's titles are joined, so one comparison covers the
    // two places the name and the modified mark appear.
    const auto titles = [&] {
        return shownTitle(s.Main()) + " | " + shownTitle(s.Main()->MDIGetActive());
    };
    EXPECT_EQ(titles(), "Orvane - Scenario1 | Scenario1");
    // Adding an object marks the document modified, and both titles gain a trailing '*'.
    s.Add(ID_TOOL_JUNCTION, {2, 2});
    EXPECT_EQ(titles(), "Orvane - Scenario1* | Scenario1*");
    // After Save As, the title is the file's name alone, without its folder, and the mark is gone.
    SaveAs(Path("first.zef"));
    EXPECT_EQ(titles(), "Orvane - first.zef | first.zef");
    // A second edit brings the mark back under the saved name.
    s.Add(ID_TOOL_JUNCTION, {5, 2});
    EXPECT_EQ(titles(), "Orvane - first.zef* | first.zef*");
    // Plain Save keeps the name and clears the mark.
    s.Main()->ExecuteCommand(ID_FILE_SAVE);
    EXPECT_EQ(titles(), "Orvane - first.zef | first.zef");
    SaveAs(Path("second.zef"));
    EXPECT_EQ(titles(), "Orvane - second.zef | second.zef");
    // The untitled counter carries on from where it was: Scenario2, even though Scenario1 was
    // renamed when it was saved.
    s.Main()->ExecuteCommand(ID_FILE_NEW);
    EXPECT_EQ(titles(), "Orvane - Scenario2 | Scenario2");
    // Reopening first.zef makes it the active document, and both titles follow it.
    ASSERT_NE(s.app->OpenDocumentFile(Path("first.zef")), nullptr);
    EXPECT_EQ(titles(), "Orvane - first.zef | first.zef");
}

// Ten files are opened one after another, but only nine are listed. recent1, the oldest, falls off
// the list.
TEST_F(Program, NineRecentFilesAreListedNewestFirstAndTheNinthOpens) {
    QStringList paths;
    for (int i = 1; i <= 10; ++i) {
        const QString path = Path(QStringLiteral("recent%1.zef").arg(i));
        // Each file is a copy of the same shipped example, so every open succeeds and only the
        // names differ.
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(ORVANE_SOURCE_DIR "/examples/scenarios/oil_line.zef"), path));
        // Opening through the application records the file in the recent list, just as a user's
        // open does.
        ASSERT_NE(s.app->OpenDocumentFile(path), nullptr) << i;
        // Each scenario is closed again, so windows do not pile up. The recent list still keeps
        // the entry.
        s.Doc()->OnCloseDocument();
        // Prepending keeps the newest path first: paths[0] is recent10, and paths[8] is recent2.
        paths.prepend(path);
    }
    // The File menu as it is about to show: the nine newest, numbered.
    QMenu* file = s.Main()->findChild<QMenu*>("File");
    ASSERT_NE(file, nullptr);
    // The aboutToShow signal is emitted by hand, as the menu emits it just before it opens, so the
    // entries are checked in the state a user would see.
    QMetaObject::invokeMethod(file, "aboutToShow");
    for (int i = 0; i < 9; ++i) {
        QAction* entry = s.Main()->FindCommand(ID_FILE_MRU_FILE1 + i);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_TRUE(entry->isVisible()) << i;
        // Entry i reads "&<i+1> recent<10-i>.zef". For example, i = 0 gives "&1 recent10.zef" and
        // i = 8 gives "&9 recent2.zef".
        EXPECT_EQ(entry->text(), QStringLiteral("&%1 recent%2.zef").arg(i + 1).arg(10 - i));
        EXPECT_TRUE(file->actions().contains(entry)) << i;
    }
    // Enabled states are refreshed before the ninth entry is checked and triggered.
    s.Main()->UpdateCmdUI();
    QAction* ninth = s.Main()->FindCommand(ID_FILE_MRU_FILE1 + 8);
    ASSERT_TRUE(ninth->isEnabled());
    // Triggering the ninth entry opens paths[8], recent2.zef, whose title is its file name.
    ninth->trigger();
    ASSERT_NE(s.Doc(), nullptr);
    EXPECT_EQ(s.Doc()->GetPathName(), paths[8]);
    EXPECT_EQ(s.Doc()->GetTitle(), "recent2.zef");
}

TEST_F(Program, OpensAScenarioAndItsSummaryWindow) {
    DrawLine();
    const QString path = Path("line.zef");
    // The network is saved, so the second start below has a real file to open.
    SaveAs(path);
    // The first program instance is ended before a second ScenarioScript starts with the saved
    // file as its command-line argument.
    s.app->ExitInstance();

    ScenarioScript again;
    // The path is given as a start argument, as a file manager would pass it.
    ASSERT_TRUE(again.Start({path}));
    ASSERT_EQ(again.Children(), 1);
    ASSERT_NE(again.View(), nullptr);
    CScenarioDoc* doc = again.Doc();
    EXPECT_EQ(doc->GetPathName(), path);
    // Opening a summary window adds a second child window. Its active view is a CReportView on the
    // same document, not on a copy.
    EXPECT_TRUE(again.Main()->ExecuteCommand(ID_WINDOW_NEW_SUMMARY));
    ASSERT_EQ(again.Children(), 2);
    auto* report = dynamic_cast<CReportView*>(again.Main()->GetActiveView());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetDocument(), doc);
    // The first program object is released only after the second instance's checks are done.
    s.app.reset();
}

// This test has no fixture. The message-box recorder is created before the program starts, so any
// box raised during start-up is caught.
TEST(ProgramStart, AScenarioWindowOpensLargeEnoughForItsDrawing) {
    ScriptedMessageBoxes boxes;
    ScenarioScript s;
    ASSERT_TRUE(s.Start({QStringLiteral(ORVANE_SOURCE_DIR "/examples/scenarios/gas_export.zef")}));
    s.Main()->show();
    // Events are processed so that showing and laying out the window finish before any size is
    // read.
    QCoreApplication::processEvents();
    QMdiSubWindow* frame = s.Main()->MDIGetActive();
    ASSERT_NE(frame, nullptr);
    // GetTotalSize is the drawing's size. The viewport must be at least that big on both axes,
    // which is why both scroll bars are expected to have a maximum of 0.
    const QSize drawing = s.View()->GetTotalSize();
    EXPECT_GE(s.View()->viewport()->width(), drawing.width());
    EXPECT_GE(s.View()->viewport()->height(), drawing.height());
    EXPECT_EQ(s.View()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(s.View()->verticalScrollBar()->maximum(), 0);
    // The child frame must lie wholly inside the visible part of the MDI area, not partly outside
    // it.
    EXPECT_TRUE(s.Main()->MdiArea()->viewport()->rect().contains(frame->geometry()));
    s.Main()->grab().save(QDir(kArtifacts).filePath("scenario_window_on_opening.png"));
    // Nothing drawn is cut at the edges: no ink in the outermost columns
    // (the outlet's label "Landfall" ends the drawing on the right).
    const QImage shown = s.View()->viewport()->grab().toImage();
    // The two outermost pixel columns on each side are scanned. A pixel with grey below 160 counts
    // as ink, and any ink there means part of the drawing reaches the edge.
    int inkAtEdges = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x : {0, 1, shown.width() - 2, shown.width() - 1})
            inkAtEdges += qGray(shown.pixel(x, y)) < 160;
    EXPECT_EQ(inkAtEdges, 0);
}

// Each switch gets a fresh program instance. Start returns false, and no main frame is made. The
// instance is then ended and released before the next switch is tried. The two spellings differ in
// prefix and case, and both must be taken as switches.
TEST(ProgramStart, RegistrationSwitchesEndWithoutAWindow) {
    for (const char* sw : {"-RegServer", "/unregserver"}) {
        ScenarioScript s;
        EXPECT_FALSE(s.Start({sw})) << sw;
        EXPECT_EQ(s.app->MainFrame(), nullptr) << sw;
        s.app->ExitInstance();
        s.app.reset();
    }
}

// This runs the built program as a separate process, so exit status, exit code and standard output
// are the real ones. Each run is given up to 30 s to finish.
TEST(ProgramStart, HelpPrintsTheUsageOnStandardOutputAndEndsWell) {
    for (const char* sw : {"--help", "-h"}) {
        QProcess orvane;
        orvane.start(QStringLiteral(ORVANE_BIN_DIR "/Orvane"), {sw});
        ASSERT_TRUE(orvane.waitForFinished(30000)) << sw;
        EXPECT_EQ(orvane.exitStatus(), QProcess::NormalExit) << sw;
        EXPECT_EQ(orvane.exitCode(), 0) << sw;
        const QString usage = QString::fromUtf8(orvane.readAllStandardOutput());
        // Every switch and both file forms must appear in the usage text; a missing word is
        // reported with the full output.
        for (const char* word : {"Usage: Orvane", "FILE.zef", "-p FILE.zef", "-RegServer",
                                 "-UnregServer", "-Automation"})
            EXPECT_TRUE(usage.contains(word)) << sw << ": " << word << "\n" << usage.toStdString();
    }
}

// A path in an empty temporary folder cannot exist. Starting with it fails, sets exit code 1, and
// raises exactly one message, which names the file.
TEST(ProgramStart, AFileThatCannotBeOpenedGivesOneMessageAndFails) {
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    ScenarioScript s;
    EXPECT_FALSE(s.Start({dir.filePath("missing.zef")}));
    EXPECT_EQ(s.app->ExitCode(), 1);
    ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("|").toStdString();
    EXPECT_TRUE(boxes.Texts()[0].contains("missing.zef")) << boxes.Texts()[0].toStdString();
}

// With -p the program prints and ends without showing a window. In the first case the printer
// writes a PDF, so the run succeeds quietly. In the second case the output name is empty, which
// stands for having no printer at all; that gives exit code 1 and the program's no-printer
// message.
TEST(ProgramStart, PrintFromTheCommandLineEndsWellWhenPrinted) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("printed.pdf");
    const struct {
        const char* what;
        QString outputFile;  // empty: no printer at all
        int exitCode;
        QStringList messages;
    } cases[] = {
        {"printer", pdf, 0, {}},
        {"no printer", QString(), 1, {AfxLoadString(AFX_IDP_NO_PRINTER)}},
    };
    // Each case starts a new program, so the printer hook and the message recorder are both set
    // before Start.
    for (const auto& c : cases) {
        // The hook captures c by reference and is cleared right after Start returns, while c is
        // still in scope.
        AfxSetPrinterSetup([&](QPrinter& p) {
            p.setPrinterName(QString());
            p.setOutputFormat(QPrinter::PdfFormat);
            // An empty printer name together with an output file name makes Qt write to that file
            // instead of to a device.
            p.setOutputFileName(c.outputFile);
        });
        ScriptedMessageBoxes boxes;
        ScenarioScript s;
        EXPECT_FALSE(
            s.Start({"-p", QStringLiteral(ORVANE_SOURCE_DIR "/examples/scenarios/gas_export.zef")}))
            << c.what;
        AfxSetPrinterSetup({});
        EXPECT_EQ(s.app->ExitCode(), c.exitCode) << c.what;
        EXPECT_EQ(boxes.Texts(), c.messages) << c.what;
        // Printing from the command line never shows the main frame, whether or not it succeeds.
        EXPECT_EQ(s.app->MainFrame()->isVisible(), false) << c.what;
    }
    // Only the first case writes the file. More than 1000 bytes means real page content was
    // written, not just an empty PDF.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

// The file is called "regserver", with no leading '-' or '/'. It must open as a scenario rather
// than be read as the registration switch.
TEST(ProgramStart, AScenarioNamedLikeASwitchOpensAsAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("regserver");
    {
        ScenarioScript s;
        ASSERT_TRUE(s.Start());
        s.Add(ID_TOOL_JUNCTION, {2, 2});
        // DoSave is given the path directly, so no file-name handler is needed here.
        ASSERT_TRUE(s.Doc()->DoSave(path));
    }
    ScenarioScript s;
    ASSERT_TRUE(s.Start({path}));
    EXPECT_EQ(s.Children(), 1);
    EXPECT_EQ(s.Doc()->GetPathName(), path);
}

// -------------------------------------------------------- command table

TEST_F(Program, EveryCommandHasItsMenuTextAcceleratorAndEnableRule) {
    // ALWAYS means enabled in all three selection states, and NEVER_YET means enabled in none.
    // SELECTION needs something selected. ONE_WITH_PROPERTIES is on for the inlet but off for a
    // Text. FOCUS_OR_SELECTION is checked like SELECTION, because label focus is cleared before
    // the loop.
    enum Rule { ALWAYS, SELECTION, ONE_WITH_PROPERTIES, FOCUS_OR_SELECTION, NEVER_YET };
    // In each row, text is the menu text with its '&' mnemonic, and accel is the shortcut as a
    // key-sequence string. An empty accel means there is no shortcut.
    const struct {
        int id;
        const char* text;
        const char* accel;
        Rule rule;
    } table[] = {
        {ID_TOOL_SELECT, "&Select", "", ALWAYS},
        {ID_TOOL_PIPELINE, "&Pipeline", "", ALWAYS},
        {ID_TOOL_PIPEJOIN, "&Connection", "", ALWAYS},
        {ID_TOOL_JUNCTION, "&Junction", "", ALWAYS},
        {ID_TOOL_INLET, "&Inlet", "", ALWAYS},
        {ID_TOOL_OUTLET, "&Outlet", "", ALWAYS},
        {ID_TOOL_LEAKAGE, "&Leakage", "", ALWAYS},
        {ID_TOOL_TEXT, "&Text", "", ALWAYS},
        {ID_OBJECT_FROM_DATABASE, "From &Database...", "", NEVER_YET},
        {ID_EDIT_CLEAR, "&Delete", "Del", FOCUS_OR_SELECTION},
        {ID_OBJECT_PROPERTIES, "P&roperties", "", ONE_WITH_PROPERTIES},
        {ID_OBJECT_TO_BACK, "Send to &Back", "", SELECTION},
        {ID_OBJECT_TO_FRONT, "Bring to &Front", "", SELECTION},
        {ID_VIEW_ZOOM, "&Zoom...", "", ALWAYS},
        {ID_VIEW_ZOOM_IN, "Zoom &In", "F9", ALWAYS},
        {ID_VIEW_ZOOM_OUT, "Zoom &Out", "F10", ALWAYS},
        {ID_FILE_PRINT, "&Print...", "Ctrl+P", ALWAYS},
        {ID_FILE_PRINT_DIRECT, "Print &Direct", "", ALWAYS},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "", ALWAYS},
        {ID_SCENARIO_VERIFY, "&Verify Layout", "F7", ALWAYS},
        {ID_SCENARIO_CALC_DISCHARGE, "Calculate &Discharge", "", ALWAYS},
        {ID_SCENARIO_CALC_NEARFIELD, "Calculate &Nearfield", "", ALWAYS},
        {ID_SCENARIO_CALC_ALL, "Calculate &All", "F5", ALWAYS},
        {ID_SCENARIO_FLUID, "&Fluid Properties...", "", ALWAYS},
        {ID_SCENARIO_GAS_COMPOSITION, "&Gas Composition...", "", ALWAYS},
        {ID_SCENARIO_DISCHARGE_SETUP, "Dis&charge Setup...", "", ALWAYS},
        {ID_SCENARIO_NEARFIELD_SETUP, "Nearfield &Setup...", "", ALWAYS},
        {ID_RESULT_DISCHARGE, "&Discharge...", "", NEVER_YET},
        {ID_RESULT_RELEASE_PLOT, "Release &Plot...", "", NEVER_YET},
        {ID_RESULT_NEARFIELD_PLOT, "&Nearfield Plot...", "", NEVER_YET},
        {ID_WINDOW_NEW_SUMMARY, "New &Summary Window", "", ALWAYS},
        {ID_APP_OPTIONS, "O&ptions...", "", ALWAYS},
        {ID_VIEW_SCENARIO_BAR, "S&cenario Bar", "", ALWAYS},
    };
    CMainFrame* main = s.Main();
    // The inlet is the selection with a properties dialog, and the Text is the selection without
    // one.
    diagram_object* inlet = s.Add(ID_TOOL_INLET, {1, 1});
    diagram_object* text = s.Add(ID_TOOL_TEXT, {4, 4});
    // Adding the Text may leave its label focused for typing. Clearing the focus stops that focus
    // from enabling Delete when nothing is selected.
    focus_clear();

    // UpdateCmdUI runs before every read, because enabled states are only recomputed then.
    const auto enabled = [main](int id) {
        main->UpdateCmdUI();
        return main->FindCommand(id)->isEnabled();
    };
    for (const auto& row : table) {
        QAction* action = main->FindCommand(row.id);
        ASSERT_NE(action, nullptr) << row.id;
        EXPECT_EQ(action->text(), QString(row.text)) << row.id;
        // Each action carries its command id as data, and that is how the program matches actions
        // to commands.
        EXPECT_EQ(action->data().toInt(), row.id);
        // An empty accel string becomes an empty QKeySequence, which is what an action without a
        // shortcut returns.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString(row.accel))) << row.id;

        // For each command the state is read three times: with nothing selected, with the inlet
        // selected, and with the Text selected.
        diagram_unselect_all(s.Diagram());
        const bool none = enabled(row.id);
        s.Select(inlet);
        const bool one = enabled(row.id);
        s.Select(text);
        const bool oneText = enabled(row.id);
        switch (row.rule) {
            case ALWAYS:
                EXPECT_TRUE(none && one && oneText) << row.id;
                break;
            case NEVER_YET:
                EXPECT_FALSE(none || one || oneText) << row.id;
                break;
            case SELECTION:
            case FOCUS_OR_SELECTION:
                EXPECT_TRUE(!none && one && oneText) << row.id;
                break;
            case ONE_WITH_PROPERTIES:
                EXPECT_TRUE(!none && one && !oneText) << row.id;
                break;
        }
    }
    // Without any scenario the view and document commands are off.
    s.app->CloseAllDocuments();
    EXPECT_FALSE(enabled(ID_SCENARIO_VERIFY));
    EXPECT_FALSE(enabled(ID_TOOL_PIPELINE));
    EXPECT_TRUE(enabled(ID_FILE_NEW));
}

// ------------------------------------------------------------- drawing

TEST_F(Program, ToolResetDecidesWhetherTheToolStays) {
    // At this point tool reset is on, so one placed object sends the tool back to Select.
    s.Add(ID_TOOL_PIPEJOIN, {1, 1});
    EXPECT_EQ(s.View()->GetTool(), ID_TOOL_SELECT);

    // With reset off, the pipeline tool stays active across both drags. The layer then holds three
    // objects: the connection and the two pipelines.
    s.app->GetSettings().SetToolReset(false);
    s.Main()->ExecuteCommand(ID_TOOL_PIPELINE);
    s.Drag({1, 4}, {3, 6});
    s.Drag({4, 4}, {6, 6});
    EXPECT_EQ(s.View()->GetTool(), ID_TOOL_PIPELINE);
    EXPECT_EQ(g_list_length(s.Diagram()->active_layer->objects), 3u);
    // Moving with a creation tool and no button held does nothing.
    s.Mouse(QEvent::MouseMove, {7, 7}, Qt::NoButton);
    s.Main()->UpdateCmdUI();
    EXPECT_TRUE(s.Main()->FindCommand(ID_TOOL_PIPELINE)->isChecked());
    EXPECT_FALSE(s.Main()->FindCommand(ID_TOOL_SELECT)->isChecked());
}

TEST_F(Program, ANewPipelineSnapsToItsStartAndIsDrawnOutToTheRelease) {
    // The line is drawn as a user would draw it; the checks below confirm what DrawLine builds.
    Line l = DrawLine();
    auto* pipe = as_pipeline(l.pipe);
    EXPECT_TRUE(connectedTo(l.pipe, 0, l.inlet));
    EXPECT_TRUE(connectedTo(l.pipe, 1, l.outlet));
    // The pipeline's end point lies on the outlet's left connection point to within 1e-9, because
    // it snapped there rather than stopping where the drag ended.
    const Point end = ScenarioScript::CpOf(l.outlet, ScenarioScript::LEFT);
    EXPECT_NEAR(pipe->conn.endpoints[1].x, end.x, 1e-9);
    EXPECT_NEAR(pipe->conn.endpoints[1].y, end.y, 1e-9);
    // The leak hangs on the pipeline's middle point.
    connection_point* cp = as_spill_point(l.leak)->custom_handle.connected_to;
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->object, l.pipe);
    // Drawing alone must mark the scenario modified.
    EXPECT_TRUE(s.Doc()->IsModified());
}

TEST_F(Program, RightButtonDragsLikeTheLeftAndAlwaysEnds) {
    // A connection is placed, and then its own position is dragged with the right button.
    diagram_object* join = s.Add(ID_TOOL_PIPEJOIN, {2, 2});
    const Point before = join->position;
    // The drag moves the object 2 units right and 1 down. Only the x move is checked, with 0.05
    // tolerance for snapping.
    s.Drag({before.x, before.y}, {before.x + 2, before.y + 1}, Qt::RightButton);
    EXPECT_NEAR(join->position.x, before.x + 2, 0.05);
    // After the release the modify tool's state must be back to STATE_NONE, so no drag is left
    // half done.
    EXPECT_EQ(s.View()->GetModifyTool()->state, STATE_NONE);
}

TEST_F(Program, ARubberBandSelectionDoesNotOutdateTheScenario) {
    Line l = DrawLine();
    (void)l;
    // The flag is cleared first, so any modified mark seen afterwards comes from the rubber band.
    s.Doc()->SetModifiedFlag(false);
    // The band runs from the bottom right to near the origin and covers the whole line. It selects
    // at least three objects but changes nothing.
    s.Drag({12, 6}, {0.2, 0.2});
    EXPECT_FALSE(s.Doc()->IsModified());
    EXPECT_GE(s.Diagram()->selected_count, 3);
}

// Where everything of the diagram is: object positions and handle positions.
std::vector<double> geometryOf(diagram_data* diagram) {
    std::vector<double> g;
    for (GList* l = diagram->active_layer->objects; l; l = l->next) {
        auto* obj = static_cast<diagram_object*>(l->data);
        g.insert(g.end(), {obj->position.x, obj->position.y});
        for (int h = 0; h < obj->num_handles; ++h)
            g.insert(g.end(), {obj->handles[h]->pos.x, obj->handles[h]->pos.y});
    }
    return g;
}

TEST_F(Program, OnlyADragThatMovesSomethingModifiesTheScenario) {
    using Sequence = std::function<void(ScenarioScript&, const Line&)>;
    // The middle of an object's bounding box, used as the point to click on or drag from.
    const auto centre = [](diagram_object* obj) {
        const Rectangle& b = obj->bounding_box;
        return Point{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    };
    // Handle 1 is the pipeline's end, the one attached to the outlet.
    const auto pipeEnd = [](const Line& l) { return l.pipe->handles[1]->pos; };
    // Sends a single mouse event of the given type at a diagram point, so the double-click case
    // can build its own event sequence.
    const auto send = [](ScenarioScript& sc, QEvent::Type type, const Point& p) {
        sc.Mouse(type, p);
    };
    const struct {
        const char* what;
        Sequence mouse;
        bool modifies;
    } cases[] = {
        {"click on an object",
         [&](ScenarioScript& sc, const Line& l) { sc.Click(centre(l.inlet)); }, false},
        {"click on a selected pipeline's end handle",
         [&](ScenarioScript& sc, const Line& l) {
             // The first click selects the pipeline, so its end handle can be hit. The second
             // click presses and releases on that handle without moving it.
             sc.Click(centre(l.pipe));
             sc.Click(pipeEnd(l));
         },
         false},
        {"double click on an object, Properties cancelled",
         [&](ScenarioScript& sc, const Line& l) {
             // The double click opens Properties as a modal dialog. The hook presses Cancel as
             // soon as the dialog shows, and it is removed straight after the sequence.
             CDialog::SetModalHook([](CDialog* d) { d->Item<QPushButton>(IDCANCEL)->click(); });
             const Point at = centre(l.outlet);
             // Press, release, double click, release is the order in which Qt delivers a double
             // click.
             send(sc, QEvent::MouseButtonPress, at);
             send(sc, QEvent::MouseButtonRelease, at);
             send(sc, QEvent::MouseButtonDblClick, at);
             send(sc, QEvent::MouseButtonRelease, at);
             CDialog::SetModalHook({});
         },
         false},
        {"rubber band over everything",
         [](ScenarioScript& sc, const Line&) {
             sc.Drag({12, 6}, {0.2, 0.2});
         },
         false},
        {"click-drag of an object",
         [&](ScenarioScript& sc, const Line& l) {
             const Point from = centre(l.outlet);
             // The outlet is dragged 1 unit right and 2 down from its centre.
             sc.Drag(from, {from.x + 1, from.y + 2});
         },
         true},
        {"drag of a pipeline's end handle",
         [&](ScenarioScript& sc, const Line& l) {
             // The pipeline is selected first so that its end handle can be grabbed; then that
             // handle is dragged 3 units down.
             sc.Click(centre(l.pipe));
             const Point from = pipeEnd(l);
             sc.Drag(from, {from.x, from.y + 3});
         },
         true},
    };
    for (const auto& c : cases) {
        // Each case gets a new scenario and a new line, so cases do not inherit each other's moves
        // or selection.
        s.Main()->ExecuteCommand(ID_FILE_NEW);
        const Line l = DrawLine();
        diagram_unselect_all(s.Diagram());
        s.Doc()->SetModifiedFlag(false);
        // The release model is marked up to date, as it would be after a run. A real change must
        // outdate it, and a click must not.
        s.Doc()->ReleaseModel().SetUpToDate(true);  // as after a run
        const std::vector<double> before = geometryOf(s.Diagram());
        c.mouse(s, l);
        // Three checks must agree with the case's flag: the modified mark, the model being
        // outdated, and the geometry having changed.
        EXPECT_EQ(s.Doc()->IsModified(), c.modifies) << c.what;
        EXPECT_EQ(s.Doc()->ReleaseModel().IsUpToDate(), !c.modifies) << c.what;
        EXPECT_EQ(geometryOf(s.Diagram()) != before, c.modifies) << c.what;
        // Every sequence leaves something selected: a click, a rubber band and a drag all select.
        EXPECT_GE(s.Diagram()->selected_count, 1) << c.what;
        s.Doc()->SetModifiedFlag(false);
    }
}

// The outlet far to the bottom right sets the far edge of the drawing. The inlet is then moved to
// negative coordinates, so the scroll range must reach both sides.
TEST_F(Program, ObjectsLeftOfAndAboveTheOriginCanBeScrolledIntoSight) {
    diagram_object* far = s.Add(ID_TOOL_OUTLET, {30, 25});
    diagram_object* inlet = s.Add(ID_TOOL_INLET, {2, 2});
    for (int zoom : {100, 200}) {
        SCOPED_TRACE(zoom);
        // The same checks run at 100 % and at 200 % zoom.
        s.Doc()->SetZoom(zoom);
        const Point at{-3, -4.5};
        // The inlet is moved through its own move operation, not with the mouse. That is why the
        // scroll sizes are updated by hand right after.
        inlet->ops->move(inlet, &at);
        s.View()->UpdateScrollSizes();
        // Resizing the frame to 400 by 300 makes the drawing larger than the viewport. Events are
        // then processed so the scroll bars take their new ranges before they are set.
        s.Main()->MDIGetActive()->resize(400, 300);
        QCoreApplication::processEvents();
        s.View()->horizontalScrollBar()->setValue(0);
        s.View()->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        // The inlet's bounding box is mapped into viewport pixels. With both bars at 0, it must
        // lie fully inside the viewport.
        const QRect inletBox(
            s.View()->DiagramToClient({inlet->bounding_box.left, inlet->bounding_box.top}),
            s.View()->DiagramToClient({inlet->bounding_box.right, inlet->bounding_box.bottom}));
        EXPECT_TRUE(s.View()->viewport()->rect().contains(inletBox))
            << inletBox.x() << "," << inletBox.y();
        // The drawing is there too: dark pixels inside the inlet's box.
        const QImage shown = s.View()->viewport()->grab().toImage();
        // Pixels with grey below 128 inside the inlet's box count as drawn. More than 10 of them
        // shows the symbol is really painted there, not just placed there.
        int dark = 0;
        for (int y = inletBox.top(); y <= inletBox.bottom(); ++y)
            for (int x = inletBox.left(); x <= inletBox.right(); ++x)
                dark += shown.rect().contains(x, y) && qGray(shown.pixel(x, y)) < 128;
        EXPECT_GT(dark, 10);
        // And the far corner is reachable at the other end.
        s.View()->horizontalScrollBar()->setValue(s.View()->horizontalScrollBar()->maximum());
        s.View()->verticalScrollBar()->setValue(s.View()->verticalScrollBar()->maximum());
        const QPoint farCorner =
            s.View()->DiagramToClient({far->bounding_box.right, far->bounding_box.bottom});
        EXPECT_TRUE(s.View()->viewport()->rect().adjusted(0, 0, 1, 1).contains(farCorner))
            << farCorner.x() << "," << farCorner.y();
        if (zoom == 100) shown.save(QDir(kArtifacts).filePath("view_negative_coordinates.png"));
    }
    s.Doc()->SetModifiedFlag(false);
}

TEST_F(Program, DeleteRemovesTheSelectionOrACharacterOfTheFocusedLabel) {
    // A new Text's words read "Text", which is the starting string the checks below build on.
    diagram_object* text = s.Add(ID_TOOL_TEXT, {2, 2});
    // A click on the selected Text's words (not on its anchor handle) puts
    // the cursor into it.
    s.Click({2.4, 1.9});
    ASSERT_NE(focus_get(), nullptr);
    text_block* block = object_label(text);
    // text_get_string returns a newly allocated copy, which is freed with g_free once it has been
    // turned into a QString.
    const auto textOf = [block] {
        char* str = text_get_string(block);
        const QString result = QString::fromUtf8(str);
        g_free(str);
        return result;
    };
    QTest::keyClick(s.View(), Qt::Key_End);
    // The label takes letters but not '-' or '.', so "Text" plus the typed "ab-.c" becomes
    // "Textabc".
    QTest::keyClicks(s.View(), "ab-.c");  // '-' and '.' are not taken
    EXPECT_EQ(textOf(), "Textabc");
    QTest::keyClick(s.View(), Qt::Key_Home);
    // With the cursor at the start, Delete removes the character after it: "Textabc" becomes
    // "extabc". The object itself stays.
    s.Main()->ExecuteCommand(ID_EDIT_CLEAR);  // the character at the cursor
    EXPECT_EQ(textOf(), "extabc");
    EXPECT_EQ(g_list_length(s.Diagram()->active_layer->objects), 1u);

    // With focus cleared and the Text selected, the same command deletes the whole object and
    // leaves nothing selected.
    focus_clear();
    s.Select(text);
    s.Main()->ExecuteCommand(ID_EDIT_CLEAR);
    EXPECT_EQ(g_list_length(s.Diagram()->active_layer->objects), 0u);
    EXPECT_EQ(s.Diagram()->selected_count, 0);
}

// Zoom In multiplies by 1.1 and Zoom Out divides by 1.1, with the result rounded, within the 10 to
// 1000 range. For example, 100 / 1.1 = 90.9 gives 91, and 50 / 1.1 = 45.45 gives 45. Zoom In at
// 1000 and Zoom Out at 10 stay where they are.
TEST_F(Program, ZoomStepsAndTheZoomDialog) {
    const struct {
        int from;
        int command;
        int to;
    } cases[] = {{10, ID_VIEW_ZOOM_IN, 11},     {100, ID_VIEW_ZOOM_IN, 110},
                 {1000, ID_VIEW_ZOOM_IN, 1000}, {100, ID_VIEW_ZOOM_OUT, 91},
                 {10, ID_VIEW_ZOOM_OUT, 10},    {50, ID_VIEW_ZOOM_OUT, 45}};
    for (const auto& c : cases) {
        s.Doc()->SetZoom(c.from);
        s.Main()->ExecuteCommand(c.command);
        EXPECT_EQ(s.Doc()->GetZoom(), c.to) << c.from << " " << c.command;
    }
    s.Doc()->SetZoom(100);
    s.WithDialog(ID_VIEW_ZOOM, [](CDialog* d) {
        // The zoom dialog's combo box, reached by its numeric id. Its line edit is cleared and the
        // new value typed in.
        auto* edit = d->Item<QComboBox>(45586)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, "5000");
    });
    // The dialog takes 5000, even though the In and Out steps stop at 1000.
    EXPECT_EQ(s.Doc()->GetZoom(), 5000);  // the dialog does not clamp
    // The drawing grows with the zoom.
    const QSize big = s.View()->GetTotalSize();
    s.Doc()->SetZoom(100);
    s.View()->UpdateScrollSizes();
    EXPECT_GT(big.width(), s.View()->GetTotalSize().width());
}

// ------------------------------------------------------------- dialogs

TEST_F(Program, OnlyInletOutletAndJunctionInsistOnALabel) {
    const struct {
        int tool;
        bool needsLabel;
    } cases[] = {{ID_TOOL_INLET, true},
                 {ID_TOOL_OUTLET, true},
                 {ID_TOOL_JUNCTION, true},
                 {ID_TOOL_PIPEJOIN, false},
                 {ID_TOOL_PIPELINE, false}};
    // Each object sits 2 units right of the one before, so the objects do not overlap.
    double x = 1;
    for (const auto& c : cases) {
        diagram_object* obj =
            c.tool == ID_TOOL_PIPELINE ? s.AddPipeline({x, 6}, {x + 1, 7}) : s.Add(c.tool, {x, 1});
        x += 2;
        // The recorder is cleared for every object, so the messages checked belong to that object
        // alone.
        boxes.Clear();
        bool stayedOpen = false;
        // The third argument is the button that ends the dialog if the lambda leaves it open. A
        // dialog that insists on a label is left open by OK.
        s.Properties(
            obj,
            [&](CDialog* d) {
                // The label is emptied, and then OK is pressed. Inlet, outlet and junction refuse
                // this and stay open; connection and pipeline close without a message.
                ScenarioScript::SetText(d, IDC_LABEL, "");
                d->Item<QPushButton>(IDOK)->click();
                stayedOpen = !d->IsEnded();
            },
            IDCANCEL);
        EXPECT_EQ(stayedOpen, c.needsLabel) << c.tool;
        EXPECT_EQ(boxes.Texts(),
                  c.needsLabel ? QStringList{"A label must be entered!"} : QStringList{})
            << c.tool;
        if (c.needsLabel) {
            // The refusal is shown with the error icon.
            EXPECT_EQ(boxes.Boxes()[0].icon, unsigned(MB_ICONERROR));
        }
    }
}

TEST_F(Program, ClosingTimeTakenFromTheInletDialog) {
    // A typed closing time is rounded to a whole number: 12.5 gives 13, 299.4 gives 299, and -0.5
    // gives 0. Anything that comes out below 0, such as -1 or -7, is stored as -1.
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"12.5", 13}, {"-1", -1}, {"-7", -1}, {"-0.5", 0}, {"0", 0}, {"299.4", 299}};
    diagram_object* inlet = s.Add(ID_TOOL_INLET, {1, 1});
    for (const auto& c : cases) {
        // The two-argument Properties ends with OK, so the typed value is stored. The label is set
        // as well, because an inlet without one is refused.
        s.Properties(inlet, [&](CDialog* d) {
            ScenarioScript::SetText(d, IDC_LABEL, "In");
            ScenarioScript::SetText(d, IDC_CLOSINGTIME, c.typed);
        });
        EXPECT_EQ(as_point_object(inlet)->closingtime, c.stored) << c.typed;
    }
    // The conversion is also checked directly, outside the dialog: 12.5 gives 13, as it does when
    // typed.
    EXPECT_EQ(ClosingTimeFromDialog(12.5f), 13);
}

TEST_F(Program, OutletClosingToggle) {
    diagram_object* outlet = s.Add(ID_TOOL_OUTLET, {1, 1});
    // A new outlet starts with -1, meaning it does not close. Its box is then unchecked and its
    // time field empty and disabled.
    ASSERT_EQ(as_point_object(outlet)->closingtime, -1);
    s.Properties(outlet, [](CDialog* d) {
        auto* box = d->Item<QCheckBox>(IDC_ENABLE_CLOSING);
        auto* edit = d->Item<QLineEdit>(IDC_CLOSINGTIME);
        ScenarioScript::SetText(d, IDC_LABEL, "Out");
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_FALSE(edit->isEnabled());
        // Checking the box enables the field and fills in "0".
        box->click();
        EXPECT_EQ(edit->text(), "0");
        EXPECT_TRUE(edit->isEnabled());
        edit->setText("45.7");
        // Unchecking empties the field, but the value is kept whole. The 45.7 typed here comes
        // back as "45" when the box is checked again, which is cut off, unlike the inlet's
        // rounding of 12.5 to 13.
        box->click();  // unchecked: the edit empties, the value is kept whole
        EXPECT_TRUE(edit->text().isEmpty());
        box->click();
        EXPECT_EQ(edit->text(), "45");
        edit->setText("120");
    });
    // The 120 typed last is what OK stores.
    EXPECT_EQ(as_point_object(outlet)->closingtime, 120);
    s.Properties(outlet, [](CDialog* d) {
        EXPECT_TRUE(d->Item<QCheckBox>(IDC_ENABLE_CLOSING)->isChecked());
        // Reopened, the box is checked. Unchecking it and pressing OK stores -1.
        d->Item<QCheckBox>(IDC_ENABLE_CLOSING)->click();
    });
    EXPECT_EQ(as_point_object(outlet)->closingtime, -1);
}

TEST_F(Program, LeakBackPressureFollowsTheDepth) {
    const struct {
        const char* depth;
        // For example, 100 m gives 1030 x 9.80665 x 100 = 1,010,084.95 Pa, plus 101,325 Pa, making
        // 1,111,409.95 Pa, which is 11.1141 bar.
        double pressure;  // 1030 kg/m3 x 9.80665 m/s2 x depth + 101325 Pa
    } cases[] = {{"0", 101325.0}, {"100", 1111409.95}};
    diagram_object* leak = s.Add(ID_TOOL_LEAKAGE, {1, 1});
    for (const auto& c : cases) {
        QString shown;
        s.Properties(leak, [&](CDialog* d) {
            // The depth is first set to 1, so that the final depth is always a change. A pressure
            // typed by hand in between must then be replaced by the value worked out from the new
            // depth.
            ScenarioScript::SetText(d, IDC_DEPTH, "1");
            ScenarioScript::SetText(d, IDC_PRESSURE, "12345");  // typed by hand: replaced
            ScenarioScript::SetText(d, IDC_DEPTH, c.depth);
            shown = d->Item<QLineEdit>(IDC_PRESSURE)->text();
        });
        // Metric display: bar, six digits.
        EXPECT_EQ(shown, AfxFormatReal(float(c.pressure / 1e5), 6)) << c.depth;
        EXPECT_NEAR(as_spill_point(leak)->backpressure, c.pressure, c.pressure * 1e-6) << c.depth;
    }
    // The same formatter switches to exponent form for a large number: 1,111,409.95 with six
    // digits reads "1.11141e+06".
    EXPECT_EQ(AfxFormatReal(float(HydrostaticPressure(100)), 6), "1.11141e+06");
}

TEST_F(Program, CancelChangesNothing) {
    Line l = DrawLine();
    for (diagram_object* obj : {l.inlet, l.outlet, l.pipe, l.leak}) {
        text_block* label = object_label(obj);
        // Objects without a label give a null pointer here, and the label comparison below is then
        // skipped.
        char* oldLabel = label ? text_get_string(label) : nullptr;
        // as_point_object is null for an object that is not a point object; the depth check is
        // then skipped.
        double depthBefore = as_point_object(obj) ? as_point_object(obj)->depth : 0;
        s.Properties(
            obj,
            [](CDialog* d) {
                // "77" is typed into every field these dialogs have, and then Cancel ends the
                // dialog.
                for (int id : {IDC_LABEL, IDC_DEPTH, IDC_LENGTH, IDC_DIAMETER, IDC_PRESSURE})
                    ScenarioScript::SetText(d, id, "77");
            },
            IDCANCEL);
        if (label) {
            char* now = text_get_string(label);
            EXPECT_STREQ(now, oldLabel);
            g_free(now);
        }
        g_free(oldLabel);
        if (as_point_object(obj)) {
            EXPECT_EQ(as_point_object(obj)->depth, depthBefore);
        }
        if (as_pipeline(obj)) {
            // A pipeline's length must not have become the 77 that was typed.
            EXPECT_NE(as_pipeline(obj)->length, 77.0);
        }
    }
}

TEST_F(Program, UnitLabelsFollowTheDisplayUnits) {
    diagram_object* pipe = s.AddPipeline({1, 1}, {4, 1});
    QStringList metric, english;
    // The same pipeline dialog is opened once in metric units and once in English units, reading
    // the five unit labels each time and saving a picture of the dialog.
    for (int units : {0, 1}) {
        s.app->GetSettings().SetDisplayUnits(units);
        QStringList& labels = units == 0 ? metric : english;
        s.Properties(
            pipe,
            [&](CDialog* d) {
                for (int id : {IDC_LENGTH_UNIT, IDC_DIAMETER_UNIT, IDC_ROUGHNESS_UNIT,
                               IDC_HEATTRANS_UNIT, IDC_TEMP_UNIT})
                    labels << AfxGetControlText(d->GetDlgItem(id));
                d->grab().save(QDir(kArtifacts)
                                   .filePath(units ? "pipeline_dialog_english.png"
                                                   : "pipeline_dialog_metric.png"));
            },
            IDCANCEL);
    }
    // Metric: length in m, diameter and roughness in mm, heat transfer in W/m2K, temperature in
    // °C. English: ft, in, in, Btu/hft2F and °F.
    EXPECT_EQ(metric, (QStringList{"m", "mm", "mm", "W/m2K", "\u00B0C"}));
    EXPECT_EQ(english, (QStringList{"ft", "in", "in", "Btu/hft2F", "\u00B0F"}));
}

// ------------------------------------------- editing, checking, saving

TEST_F(Program, ScriptedScenarioInEnglishUnitsVerifiesSavesAndReopens) {
    // Every value below is typed in English units, chosen to land on round metric values. For
    // example, 328.084 ft is 100 m, 122 °F is 50 °C, 20 in is 0.508 m, and 725.189 psi x 6894.757
    // Pa/psi is about 5,000,002 Pa.
    s.app->GetSettings().SetDisplayUnits(1);
    Line l = DrawLine();
    s.Properties(l.inlet, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_LABEL, "North");
        ScenarioScript::SetText(d, IDC_DEPTH, "328.084");   // ft
        ScenarioScript::SetText(d, IDC_FLOWRATE, "3.5e7");  // scf/d
        ScenarioScript::SetText(d, IDC_TEMP, "122");        // degF
        ScenarioScript::SetText(d, IDC_CLOSINGTIME, "600");
    });
    s.Properties(l.pipe, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_LABEL, "Export");
        ScenarioScript::SetText(d, IDC_LENGTH, "32808.4");  // ft
        ScenarioScript::SetText(d, IDC_DIAMETER, "20");     // in
    });
    s.Properties(l.outlet, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_LABEL, "Platform");
        ScenarioScript::SetText(d, IDC_DEPTH, "328.084");
        ScenarioScript::SetText(d, IDC_PRESSURE, "725.189");  // psi
    });
    s.Properties(l.leak, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_DISTANCE, "16404.2");
        ScenarioScript::SetText(d, IDC_DIAMETER, "4");
        ScenarioScript::SetText(d, IDC_DEPTH, "328.084");
    });
    // Internal units: metres, pascals, degrees Celsius.
    EXPECT_NEAR(as_point_object(l.inlet)->depth, 100.0, 1e-3);
    EXPECT_NEAR(as_point_object(l.inlet)->temp, 50.0, 1e-3);
    EXPECT_NEAR(as_pipeline(l.pipe)->length, 10000.0, 0.01);
    EXPECT_NEAR(as_pipeline(l.pipe)->diameter, 0.508, 1e-6);
    EXPECT_NEAR(as_point_object(l.outlet)->pressure, 5.0e6, 5.0);
    EXPECT_NEAR(as_spill_point(l.leak)->distance, 5000.0, 0.01);
    EXPECT_NEAR(as_spill_point(l.leak)->diameter, 0.1016, 1e-6);
    // Verify Layout needs a confirmed gas composition before it can pass.
    SetMethane();
    ASSERT_TRUE(s.Doc()->Components().comps_confirmed);

    boxes.Clear();
    s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
    // A complete network gets exactly this one message from the string table, with the information
    // icon, and the model is marked validated.
    ASSERT_EQ(boxes.Texts(), QStringList{AfxLoadString(16101)});
    EXPECT_EQ(boxes.Boxes()[0].icon, unsigned(MB_ICONINFORMATION));
    EXPECT_TRUE(s.Doc()->ReleaseModel().IsValidated());
    s.Main()->MDIGetActive()->resize(900, 560);
    s.Main()->grab().save(QDir(kArtifacts).filePath("main_frame_network.png"));

    const QString path = Path("north.zef");
    SaveAs(path);
    EXPECT_FALSE(s.Doc()->IsModified());
    EXPECT_EQ(s.Doc()->GetTitle(), "north.zef");
    boxes.Clear();
    // Closing the saved scenario asks nothing, so the recorder stays empty.
    s.Main()->MDIGetActive()->close();
    EXPECT_TRUE(boxes.Texts().isEmpty());  // saved: no prompt
    // Posted deferred deletes are run so the closed window is really destroyed before the child
    // windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(s.Children(), 0);

    ASSERT_NE(s.app->OpenDocumentFile(path), nullptr);
    // Objects come back in whatever order the file holds them, so they are found by type name.
    // Anything that is not an inlet, pipeline or outlet is taken to be the leak.
    GList* objects = s.Diagram()->active_layer->objects;
    ASSERT_EQ(g_list_length(objects), 4u);
    diagram_object *inlet = nullptr, *pipe = nullptr, *outlet = nullptr, *leak = nullptr;
    for (GList* i = objects; i; i = i->next) {
        auto* o = static_cast<diagram_object*>(i->data);
        const QString type = o->type->name;
        (type == FLOW_INLET_TYPE    ? inlet
         : type == PIPELINE_TYPE    ? pipe
         : type == FLOW_OUTLET_TYPE ? outlet
                                    : leak) = o;
    }
    ASSERT_TRUE(inlet && pipe && outlet && leak);
    // Values, label, connections and gas composition must all survive the round trip through the
    // file.
    EXPECT_EQ(as_point_object(inlet)->closingtime, 600);
    EXPECT_NEAR(as_point_object(inlet)->depth, 100.0, 1e-3);
    EXPECT_NEAR(as_pipeline(pipe)->length, 10000.0, 0.01);
    EXPECT_NEAR(as_point_object(outlet)->pressure, 5.0e6, 5.0);
    EXPECT_NEAR(as_spill_point(leak)->diameter, 0.1016, 1e-6);
    char* label = text_get_string(object_label(inlet));
    EXPECT_STREQ(label, "North");
    g_free(label);
    EXPECT_TRUE(connectedTo(pipe, 0, inlet));
    EXPECT_TRUE(connectedTo(pipe, 1, outlet));
    // The leak must hang on the reopened pipeline, not on a stale object.
    EXPECT_EQ(as_spill_point(leak)->custom_handle.connected_to->object, pipe);
    ASSERT_EQ(s.Doc()->Components().components.size(), 1u);
    EXPECT_EQ(s.Doc()->Components().components[0].compid, "C1");
    // A freshly opened file is not modified, and it verifies again with the same message.
    EXPECT_FALSE(s.Doc()->IsModified());
    boxes.Clear();
    s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
    EXPECT_EQ(boxes.Texts(), QStringList{AfxLoadString(16101)});
}

// The fluid the runs use changes only by the user's visible choice; the
// black-oil inlet rate is entered as the liquid rate the run reads, in
// either unit system.
TEST_F(Program, TheRunsUseTheChosenFluidAndABlackOilInletTakesItsLiquidRate) {
    Line l = DrawLine();
    // The caption is found as the label whose buddy is the rate field, because the caption text is
    // what switches between gas and liquid.
    const auto rateCaption = [](CDialog* d) {
        const QWidget* edit = d->GetDlgItem(IDC_FLOWRATE);
        for (const QLabel* label : d->findChildren<QLabel*>())
            if (label->buddy() == edit) return label->text();
        return QString();
    };
    const auto unitOf = [](CDialog* d) {
        return AfxGetControlText(d->GetDlgItem(IDC_FLOWRATE_UNIT));
    };
    // A new scenario starts with the gas composition: the inlet takes a gas rate.
    EXPECT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), FLUID_GAS_COMPOSITION);
    s.Properties(l.inlet, [&](CDialog* d) {
        EXPECT_EQ(rateCaption(d), "Total gas &flow rate:");
        EXPECT_EQ(unitOf(d), "Sm3/d");
        ScenarioScript::SetText(d, IDC_LABEL, "Wellhead");
        ScenarioScript::SetText(d, IDC_DEPTH, "120");
        ScenarioScript::SetText(d, IDC_TEMP, "60");
    });
    s.Properties(l.pipe, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_LENGTH, "8000");
        ScenarioScript::SetText(d, IDC_DIAMETER, "254");
    });
    s.Properties(l.outlet, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_LABEL, "Platform");
        ScenarioScript::SetText(d, IDC_DEPTH, "120");
        ScenarioScript::SetText(d, IDC_PRESSURE, "20");
    });
    s.Properties(l.leak, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_DISTANCE, "4000");
        ScenarioScript::SetText(d, IDC_DIAMETER, "50");
        ScenarioScript::SetText(d, IDC_DEPTH, "120");
    });

    // OK on the black oil without the box keeps its values, not the class.
    s.WithDialog(ID_SCENARIO_FLUID, [](CDialog* d) {
        // The in-use text comes from the string table, and it differs between the fluid in use and
        // the other one. The use-for-runs box is enabled while the runs use another fluid.
        EXPECT_EQ(AfxGetControlText(d->GetDlgItem(CFluidPropsDlg::IDC_FLUID_IN_USE)),
                  AfxLoadString(16292));
        EXPECT_TRUE(d->GetDlgItem(CFluidPropsDlg::IDC_USE_FOR_RUNS)->isEnabled());
        ScenarioScript::SetText(d, CFluidPropsDlg::IDC_GAS_DENSITY, "0.85");
        ScenarioScript::SetText(d, CFluidPropsDlg::IDC_OIL_DENSITY, "850");
        ScenarioScript::SetText(d, CFluidPropsDlg::IDC_GOR, "120");
        ScenarioScript::SetText(d, CFluidPropsDlg::IDC_WATER_CUT, "10");
    });
    // OK with the box unchecked keeps the four numbers (oil density 850), but the runs still use
    // the gas.
    EXPECT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), FLUID_GAS_COMPOSITION);
    EXPECT_FLOAT_EQ(s.Doc()->BlackOil().oil_density, 850.0f);
    // Checking the box makes the runs use it.
    s.WithDialog(ID_SCENARIO_FLUID, [](CDialog* d) {
        // Checking the box and pressing OK switches the runs to black oil.
        d->Item<QCheckBox>(CFluidPropsDlg::IDC_USE_FOR_RUNS)->setChecked(true);
    });
    EXPECT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), FLUID_BLACK_OIL);
    s.WithDialog(
        ID_SCENARIO_FLUID,
        [](CDialog* d) {
            EXPECT_EQ(AfxGetControlText(d->GetDlgItem(CFluidPropsDlg::IDC_FLUID_IN_USE)),
                      AfxLoadString(16291));
            EXPECT_TRUE(d->Item<QCheckBox>(CFluidPropsDlg::IDC_USE_FOR_RUNS)->isChecked());
            // Once black oil is in use, its box shows checked and cannot be unchecked here.
            // Switching back goes through the gas dialog, as the end of this test does.
            EXPECT_FALSE(d->GetDlgItem(CFluidPropsDlg::IDC_USE_FOR_RUNS)->isEnabled());
        },
        IDCANCEL);

    // 5000 Sm3/d of liquid: 4500 Sm3 of oil at 850 kg/Sm3 with 120 Sm3/Sm3
    // of gas at 0.85 kg/Sm3, and 500 m3 of water at 1020 kg/m3, per day:
    // (3 825 000 + 459 000 + 510 000) kg / 86 400 s = 55.486 kg/s.
    const double liquidKgPerS = 4794000.0 / 86400.0;
    s.Properties(l.inlet, [&](CDialog* d) {
        EXPECT_EQ(rateCaption(d), "Total liquid &flow rate:");
        EXPECT_EQ(unitOf(d), "Sm3/d");
        ScenarioScript::SetText(d, IDC_FLOWRATE, "5000");
    });
    boxes.Clear();
    s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
    ASSERT_EQ(boxes.Texts(), QStringList{AfxLoadString(16101)});
    ASSERT_NE(s.Doc()->ReleaseModel().GetInput(), nullptr);
    // QIN[0] in the model's input is the mass rate the run reads for the inlet; after Verify
    // Layout it must equal the worked liquid rate.
    EXPECT_NEAR(s.Doc()->ReleaseModel().GetInput()->bnd.QIN[0], liquidKgPerS, 1e-3);

    // English units: the same liquid rate reads 31 449 bbl/d (1 bbl is
    // 0.158987294928 m3); 62 898 bbl/d typed in is 10 000 Sm3/d.
    s.app->GetSettings().SetDisplayUnits(1);
    s.Properties(l.inlet, [&](CDialog* d) {
        EXPECT_EQ(rateCaption(d), "Total liquid &flow rate:");
        EXPECT_EQ(unitOf(d), "bbl/d");
        // In English units the same 5000 Sm3/d reads 5000 / 0.158987294928, which is 31,449.05
        // bbl/d.
        EXPECT_NEAR(AfxGetControlText(d->GetDlgItem(IDC_FLOWRATE)).toDouble(), 31449.05, 0.1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(d->grab().save(QDir(kArtifacts).filePath("dialog_flow_inlet_black_oil.png")));
        // 62,898.1077 bbl/d is 10,000 Sm3/d. The stored rate must be that, and the mass rate
        // double the one above.
        ScenarioScript::SetText(d, IDC_FLOWRATE, "62898.1077");
    });
    EXPECT_NEAR(network::Value(l.inlet, "flowrate"), 10000.0, 0.01);
    boxes.Clear();
    s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
    ASSERT_EQ(boxes.Texts(), QStringList{AfxLoadString(16101)});
    EXPECT_NEAR(s.Doc()->ReleaseModel().GetInput()->bnd.QIN[0], 2.0 * liquidKgPerS, 2e-3);
    // The display goes back to metric for the rest of the test.
    s.app->GetSettings().SetDisplayUnits(0);

    // Verify Layout builds the tables as the library's black-oil routine does
    // for the same four numbers (no gas composition is asked for).
    const orvane::ReleaseInput* input = s.Doc()->ReleaseModel().GetInput();
    CBlackOilModel& oil = s.Doc()->BlackOil();
    EXPECT_TRUE(oil.confirmed);
    EXPECT_FLOAT_EQ(oil.gas_oil_ratio, 120.0f);
    EXPECT_FLOAT_EQ(oil.water_cut, 10.0f);
    // The expected tables start as a copy of what Verify Layout built. Any part that BLACKOIL does
    // not write is then already equal, and the byte comparison judges only what the routine
    // produces.
    auto expected = std::make_unique<PVTBLK>(input->pvt);
    // BLACKOIL takes every argument by pointer, so the four numbers are copied into local floats
    // rather than passing the model's own fields.
    float gasDensity = oil.gas_density, oilDensity = oil.oil_density, gor = oil.gas_oil_ratio,
          waterCut = oil.water_cut;
    int32_t ierr = 0;
    char msg[1024] = {};
    // The message buffer and its size go in together, and ierr must come back 0 before the tables
    // are compared.
    BLACKOIL(&gasDensity, &oilDensity, &gor, &waterCut, expected.get(), &ierr, msg, sizeof msg);
    ASSERT_EQ(ierr, 0);
    // Verify Layout's tables must match the library's own result byte for byte.
    EXPECT_EQ(std::memcmp(&input->pvt, expected.get(), sizeof(PVTBLK)), 0);

    // The class is saved and comes back.
    const QString path = Path("black_oil.zef");
    SaveAs(path);
    // Closed and its deferred deletes run, so the reopen below reads the file and not the open
    // document.
    s.Main()->MDIGetActive()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(s.app->OpenDocumentFile(path), nullptr);
    // The fluid choice is saved with the scenario and comes back from the file.
    EXPECT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), FLUID_BLACK_OIL);

    // A composition entered without the box is kept for later; with it, the
    // runs switch back to the gas.
    s.WithDialog(ID_SCENARIO_GAS_COMPOSITION, [](CDialog* d) {
        EXPECT_EQ(AfxGetControlText(d->GetDlgItem(CGasPropsDlg::IDC_FLUID_IN_USE)),
                  AfxLoadString(16294));
        // A composition entered with the box unchecked is confirmed and kept, but the runs stay on
        // black oil. Checking the box then switches them back to the gas.
        ScenarioScript::SetFractions(d, {{"C1", "100"}});
    });
    EXPECT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), FLUID_BLACK_OIL);
    EXPECT_TRUE(s.Doc()->Components().comps_confirmed);
    s.WithDialog(ID_SCENARIO_GAS_COMPOSITION, [](CDialog* d) {
        d->Item<QCheckBox>(CGasPropsDlg::IDC_USE_FOR_RUNS)->setChecked(true);
    });
    EXPECT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), FLUID_GAS_COMPOSITION);
    // The modified flag is cleared so the fixture meets no unsaved changes at the end.
    s.Doc()->SetModifiedFlag(false);
}

TEST_F(Program, SavePromptOfTheLastScenarioWindow) {
    const QString path = Path("prompt.zef");
    s.Add(ID_TOOL_JUNCTION, {1, 1});
    SaveAs(path);
    // The saved file's bytes are kept, so that answering No can be shown to leave the file
    // untouched.
    const QByteArray saved = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    s.Add(ID_TOOL_JUNCTION, {4, 1});
    ASSERT_TRUE(s.Doc()->IsModified());
    // A summary window does not keep the scenario alive without its diagram.
    s.Main()->ExecuteCommand(ID_WINDOW_NEW_SUMMARY);
    s.Main()->MDIActivate(
        qobject_cast<CMDIChildWnd*>(s.Main()->MdiArea()->subWindowList().front()));

    // Each answer is queued before the close, because the prompt is answered from the queue as it
    // appears. Cancel keeps both windows open.
    boxes.Answer(IDCANCEL);
    s.Main()->MdiArea()->subWindowList().front()->close();
    EXPECT_EQ(s.Children(), 2);
    EXPECT_EQ(boxes.Texts(), QStringList{"Save changes to prompt.zef?"});

    // No closes the diagram, and the summary window goes with it: no child windows remain and the
    // file is unchanged.
    boxes.Answer(IDNO);
    s.Main()->MdiArea()->subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s.Children(), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved);

    ASSERT_NE(s.app->OpenDocumentFile(path), nullptr);
    s.Add(ID_TOOL_PIPEJOIN, {6, 1});
    // Yes saves before closing. The reopened file then holds the first junction and the new
    // connection, but not the junction that No discarded.
    boxes.Answer(IDYES);
    s.Main()->MdiArea()->subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s.Children(), 0);
    // The first junction and the connection; the discarded junction is gone.
    ASSERT_NE(s.app->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(g_list_length(s.Diagram()->active_layer->objects), 2u);
}

// A named pipe under a scenario's name, chosen with File > Open and given
// at the start: refused at once, with one message that says what it is.
// Were the open to wait for a writer, one would come after 20 s, and the
// empty read would be said otherwise.
TEST_F(Program, ANamedPipeUnderAScenarioSNameIsRefusedWithoutWaiting) {
    const QString fifo = Path("pipe.zef");
    const QByteArray name = QFile::encodeName(fifo);
    // A FIFO with a scenario's extension. Opening it for reading normally waits until a writer
    // opens it.
    ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
    std::atomic<bool> done{false};
    // The writer thread waits up to 200 x 100 ms, which is 20 s, unless told to stop earlier. It
    // then opens the FIFO without blocking, which would release a reader stuck waiting on it.
    // Without a reader, that non-blocking open fails, and the thread just ends.
    std::thread writer([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const QStringList refused{"Error loading diagram " + fifo +
                              ".\nIt is a named pipe, not a file; it was not opened."};
    // File Open is given the FIFO's path, just as Save As is given a path above.
    AfxSetFileNameHandler([fifo](bool, QString& p, const QString&) {
        p = fifo;
        return true;
    });
    boxes.Clear();
    const int windows = s.Children();
    s.Main()->ExecuteCommand(ID_FILE_OPEN);
    AfxSetFileNameHandler({});
    EXPECT_EQ(boxes.Texts(), refused);
    // The refused open adds no window.
    EXPECT_EQ(s.Children(), windows);
    // The program is ended so that the start-with-a-file case below runs in a new instance.
    s.app->ExitInstance();

    // The start, as from a file manager: the program does not start with a
    // file it cannot open.
    boxes.Clear();
    ScenarioScript again;
    EXPECT_FALSE(again.Start({fifo}));
    // The writer is told to stop once the start has returned, and it is joined before the messages
    // are checked.
    done = true;
    writer.join();
    EXPECT_EQ(boxes.Texts(), refused);
}

// The final rename of a save (onto the scenario's own name) refused.
int refusedFinalRename(const char* from, const char* to) {
    // Any rename onto a name ending in ".zef" fails with EACCES. Other targets, such as
    // "kept.zef~", go through to g_rename.
    if (g_str_has_suffix(to, ".zef")) {
        errno = EACCES;
        return -1;
    }
    return g_rename(from, to);
}

TEST_F(Program, AFailedSaveNamesTheStepAndTheReasonAndKeepsTheScenario) {
    const QString path = Path("kept.zef");
    s.Add(ID_TOOL_JUNCTION, {1, 1});
    SaveAs(path);
    auto contents = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray saved = contents();
    s.Add(ID_TOOL_JUNCTION, {4, 1});
    boxes.Clear();
    // The rename hook is in place only for this one save and is reset to the default right after.
    diagram_file_set_rename_function(refusedFinalRename);
    s.Main()->ExecuteCommand(ID_FILE_SAVE);
    diagram_file_set_rename_function(nullptr);

    // The library's box with the step and the reason, and no other.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.Boxes()[0].icon, unsigned(MB_ICONERROR));
    // The message names the rename step, the temporary file in the scenario's folder (named
    // "__zef" plus six word characters), the target, and the system's text for EACCES, and it ends
    // with ".\n".
    const QRegularExpression expected(
        "^Couldn't rename: '" + QRegularExpression::escape(dir.path()) + "/__zef\\w{6}' to '" +
        QRegularExpression::escape(path) +
        "': " + QRegularExpression::escape(QString::fromUtf8(g_strerror(EACCES))) + "\\.\n$");
    EXPECT_TRUE(expected.match(boxes.Texts()[0]).hasMatch())
        << boxes.Texts().join(" | ").toStdString();
    // The file on disk keeps the last saved bytes, and the document stays modified, so the changes
    // are not lost.
    EXPECT_EQ(contents(), saved);
    EXPECT_TRUE(s.Doc()->IsModified());
    // The backup, kept before the rename, is the version still in place.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"kept.zef", "kept.zef~"}));
}

// The write of a save that ends in a failure of its own (here the memory
// running out as the new file is put in place) is said in one message with
// that failure; the scenario and its folder are as they were.
int renameOutOfMemory(const char*, const char*) { throw std::bad_alloc(); }

TEST_F(Program, ASaveWhoseWriteFailsSaysWhyInOneMessage) {
    const QString path = Path("kept.zef");
    s.Add(ID_TOOL_JUNCTION, {1, 1});
    SaveAs(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    s.Add(ID_TOOL_JUNCTION, {4, 1});
    boxes.Clear();
    // Throwing bad_alloc from the rename step makes the save fail with an exception rather than
    // with an error code.
    diagram_file_set_rename_function(renameOutOfMemory);
    s.Main()->ExecuteCommand(ID_FILE_SAVE);
    diagram_file_set_rename_function(nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.Boxes()[0].icon, unsigned(MB_ICONERROR));
    // The failure is reported as a save failure naming the file, with the system's text for ENOMEM
    // and no step name. The folder and the document are left as they were.
    EXPECT_EQ(boxes.Texts()[0],
              "Couldn't save: '" + path + "': " + QString::fromLocal8Bit(std::strerror(ENOMEM)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    EXPECT_TRUE(s.Doc()->IsModified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"kept.zef", "kept.zef~"}));
}

TEST_F(Program, VerifyLayoutReportsTheFirstProblem) {
    // A lone inlet is not a complete network. Verify gives one error message that differs from the
    // success text, and the model is not validated.
    s.Add(ID_TOOL_INLET, {1, 1});
    SetMethane();
    boxes.Clear();
    s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, unsigned(MB_ICONERROR));
    EXPECT_NE(boxes.Texts()[0], AfxLoadString(16101));
    EXPECT_FALSE(boxes.Texts()[0].isEmpty());
    EXPECT_FALSE(s.Doc()->ReleaseModel().IsValidated());
}

TEST_F(Program, AVerifyLayoutErrorSelectsItsObjectAndScrollsToIt) {
    // A long line whose middle lies out of sight of a small window scrolled
    // to the top left, and a stray junction further out.
    diagram_object* inlet = s.Add(ID_TOOL_INLET, {1, 1});
    // The outlet and the stray junction lie far to the bottom right, out of sight of the small
    // window once it is scrolled to the top left.
    diagram_object* outlet = s.Add(ID_TOOL_OUTLET, {60, 40});
    diagram_object* pipe = s.AddPipeline(ScenarioScript::CpOf(inlet, ScenarioScript::RIGHT),
                                         ScenarioScript::CpOf(outlet, ScenarioScript::LEFT));
    s.AddLeak({30, 25}, pipe);
    as_pipeline(pipe)->length = 1000;
    diagram_object* stray = s.Add(ID_TOOL_JUNCTION, {70, 50});
    SetMethane();
    s.Main()->MDIGetActive()->resize(420, 320);
    QCoreApplication::processEvents();
    CScenarioView* view = s.View();
    auto inSight = [view](diagram_object* obj) {
        const Rectangle& b = obj->bounding_box;
        return view->viewport()->rect().contains(
            view->DiagramToClient({(b.left + b.right) / 2, (b.top + b.bottom) / 2}));
    };
    const struct {
        const char* name;
        // Each damage function returns the object its message is about, which must end up selected
        // and in sight.
        std::function<diagram_object*()> damage;  // returns the object the message is about
        QString message;
    } cases[] = {
        {"a stray junction away from the network", [&] { return stray; }, AfxLoadString(16103)},
        {"a pipeline diameter of 0, as a file may hold it",
         [&] {
             // The stray junction is deleted first, so that its own error does not come before the
             // pipeline's.
             s.Select(stray);
             s.Main()->ExecuteCommand(ID_EDIT_CLEAR);
             // The diameter is written directly, as a file may hold it; the dialog would refuse 0.
             as_pipeline(pipe)->diameter = 0;
             return pipe;
         },
         QStringLiteral("The pipeline's diameter is 0 mm; it must be greater than 0 mm.")},
    };
    for (const auto& c : cases) {
        diagram_object* expected = c.damage();
        // Another object is selected and the view scrolled to the origin, so both selecting and
        // scrolling have to be done by the check itself.
        s.Select(inlet);
        view->ScrollToPosition({0, 0});
        ASSERT_FALSE(inSight(expected)) << c.name;
        boxes.Clear();
        s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
        // join("") turns no message into an empty string, so a missing message shows as a mismatch
        // rather than an error.
        EXPECT_EQ(boxes.Texts().join(""), c.message) << c.name;
        EXPECT_EQ(s.Selected(), expected) << c.name;
        EXPECT_TRUE(inSight(expected)) << c.name;
    }
}

TEST(ScenarioPaths, BaseCutsOnlyTheFileExtension) {
    const struct {
        const char* path;
        const char* base;
    } cases[] = {{"/data/net.zef", "/data/net"},
                 {"/data/run.v2/net", "/data/run.v2/net"},
                 {"/data/net.1.zef", "/data/net.1"},
                 {"net", "net"},
                 {"", ""},
                 {"/a/.zef", "/a/"}};
    // Only a trailing ".zef" on the file name is cut. For example, "/data/net.1.zef" gives
    // "/data/net.1", a dot in a folder name such as "run.v2" stays, and "/a/.zef" gives "/a/". An
    // empty path stays empty.
    for (const auto& c : cases) EXPECT_EQ(ScenarioBasePath(c.path), QString(c.base)) << c.path;
}

// ------------------------------------------------------------ printing

TEST_F(Program, PrintingGivesOnePageWithoutHandlesOrConnectionMarks) {
    Line l = DrawLine();
    // The pipeline is selected, so its handles are on screen and must be left out of the print.
    s.Select(l.pipe);
    const QString pdf = Path("print.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(s.View()->PrintTo(&printer));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Each PDF page object contains "/Type /Page". The lookahead skips "/Pages", the page-tree
    // node, so the count is the number of pages.
    const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    EXPECT_EQ(QString::fromLatin1(bytes).count(page), 1);

    // Only the RGB bits are compared; alpha is masked off with 0xffffff.
    const auto countColour = [](const QImage& img, QRgb colour) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
        return n;
    };
    const QRgb handleGreen = qRgb(0, 255, 0);
    const QRgb connectionCross = qRgb(102, 102, 255);
    // The same view is rendered twice: once as for the screen, which shows handles and connection
    // marks, and once as for printing, which must show neither.
    QImage screen = s.View()->RenderImage(false);
    QImage print = s.View()->RenderImage(true);
    screen.save(QDir(kArtifacts).filePath("view_screen.png"));
    print.save(QDir(kArtifacts).filePath("view_print.png"));
    // Handles may be drawn green or red, so on screen either colour counts.
    EXPECT_GT(countColour(screen, handleGreen) + countColour(screen, qRgb(255, 0, 0)), 0);
    EXPECT_GT(countColour(screen, connectionCross), 0);
    EXPECT_EQ(countColour(print, handleGreen), 0);
    EXPECT_EQ(countColour(print, connectionCross), 0);
    // The drawing itself is there: black pipe and symbol pixels.
    EXPECT_GT(countColour(print, qRgb(0, 0, 0)), 50);
}

// ------------------------------------------------------------- pictures

TEST_F(Program, PicturesOfEveryDialog) {
    // The pictures are taken with English units shown.
    s.app->GetSettings().SetDisplayUnits(1);
    Line l = DrawLine();
    diagram_object* junction = s.Add(ID_TOOL_JUNCTION, {4, 8});
    diagram_object* join = s.Add(ID_TOOL_PIPEJOIN, {8, 8});
    // Returns a hook that saves a picture of the dialog under the given name. Events are processed
    // first so the dialog is fully laid out.
    const auto picture = [](const char* name) {
        return [name](CDialog* d) {
            QCoreApplication::processEvents();
            EXPECT_FALSE(d->grab().save(QDir(kArtifacts).filePath(QString(name) + ".png")) == false)
                << name;
        };
    };
    s.Properties(l.inlet, picture("dialog_flow_inlet"), IDCANCEL);
    s.Properties(l.outlet, picture("dialog_flow_outlet"), IDCANCEL);
    s.Properties(junction, picture("dialog_junction"), IDCANCEL);
    s.Properties(join, picture("dialog_connection"), IDCANCEL);
    s.Properties(l.pipe, picture("dialog_pipeline"), IDCANCEL);
    s.Properties(l.leak, picture("dialog_leakage"), IDCANCEL);
    s.WithDialog(ID_SCENARIO_FLUID, picture("dialog_fluid_properties"), IDCANCEL);
    s.WithDialog(ID_SCENARIO_GAS_COMPOSITION, picture("dialog_gas_properties"), IDCANCEL);
    s.WithDialog(ID_APP_OPTIONS, picture("dialog_options"), IDCANCEL);
    s.WithDialog(ID_VIEW_ZOOM, picture("dialog_zoom"), IDCANCEL);
    // About is ended with OK; every other dialog is cancelled, so nothing in the scenario changes.
    s.WithDialog(ID_APP_ABOUT, picture("dialog_about"), IDOK);
    // A sample of the pictures is checked on disk by name.
    for (const char* name :
         {"dialog_flow_inlet", "dialog_leakage", "dialog_gas_properties", "dialog_about"})
        EXPECT_TRUE(QFile::exists(QDir(kArtifacts).filePath(QString(name) + ".png"))) << name;
}

// ------------------------------------------------------------- examples

TEST(Examples, TheShippedScenariosOpenAndCheck) {
    const struct {
        const char* file;
        unsigned objects;
        bool blackOil, composition;
        // fluidClass is what the runs use after opening. blackOil is whether the black-oil model
        // is confirmed, which is read only after Verify Layout.
        int fluidClass;  // the fluid the runs use
    } cases[] = {{"oil_line.zef", 4, true, true, FLUID_GAS_COMPOSITION},
                 {"two_inlets_junction.zef", 8, false, true, FLUID_GAS_COMPOSITION},
                 {"gas_export.zef", 6, false, true, FLUID_GAS_COMPOSITION},
                 {"black_oil_line.zef", 4, true, false, FLUID_BLACK_OIL}};
    // One program instance opens every example in turn.
    ScriptedMessageBoxes boxes;
    ScenarioScript s;
    ASSERT_TRUE(s.Start());
    for (const auto& c : cases) {
        const QString path = QStringLiteral(ORVANE_SOURCE_DIR "/examples/scenarios/") + c.file;
        ASSERT_NE(s.app->OpenDocumentFile(path), nullptr) << c.file;
        EXPECT_EQ(g_list_length(s.Diagram()->active_layer->objects), c.objects) << c.file;
        EXPECT_EQ(s.Doc()->Components().comps_confirmed, c.composition) << c.file;
        EXPECT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), c.fluidClass) << c.file;
        boxes.Clear();
        s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
        // Every shipped example must pass Verify Layout with the single success message.
        EXPECT_EQ(boxes.Texts(), QStringList{AfxLoadString(16101)}) << c.file;
        EXPECT_EQ(s.Doc()->BlackOil().confirmed, c.blackOil) << c.file;
        if (c.blackOil) {
            EXPECT_FLOAT_EQ(s.Doc()->BlackOil().oil_density, 850.0f) << c.file;
        }
        s.Doc()->SetModifiedFlag(false);
    }
}

TEST_F(Program, ContextMenuAndDoubleClick) {
    diagram_object* junction = s.Add(ID_TOOL_JUNCTION, {2, 2});
    s.Select(junction);
    // The menu is built for the selected junction, and the test owns it.
    std::unique_ptr<QMenu> menu(s.View()->CreateContextMenu());
    EXPECT_EQ(menu->objectName(), "602");
    QList<int> ids;
    // Separators are recorded as 0, so the order of commands and separators is compared in one
    // list.
    for (QAction* a : menu->actions()) ids << (a->isSeparator() ? 0 : a->data().toInt());
    EXPECT_EQ(ids, (QList<int>{ID_OBJECT_PROPERTIES, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                               ID_EDIT_CLEAR, 0, ID_OBJECT_TO_BACK, ID_OBJECT_TO_FRONT}));
    // Properties is the menu's default action, the one a double click also runs.
    EXPECT_EQ(menu->defaultAction(), s.Main()->FindCommand(ID_OBJECT_PROPERTIES));
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        EXPECT_FALSE(s.Main()->FindCommand(id)->isEnabled()) << id;
    EXPECT_TRUE(s.Main()->FindCommand(ID_OBJECT_PROPERTIES)->isEnabled());

    // A double click opens the object's properties.
    int opened = 0;
    // The hook counts each modal dialog as it opens and checks its template id. One double click
    // must open exactly one dialog.
    CDialog::SetModalHook([&](CDialog* d) {
        ++opened;
        EXPECT_EQ(d->GetTemplateId(), 612);
    });
    const QPointF at = s.View()->DiagramToClient(junction->position);
    // A synthetic double-click event at the junction's position in viewport pixels, sent straight
    // to the viewport.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, s.View()->viewport()->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s.View()->viewport(), &dbl);
    CDialog::SetModalHook({});
    EXPECT_EQ(opened, 1);
}

TEST_F(Program, SendToBackAndBringToFrontReorderAndModify) {
    diagram_object* a = s.Add(ID_TOOL_JUNCTION, {1, 1});
    diagram_object* b = s.Add(ID_TOOL_PIPEJOIN, {4, 1});
    s.Doc()->SetModifiedFlag(false);
    s.Select(b);
    // Send to Back puts b first in the layer's list and marks the scenario modified. Bring to
    // Front moves it away again, leaving a first.
    s.Main()->ExecuteCommand(ID_OBJECT_TO_BACK);
    EXPECT_EQ(g_list_nth_data(s.Diagram()->active_layer->objects, 0), b);
    EXPECT_TRUE(s.Doc()->IsModified());
    s.Main()->ExecuteCommand(ID_OBJECT_TO_FRONT);
    EXPECT_EQ(g_list_nth_data(s.Diagram()->active_layer->objects, 0), a);
}

namespace {

// What a user sees is what the network is: a leak clicked onto a pipeline with
// its tool hangs on the pipeline, and a pipeline end dropped 7 pixels from an
// inlet's point (where it looks attached) is attached, at any zoom; 20 pixels
// away it stays loose. Picture of the attached ends.
TEST_F(Program, LeakClickedOntoAPipelineAndAnEndNearAPointAreAttached) {
    diagram_object* in = s.Add(ID_TOOL_INLET, {1, 2});
    diagram_object* out = s.Add(ID_TOOL_OUTLET, {12, 2});
    diagram_object* pipe = s.AddPipeline(ScenarioScript::CpOf(in, ScenarioScript::RIGHT),
                                         ScenarioScript::CpOf(out, ScenarioScript::LEFT));
    ASSERT_NE(pipe, nullptr);
    // A click on the line a quarter along, away from its point in the middle.
    const Point a = pipe->handles[0]->pos, b = ScenarioScript::CpOf(pipe, 0);
    diagram_object* leak = s.Add(ID_TOOL_LEAKAGE, {(a.x + b.x) / 2, (a.y + b.y) / 2 + 0.05});
    ASSERT_NE(as_spill_point(leak), nullptr);
    connection_point* hung = as_spill_point(leak)->custom_handle.connected_to;
    ASSERT_NE(hung, nullptr) << "the leak was not attached";
    EXPECT_EQ(hung->object, pipe);

    CScenarioView* view = s.View();
    // The zoom in use is kept, so it can be restored before the picture is taken.
    const int shown = s.Doc()->GetZoom();
    for (const int zoom : {100, 50}) {
        SCOPED_TRACE(zoom);
        s.Doc()->SetZoom(zoom);
        view->UpdateScrollSizes();
        diagram_object* other = s.Add(ID_TOOL_INLET, {1, 8});
        const Point cp = ScenarioScript::CpOf(other, ScenarioScript::RIGHT);
        // SnapRadius is the view's reach, and it spans 8 pixels, so dividing by 8 gives one pixel
        // in diagram units at the current zoom.
        const double perPixel = view->SnapRadius() / 8.0;
        // On the diagonal: 7 pixels away, but beyond the library's own reach
        // (0.2 diagram units along x plus along y) at both zooms.
        const double step = 7 * perPixel / std::sqrt(2.0);
        EXPECT_GT(2 * step, CONNECTION_SNAP_DISTANCE);
        for (const int pixels : {7, 20}) {
            // Each new pipeline lies 3 units from the point, and its start is dragged to it. Seven
            // pixels straight from the point attaches, and 20 does not.
            diagram_object* line = s.AddPipeline({cp.x + 3, cp.y + 3}, {cp.x + 6, cp.y + 3});
            ASSERT_NE(line, nullptr);
            object_handle* start = line->handles[0];
            const double off = pixels * perPixel / std::sqrt(2.0);
            s.Drag(start->pos, {cp.x + off, cp.y + off});
            EXPECT_EQ(start->connected_to != nullptr, pixels == 7) << pixels << " px";
            if (start->connected_to) {
                // An attached end is moved exactly onto the point, not left where it was dropped.
                EXPECT_EQ(start->pos.x, cp.x);
            }
        }
    }
    // Zoom is restored before the picture, and the modified flag is cleared so the fixture meets
    // no unsaved changes.
    s.Doc()->SetZoom(shown);
    view->UpdateScrollSizes();
    s.Main()->grab().save(
        QStringLiteral(ORVANE_TEST_ARTIFACTS "/attached_leak_and_pipeline_end.png"));
    s.Doc()->SetModifiedFlag(false);
}

// A new pipeline started near an inlet's point and an end dragged there attach
// alike: the same screen distance gives the same outcome, here at 75 % zoom
// where a fixed diagram distance would be a few pixels. Offsets in screen
// pixels from the point, straight distance against a reach of 8 pixels.
TEST_F(Program, AStartedPipelineAndADraggedEndShareOneReach) {
    struct Case {
        int dx, dy;
        bool attaches;
    };
    // Distances are worked as straight-line pixel distances from the point, against a reach of 8.
    // For example, 5,5 gives 7.07 pixels and attaches, while 6,6 gives 8.49 and does not.
    const Case cases[] = {
        {7, 0, true},  {0, -7, true}, {5, 5, true},    // 7, 7, 7.07 px
        {9, 0, false}, {6, 6, false}, {0, 12, false},  // 9, 8.49, 12 px
    };
    CScenarioView* view = s.View();
    const int shown = s.Doc()->GetZoom();
    // At 75 % zoom, a fixed distance in diagram units would span only a few pixels. That makes the
    // difference between the two reaches show.
    s.Doc()->SetZoom(75);
    view->UpdateScrollSizes();
    double x = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " px");
        diagram_object* in = s.Add(ID_TOOL_INLET, {x, 2});
        ASSERT_NE(in, nullptr);
        const Point cp = ScenarioScript::CpOf(in, ScenarioScript::RIGHT);
        // The offset is applied in viewport pixels and mapped back to the diagram, so both the
        // started pipeline and the dragged end aim at the same screen point.
        const QPoint at = view->DiagramToClient(cp) + QPoint(c.dx, c.dy);
        const Point near = view->ClientToDiagram(at);

        // Started there with the tool.
        diagram_object* started = s.AddPipeline(near, {cp.x + 3, cp.y + 4});
        ASSERT_NE(started, nullptr);
        object_handle* first = started->handles[0];
        EXPECT_EQ(first->connected_to != nullptr, c.attaches) << "started";
        if (c.attaches) {
            EXPECT_EQ(first->connected_to, in->connections[ScenarioScript::RIGHT]);
            EXPECT_EQ(first->pos.x, cp.x);
            EXPECT_EQ(first->pos.y, cp.y);
        }

        // An end of another pipeline dragged there from elsewhere.
        diagram_object* other = s.AddPipeline({cp.x + 2, cp.y + 6}, {cp.x + 5, cp.y + 6});
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->handles[0]->connected_to, nullptr);
        s.Drag(other->handles[0]->pos, near);
        EXPECT_EQ(other->handles[0]->connected_to != nullptr, c.attaches) << "dragged";
        if (c.attaches) {
            EXPECT_EQ(other->handles[0]->connected_to, in->connections[ScenarioScript::RIGHT]);
            EXPECT_EQ(other->handles[0]->pos.x, cp.x);
        }
        // Each case gets its own inlet, 8 units further right, so earlier pipelines do not
        // interfere.
        x += 8;
    }
    s.Main()->grab().save(QStringLiteral(ORVANE_TEST_ARTIFACTS "/one_reach_at_75_percent.png"));
    s.Doc()->SetZoom(shown);
    view->UpdateScrollSizes();
    s.Doc()->SetModifiedFlag(false);
}

}  // namespace
