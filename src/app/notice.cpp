#include "notice.h"

#include <QDebug>

#include <utility>

namespace {
NoticeHandler &noticeHandler()
{
    static NoticeHandler handler;
    return handler;
}
} // namespace

void setNoticeHandler(NoticeHandler handler)
{
    noticeHandler() = std::move(handler);
}

void showNotice(NoticeKind kind, const QString &title, const QString &text)
{
    // A copy runs, so a handler that installs another does not destroy itself while it runs.
    if (const NoticeHandler handler = noticeHandler()) {
        handler(kind, title, text);
        return;
    }
    qDebug().noquote() << (kind == NoticeKind::Critical ? QStringLiteral("Critical: ")
                                                        : QStringLiteral("Warning: ")) +
                              title + QLatin1Char('\n') + text;
}
