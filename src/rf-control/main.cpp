// The rf-control program's entry point: the standard descriptors, the signal and exit handlers, the
// console, the application and the window, in the order each needs the ones before it.

#include "confighandler.h"
#include "consolebuffer.h"
#include "lastgasp.h"
#include "mainwindow.h"
#include "quitsignals.h"
#include "standarddescriptors.h"
#include "terminate.h"
#include "theme.h"

#include <QAccessible>
#include <QApplication>
#include <QDebug>

#include <cstdlib>

int main(int argc, char **argv)
{
    // Before anything opens a file: a closed standard descriptor would be taken by the next file opened
    // (the X connection as standard error). Without them the program ends before it touches the board.
    if (!openClosedStandardDescriptors())
        return EXIT_FAILURE;
    // Before QApplication starts its threads (they inherit the mask): only the main thread, which
    // unblocks them in quitOnTerminationSignals, takes the termination signals. Crash signals stay
    // with the thread that faults.
    blockTerminationSignals();
    // Every console line from here on, Qt's own included, goes through the console buffer, so a
    // console that takes nothing (Ctrl+S, a log pipe nobody reads) never holds up the program.
    installConsoleBuffer();
    QApplication a(argc, argv);
    // Before the window exists, so a signal during the board start-up (which may switch RF on) still
    // ends through the window's teardown, and a crash or an exit() inside Qt (a lost display server)
    // still writes RF off once the board port is open.
    installLastGaspHandlers();
    // Qt's accessibility bridge starts the D-Bus thread on its first use (the form's first checked
    // button): asked for here, while the signals are still blocked, so that thread starts with them blocked.
    QAccessible::isActive();
    quitOnTerminationSignals();
    // Message boxes have no parent, so the window's own style sheet never reaches them: the theme's
    // message-box rules go to the whole application, once, before any widget exists.
    a.setStyleSheet(messageBoxRules(readTheme()));
    MainWindow w;

    qDebug() << "Main: [Reading config file]";
    // Lives until the process ends, like the main window's own configuration object; held by a static
    // so it stays reachable when main returns (a signal's orderly end), not a leak.
    static ConfigHandler *const config =
        new ConfigHandler(QCoreApplication::applicationDirPath() + "/config.txt");

    if (config->get_fullscreen_enabled())
        w.showFullScreen();
    else
        w.show();

    if (config->get_cursor_enabled())
        w.setCursor(Qt::ArrowCursor);
    else
        w.setCursor(Qt::BlankCursor);

    qDebug() << "\n\nGUI Initialization complete.\n";
    qDebug() << "============================\n";

    // A signal that came while the start-up blocked the event loop: no loop to quit, so none is started.
    const int status = terminationSignalReceived() ? 0 : a.exec();
    // The window's teardown runs here, before main returns, so an orderly end that could write no RF
    // off at all ends with its own status; the window's destructor then finds it done.
    const int end_status = statusAfterStopTeardown(status);
    // The teardown has closed the board port: the exit hook has no RF-off left to write, not even
    // through the port's path.
    setLastGaspPortPath(QByteArray());
    return end_status;
}
