#ifndef CONSOLECAPTURE_H
#define CONSOLECAPTURE_H

#include <QStringList>
#include <QtGlobal>

// Records every console line written through Qt's message stream while alive (and still passes each
// line on), so a test can prove that a failure was reported.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        active() = this;
        previous = qInstallMessageHandler(&ConsoleCapture::handle);
    }
    ~ConsoleCapture()
    {
        qInstallMessageHandler(previous);
        active() = nullptr;
    }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    QStringList lines;

    bool contains(const QString &text) const
    {
        for (const QString &line : lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static ConsoleCapture *&active()
    {
        static ConsoleCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        ConsoleCapture *capture = active();
        if (capture == nullptr)
            return;
        capture->lines.append(message);
        if (capture->previous != nullptr)
            capture->previous(type, context, message);
    }

    QtMessageHandler previous = nullptr;
};

#endif // CONSOLECAPTURE_H
