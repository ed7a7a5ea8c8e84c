/*
 * Sets up the in-process test window against a FakeBoard and captures the program's Qt log
 * messages. BoardWindow writes config lines naming the fake board's link and then constructs
 * MainWindow, which reads them. useConfig later swaps the window's ConfigHandler for one reading a
 * fresh file. ConsoleCapture installs a message handler that appends each message to one list,
 * shared file-wide and guarded by a mutex, and then passes the message on to the handler it
 * replaced.
 */
#include "boardwindow.h"

#include "confighandler.h"
#include "mainwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

QMutex captureMutex;
QStringList captured;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&captureMutex);
        captured << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// dir is declared before board, so the temporary folder already exists when its path is taken
// here.
BoardWindow::BoardWindow() : board(std::make_unique<FakeBoard>(dir.filePath("sg"))) {}

BoardWindow::~BoardWindow()
{
    // The window goes first, while the fake board is still there to answer whatever its destructor
    // sends.
    destroyWindow();
}

QString BoardWindow::baseConfig(const QString &linkPath)
{
    return "HALQ_port_1 = " + linkPath +
           "\nfullscreen_enabled = 0\ncontinuous_readings_enabled = 0\nreset_on_startup = 0\n";
}

bool BoardWindow::start(const QString &extraConfig)
{
    if (!board->isOpen())
        return false;
    writeText(QCoreApplication::applicationDirPath() + "/config.txt",
              baseConfig(board->linkPath()) + extraConfig);
    window = std::make_unique<MainWindow>();
    return true;
}

void BoardWindow::useConfig(const QString &extraConfig, bool withBoardPort)
{
    // The counter is shared by every BoardWindow in the process, so each call gets a new name:
    // config-1.txt, then config-2.txt, and so on. window is dereferenced below, so start must have
    // succeeded first.
    static int configs = 0;
    const QString path = dir.filePath("config-" + QString::number(++configs) + ".txt");
    writeText(path, (withBoardPort ? baseConfig(board->linkPath()) : QString()) + extraConfig);
    delete window->config;
    window->config = new ConfigHandler(path);
}

void BoardWindow::destroyWindow()
{
    window.reset();
}

ConsoleCapture::ConsoleCapture()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
    previousHandler = qInstallMessageHandler(captureMessage);
}

ConsoleCapture::~ConsoleCapture()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList ConsoleCapture::lines() const
{
    QMutexLocker lock(&captureMutex);
    return captured;
}

bool ConsoleCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int ConsoleCapture::count(const QString &text) const
{
    int n = 0;
    // A line counts once however often `text` occurs in it: "a a" searched for "a" counts 1.
    for (const QString &line : lines())
        if (line.contains(text))
            ++n;
    return n;
}
