/*
 * Runs sgsim through ProgramRun and builds MainWindow against it, then reads sgsim's log for the
 * requests received. start takes its paths from sim, waits for the link, writes config.txt from
 * BoardWindow's base lines plus extraConfig, and then constructs the window.
 */
#include "simwindow.h"

#include "boardwindow.h"
#include "mainwindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

SimWindow::SimWindow() = default;

SimWindow::~SimWindow()
{
    // The window is destroyed before members such as sim are.
    destroyWindow();
}

bool SimWindow::start(const QString &extraConfig, const QStringList &simArguments)
{
    linkPath = sim.path("sg");
    logPath = sim.path("sgsim.log");
    if (!sim.start(ProgramRun::Display::Offscreen, {},
                   QStringList{"--link", linkPath, "--log", logPath} + simArguments))
        return false;
    QDeadlineTimer deadline(10000);
    // Stops early if sgsim exits; the check below decides the result.
    while (!QFileInfo::exists(linkPath) && !deadline.hasExpired() && sim.running())
        QThread::msleep(20);
    if (!QFileInfo::exists(linkPath))
        return false;

    QFile config(QCoreApplication::applicationDirPath() + "/config.txt");
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write((BoardWindow::baseConfig(linkPath) + extraConfig).toUtf8());
    config.close();
    window = std::make_unique<MainWindow>();
    return true;
}

QStringList SimWindow::requests() const
{
    QStringList lines;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return lines;
    // Log lines: time, tag and text, tab-separated.
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 3 && fields.at(1) == "REQ")
            lines << QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + 2));
    }
    return lines;
}

void SimWindow::destroyWindow()
{
    window.reset();
}
