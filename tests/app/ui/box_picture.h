#pragma once
// A message as the user sees it: shown in the program's own box and saved as
// a picture while the box is up, for a person to look at.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include "message_box.h"

// True when the box was shown and its picture saved as name in the test
// artifacts folder.
inline bool SaveMessageBoxPicture(const QString& text, unsigned icon, const QString& name) {
    QDir().mkpath(QStringLiteral(ORVANE_TEST_ARTIFACTS));
    const QString file = QDir(QStringLiteral(ORVANE_TEST_ARTIFACTS)).filePath(name);
    const MessageBoxHandler previous = AfxSetMessageBoxHandler({});
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        saved = box->grab().save(file);
        box->done(QMessageBox::Ok);
    });
    AfxMessageBox(text, icon);
    AfxSetMessageBoxHandler(previous);
    return saved;
}
