/*
 * Builds the main window: a configuration handler reading config.txt beside the executable, the
 * window title, and an 800 by 480 size.
 */
#include "mainwindow.h"

#include "confighandler.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    config = new ConfigHandler(QCoreApplication::applicationDirPath() + "/config.txt");
    setWindowTitle("RF Control");
    // The minimum and the starting size are the same, so the window opens at its smallest allowed
    // size.
    setMinimumSize(800, 480);
    resize(800, 480);
}

MainWindow::~MainWindow() = default;
