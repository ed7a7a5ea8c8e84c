#ifndef CONSOLECAPTURE_H
#define CONSOLECAPTURE_H

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every debug-stream message while alive, so a test can check the console lines a call
// wrote. Messages of the test framework itself (warnings) still reach it, so match lines, not counts
// of everything.
class ConsoleCapture
{
public:
    ConsoleCapture() { previous = qInstallMessageHandler(&ConsoleCapture::handler); }
    ~ConsoleCapture() { qInstallMessageHandler(previous); }

    static QStringList lines()
    {
        QMutexLocker lock(&mutex());
        return store();
    }
    static void clear()
    {
        QMutexLocker lock(&mutex());
        store().clear();
    }
    static int count(const QString &line) { return lines().count(line); }
    static int countStartingWith(const QString &prefix)
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    static bool contains(const QString &line) { return lines().contains(line); }
    // Index of the first line equal to text at or after from, -1 when none.
    static int indexOf(const QString &line, int from = 0) { return lines().indexOf(line, from); }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        store().append(message);
    }
    static QStringList &store()
    {
        static QStringList messages;
        return messages;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler previous = nullptr;
};

#endif // CONSOLECAPTURE_H
