/*
 * Collects Qt log messages for every live ConsoleCapture. The first capture installs a shared
 * handler, which appends each message to all live captures and then passes it to the handler it
 * replaced; the last capture to go reinstalls that handler. One mutex guards the list of captures,
 * the saved handler and each capture's lines, and the counting methods work on a copy taken under
 * it.
 */
#include "consolecapture.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {

// The live captures, oldest first, and the handler to pass messages on to while any is alive.
QMutex &chainMutex()
{
    static QMutex mutex;
    return mutex;
}
QList<QStringList *> &chain()
{
    static QList<QStringList *> live;
    return live;
}
QtMessageHandler passOn = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The handler is copied under the lock and called after the lock is released, so the passed-on
    // handler never runs while the mutex is held.
    QtMessageHandler next;
    {
        QMutexLocker lock(&chainMutex());
        for (QStringList *lines : chain())
            lines->append(message);
        next = passOn;
    }
    if (next)
        next(type, context, message);
}

} // namespace

ConsoleCapture::ConsoleCapture()
{
    QMutexLocker lock(&chainMutex());
    if (chain().isEmpty())
        passOn = qInstallMessageHandler(captureMessage);
    chain().append(&captured);
}

ConsoleCapture::~ConsoleCapture()
{
    QMutexLocker lock(&chainMutex());
    chain().removeOne(&captured);
    if (chain().isEmpty()) {
        qInstallMessageHandler(passOn);
        passOn = nullptr;
    }
}

QStringList ConsoleCapture::lines() const
{
    QMutexLocker lock(&chainMutex());
    return captured;
}

void ConsoleCapture::clear()
{
    QMutexLocker lock(&chainMutex());
    captured.clear();
}

int ConsoleCapture::count(const QString &text) const
{
    int n = 0;
    for (const QString &line : lines())
        n += line.contains(text) ? 1 : 0;
    return n;
}

int ConsoleCapture::countStartingWith(const QString &prefix) const
{
    int n = 0;
    for (const QString &line : lines())
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

int consoleLinesContaining(const QString &text)
{
    QStringList lines;
    {
        QMutexLocker lock(&chainMutex());
        if (chain().isEmpty())
            return 0;
        // Counts in the newest live capture only; with no capture alive the result is 0.
        lines = *chain().last();
    }
    int n = 0;
    for (const QString &line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}
