// Where the result files of a scenario lie, and the folder a run stages them
// in: one rule for the program, zef_run and the plot viewer.
//
// The results of "/data/net.zef" lie beside it under the base path
// "/data/net" (".plt", ".log", ".brn", ".dbs", ".dat"): the scenario's path
// up to the last "." of its file name ("/data/net.v2.zef" gives
// "/data/net.v2", "/data/run.v2/net" stays whole). A run stages them in the
// folder "/data/.net.run"; while a commit puts them in place, that folder
// holds its record "journal", and the files beside the scenario may be of
// two runs.
#pragma once

#include <QFileInfo>
#include <QString>

namespace run_folder {

// The base path of the scenario, or of one of its result files
// ("/data/net.plt" gives "/data/net" too).
inline QString BasePath(const QString& path) {
    const qsizetype sep = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot > sep ? path.left(dot) : path;
}

// The run folder of a base path ("/data/.net.run").
inline QString FolderOf(const QString& basePath) {
    const QFileInfo info(basePath);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".run");
}

// The record of a commit in progress, inside the run folder.
inline constexpr char JOURNAL[] = "journal";

inline QString JournalOf(const QString& basePath) {
    return FolderOf(basePath) + QLatin1Char('/') + QLatin1String(JOURNAL);
}

}  // namespace run_folder
