/*
 * Derives every result file's path from the scenario path, writes the branch-name file the plot
 * viewer reads, and starts that viewer as a detached process. StartPlotViewer calls these in
 * order: the .brn file is written beside the results first, then the viewer gets the result file
 * and a /unit switch. The viewer is started through PlotLauncher, which SetPlotLauncher can
 * replace with another launcher.
 */
#include "plot_launch.h"

#include "nearfield_model.h"
#include "release_model.h"
#include "result_files.h"
#include "system_settings.h"
#include "units.h"

#include "message_ids.h"
#include "string_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>

// One rule for every result file of a scenario, the near-field model's.
QString ResultBasePath(const QString& scenarioPath) {
    return CNearFieldModel::MakeBaseName(scenarioPath);
}

QString ResultFilePath(const QString& scenarioPath, const char* ext) {
    return ResultBasePath(scenarioPath) + QLatin1String(ext);
}

// True only for an existing regular file with at least one byte, so an empty file counts as no
// result.
bool HasResultFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() > 0;
}

// One header line, then one "number name" line for each number from 0 through GetBranchCount,
// names in UTF-8; a branch the model cannot name reads as "<branch-N>".
QByteArray BranchNameFileText(const CReleaseModel& model, diagram_data* diagram) {
    QByteArray text("BranchNo Name\n");
    const int count = model.GetBranchCount();
    for (int i = 0; i <= count; ++i) {
        QString name;
        if (!model.GetBranchName(diagram, i, name)) name = QStringLiteral("<branch-%1>").arg(i);
        text += QByteArray::number(i) + ' ' + name.toUtf8() + '\n';
    }
    return text;
}

bool WriteBranchNameFile(const QString& path, const CReleaseModel& model, diagram_data* diagram,
                         CResultFiles* outer, QString* error) {
    return WriteBranchNameFile(path, BranchNameFileText(model, diagram), outer, error);
}

bool WriteBranchNameFile(const QString& path, const QByteArray& text, CResultFiles* outer,
                         QString* error) {
    // Written aside and put in place whole, under the scenario's run lock.
    CResultFiles files(ResultBasePath(path), outer);
    // The message is "<path>: <step> failed: <system message>" inside the localized text; errno
    // has to be read right after the call that failed, before anything else can change it.
    const auto failed = [&](const char* step, int code) {
        if (error)
            *error = AfxLoadString(IDS_BRANCH_NAMES_NOT_WRITTEN)
                         .arg(QStringLiteral("%1: %2 failed: %3")
                                  .arg(QDir::toNativeSeparators(path), QLatin1String(step),
                                       QString::fromLocal8Bit(std::strerror(code))));
        return false;
    };
    if (!files.IsLocked()) {
        if (error) *error = files.Error();
        return false;
    }
    // StagedFile writes to a side file of the locked set; nothing reaches the real name until
    // Commit below.
    StagedFile file(&files, path);
    if (!file.IsOpen()) return failed("create", errno);
    const char* step = "write";
    // Finish can replace step with the name of the stage that failed, so the message names that
    // stage.
    if (!file.Write(text.constData(), static_cast<size_t>(text.size())) || !file.Finish(&step))
        return failed(step, errno);
    if (!files.Commit({QStringLiteral(".brn")})) {
        if (error) *error = files.Error();
        return false;
    }
    return true;
}

void CProcessLauncher::Start(const QString& program, const QStringList& arguments) {
    QProcess::startDetached(program, arguments);
}

namespace {
CPlotLauncher* g_launcher = nullptr;
}

// A launcher set by SetPlotLauncher takes precedence; passing nullptr there returns to the
// built-in one that starts real processes.
CPlotLauncher& PlotLauncher() {
    static CProcessLauncher processLauncher;
    return g_launcher ? *g_launcher : processLauncher;
}

void SetPlotLauncher(CPlotLauncher* launcher) { g_launcher = launcher; }

QString PlotViewerPath() {
    const CSystemSettings* settings = AppSettings();
    // The directory is joined without a separator, so it has to end in one; without settings the
    // viewer is looked for in the current directory.
    const QString dir = settings ? settings->GetProgramDir() : QStringLiteral("./");
    return dir + QStringLiteral("Tessel");
}

void StartPlotViewer(const QString& scenarioPath, const char* ext, const CReleaseModel& model,
                     diagram_data* diagram, int displayUnits) {
    // A branch-name file that cannot be written only costs the viewer its
    // names; the viewer starts all the same.
    WriteBranchNameFile(ResultFilePath(scenarioPath, ".brn"), model, diagram);
    const QString unitSwitch = QStringLiteral("/unit=%1").arg(DisplayUnitIndex(displayUnits));
    PlotLauncher().Start(PlotViewerPath(), {ResultFilePath(scenarioPath, ext), unitSwitch});
}
