#ifndef NOTICERECORDER_H
#define NOTICERECORDER_H

#include "notice.h"

#include <QString>
#include <QVector>

// Takes the window's place for tests of the link alone (or of a window whose link notices a test
// reads instead of boxes): while alive it is the notice handler and records every notice the link
// raises, in order, as if the operator acknowledged each box at once.
class NoticeRecorder
{
public:
    struct Notice
    {
        NoticeKind kind;
        QString title;
        QString text;
    };

    NoticeRecorder()
    {
        setNoticeHandler([this](NoticeKind kind, const QString &title, const QString &text) {
            notices.append({kind, title, text});
        });
    }
    ~NoticeRecorder() { setNoticeHandler({}); }
    NoticeRecorder(const NoticeRecorder &) = delete;
    NoticeRecorder &operator=(const NoticeRecorder &) = delete;

    bool sawTitle(const QString &title) const
    {
        for (const Notice &notice : notices)
            if (notice.title == title)
                return true;
        return false;
    }

    QVector<Notice> notices;
};

#endif // NOTICERECORDER_H
