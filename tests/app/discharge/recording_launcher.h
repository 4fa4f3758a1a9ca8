// A plot launcher that records what the program asked to start instead of starting it.
#pragma once

#include <QString>
#include <QStringList>

#include "plot_launch.h"

class RecordingLauncher : public CPlotLauncher {
public:
    void Start(const QString& path, const QStringList& args) override {
        program = path;
        arguments = args;
        ++starts;
    }
    // The file the viewer was asked to open.
    QString File() const { return arguments.value(0); }

    QString program;
    QStringList arguments;
    int starts = 0;
};
