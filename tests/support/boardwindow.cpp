/*
 * Runs the real MainWindow against a FakeBoard whose port lives in the harness's temporary folder.
 * start opens the window only when that port is open, and useConfig swaps the window's
 * ConfigHandler for one that reads a freshly written file.
 */
#include "boardwindow.h"

#include "confighandler.h"
#include "mainwindow.h"

#include <QFile>

BoardWindow::BoardWindow() : board(std::make_unique<FakeBoard>(dir.filePath("sg"))) {}

BoardWindow::~BoardWindow()
{
    destroyWindow();
}

bool BoardWindow::start(const QString &extraConfig)
{
    if (!board->isOpen())
        return false;
    openWindow(Base::Quiet, board->linkPath(), extraConfig);
    return true;
}

void BoardWindow::useConfig(const QString &extraConfig, bool withBoardPort)
{
    // The counter is shared by every instance, so each call writes a new file name.
    static int configs = 0;
    const QString path = dir.filePath("config-" + QString::number(++configs) + ".txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(
        ((withBoardPort ? baseConfig(Base::Quiet, board->linkPath()) : QString()) + extraConfig).toUtf8());
    file.close();
    delete window->config;
    window->config = new ConfigHandler(path);
}
