// Notices to the installed handler; to the console without one, after a stop signal and in the teardown.

#include "notice.h"

#include "quitsignals.h"
#include "terminate.h"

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
    // A copy runs, so a handler that installs another does not destroy itself while it runs. Once a
    // stop was requested, and during the teardown, nobody may be there to acknowledge a box: the
    // notice goes to the console.
    const NoticeHandler handler = noticeHandler();
    if (handler && !teardownRunning() && !terminationSignalReceived()) {
        handler(kind, title, text);
        return;
    }
    qDebug().noquote() << (kind == NoticeKind::Critical ? QStringLiteral("Critical: ")
                                                        : QStringLiteral("Warning: ")) +
                              title + QLatin1Char('\n') + text;
}
