#ifndef SIMWINDOW_H
#define SIMWINDOW_H

#include "modalboxes.h"
#include "programrun.h"

#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;

// The real MainWindow built in the test process against sgsim on a pseudo-terminal: starts sgsim with a
// request log, writes config.txt beside the test executable (the fake-board tests' base lines naming
// sgsim's link, then `extraConfig`), acknowledges every message box and constructs the window.
//
//   SimWindow sw;
//   QVERIFY(sw.start("remote_command_mode = 2\n"));
//   QVERIFY(sw.requests().contains("$IDN,1\\n"));
class SimWindow
{
public:
    SimWindow();
    ~SimWindow();

    // False when sgsim did not come up.
    bool start(const QString &extraConfig = QString(), const QStringList &simArguments = QStringList());
    // Request lines sgsim received so far, escaped as its log writes them ("\n" as "\\n").
    QStringList requests() const;
    // Destroys the window (its destructor talks to the board).
    void destroyWindow();

    ProgramRun sim{QStringLiteral("sgsim")};
    QString linkPath;
    QString logPath;
    ModalBoxAcknowledger boxes;
    std::unique_ptr<MainWindow> window;
};

#endif // SIMWINDOW_H
