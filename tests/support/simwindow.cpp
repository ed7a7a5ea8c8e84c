/*
 * Joins SimulatorProcess to WindowHarness. start() launches sgsim with the test's arguments, then
 * builds the window on sgsim's link. The request helpers turn the logged request bytes into
 * strings. Because every query rereads the whole log, a mark taken from requestCount() stays a
 * valid index into later lists.
 */
#include "simwindow.h"

#include "mainwindow.h"
#include "terminate.h"

SimWindow::SimWindow(Base base) : base(base)
{
    // A fatal path of the program would end the test process; make it loud instead of silent.
    setTerminateHandler([](int status) { qFatal("the program ended itself with status %d", status); });
}

SimWindow::~SimWindow()
{
    // The body runs before members are destroyed, so the window goes while sim still runs.
    destroyWindow();
}

bool SimWindow::start(const QString &extraConfig, const QStringList &simArguments)
{
    // Replaces, rather than adds to, any arguments set earlier.
    sim.setExtraArguments(simArguments);
    if (!sim.start())
        return false;
    openWindow(base, sim.linkPath(), extraConfig);
    return true;
}

QStringList SimWindow::requests() const
{
    QStringList lines;
    for (const QByteArray &bytes : sim.requestLines())
        lines << QString::fromUtf8(bytes.endsWith('\n') ? bytes.chopped(1) : bytes);
    return lines;
}

QStringList SimWindow::requestsSince(int mark, const QStringList &keywords) const
{
    QStringList result;
    for (const QString &request : requestsSince(mark)) {
        // The keyword is the text after the first character up to the first comma: "$FCS,1,2433"
        // gives "FCS".
        const QString keyword = request.mid(1).section(',', 0, 0);
        if (keywords.contains(keyword))
            result << request;
    }
    return result;
}

bool SimWindow::waitForRequest(const QString &request, int mark, int timeoutMs) const
{
    // Rereads the whole log on every poll while the event loop runs.
    return waitUntil([&] { return requestsSince(mark).contains(request); }, timeoutMs);
}

QStringList SimWindow::loggedRequests() const
{
    QStringList lines;
    // Log lines: time, tag and text, tab-separated.
    for (const QString &line : sim.logText().split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        if (fields.size() >= 3 && fields.at(1) == "REQ")
            lines << fields.mid(2).join('\t');
    }
    return lines;
}
