// Message boxes shown as the program shows them, to a person: each one the
// program raises while this lives is recorded (text, icon, buttons), shown in
// the program's own QMessageBox, pictured into the test-artifacts folder
// (PREFIX_1.png, PREFIX_2.png, ...) and answered with the queued buttons in
// turn, or with the box's default button once the queue is empty.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <vector>

#include "message_box.h"

class PicturedMessageBoxes {
public:
    struct Shown {
        QString text;
        unsigned icon;
        unsigned buttons;
        QString picture;  // the file it was pictured into ("" when it could not be)
    };

    explicit PicturedMessageBoxes(QString pathPrefix) : m_prefix(std::move(pathPrefix)) {
        m_previous = AfxSetMessageBoxHandler(
            [this](const QString& text, unsigned flags) { return Show(text, flags); });
    }
    ~PicturedMessageBoxes() { AfxSetMessageBoxHandler(m_previous); }
    PicturedMessageBoxes(const PicturedMessageBoxes&) = delete;
    PicturedMessageBoxes& operator=(const PicturedMessageBoxes&) = delete;

    void Answer(int button) { m_answers.push_back(button); }
    const std::vector<Shown>& Boxes() const { return m_shown; }
    QStringList Texts() const {
        QStringList texts;
        for (const Shown& s : m_shown) texts << s.text;
        return texts;
    }

private:
    static QMessageBox::StandardButton standardButton(int answer) {
        switch (answer) {
            case IDYES:
                return QMessageBox::Yes;
            case IDNO:
                return QMessageBox::No;
            case IDCANCEL:
                return QMessageBox::Cancel;
            case IDRETRY:
                return QMessageBox::Retry;
            default:
                return QMessageBox::Ok;
        }
    }

    int Show(const QString& text, unsigned flags) {
        Shown shown{text, flags & MB_ICONMASK, flags & MB_TYPEMASK, QString()};
        const QString file = QStringLiteral("%1_%2.png").arg(m_prefix).arg(m_shown.size() + 1);
        int answer = -1;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        // The program's own box, pictured once it is up and laid out.
        bool pictured = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll.stop();
            QCoreApplication::processEvents();
            pictured = box->grab().save(file);
            QAbstractButton* button =
                answer >= 0 ? box->button(standardButton(answer)) : box->defaultButton();
            if (button)
                button->click();
            else
                box->reject();
        });
        poll.start(10);
        const MessageBoxHandler self = AfxSetMessageBoxHandler({});
        const int result = AfxMessageBox(text, flags);
        AfxSetMessageBoxHandler(self);
        if (pictured) shown.picture = file;
        m_shown.push_back(shown);
        return result;
    }

    QString m_prefix;
    std::vector<Shown> m_shown;
    std::deque<int> m_answers;
    MessageBoxHandler m_previous;
};
