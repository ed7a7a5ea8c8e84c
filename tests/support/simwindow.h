#ifndef SIMWINDOW_H
#define SIMWINDOW_H

#include "simulator.h"
#include "windowharness.h"

#include <QString>
#include <QStringList>

// The real MainWindow in the test process against the board simulator sgsim on a pseudo-terminal,
// the way an operator's session goes: sgsim runs with its request log and control FIFO, config.txt
// names its link (`base` lines, then the test's own), every message box is acknowledged, and taps go
// to the form's own buttons. A fatal path of the program fails the test loudly.
//
//   SimWindow sw(SimWindow::Base::Operating);
//   QVERIFY(sw.start("continuous_readings_enabled = 0\n"));
//   const int mark = sw.requestCount();
//   sw.tap(sw.button("pushButton_frequency_1"));
//   sw.keys("2 4 3 3 OK");
//   QCOMPARE(sw.requestsSince(mark), QStringList{"$FCS,1,2433"});
class SimWindow : public WindowHarness
{
public:
    explicit SimWindow(Base base = Base::Quiet);
    ~SimWindow() override;

    // Starts sgsim (extra command-line arguments such as "--pa-type", "1"), writes config.txt with
    // `extraConfig` after the base lines and constructs the window. False when sgsim does not come up.
    bool start(const QString &extraConfig = QString(), const QStringList &simArguments = {});

    // Sends one control line to sgsim and waits until it took effect.
    bool control(const QString &line) { return sim.command(line); }

    // Request lines the program sent, oldest first, without their "\n".
    QStringList requests() const;
    int requestCount() const { return requests().size(); }
    QStringList requestsSince(int mark) const { return requests().mid(mark); }
    // Requests since `mark` whose keyword (without "$") is one of `keywords`.
    QStringList requestsSince(int mark, const QStringList &keywords) const;
    // Waits until a request with this exact text arrives after `mark`.
    bool waitForRequest(const QString &request, int mark, int timeoutMs = 5000) const;
    // Request lines as sgsim's log writes them, escaped ("\n" as "\\n"), line end included.
    QStringList loggedRequests() const;

    SimulatorProcess sim;

private:
    const Base base;
};

#endif // SIMWINDOW_H
