#ifndef OPERATINGWINDOW_H
#define OPERATINGWINDOW_H

#include "modalboxes.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class MainWindow;
class QPushButton;

// The real MainWindow built in the test process against the board simulator sgsim on a
// pseudo-terminal, the way an operator's session goes: sgsim runs with its request log and control
// FIFO in a temporary folder, config.txt is written beside the test executable, every message box is
// acknowledged, and taps go to the form's own buttons.
//
//   OperatingWindow ow;
//   QVERIFY(ow.start("continuous_readings_enabled = 0\n"));
//   const int mark = ow.requestCount();
//   ow.tap(ow.button("pushButton_frequency_1"));
//   ow.keys("2 4 3 3 OK");
//   QCOMPARE(ow.requestsSince(mark), QStringList{"$FCS,1,2433"});
class OperatingWindow
{
public:
    OperatingWindow();
    ~OperatingWindow();

    // Config lines every window starts from: the simulator's link, windowed, a usable watt range.
    static QString baseConfig(const QString &linkPath);
    // Starts sgsim (extra command-line arguments such as "--pa-type", "1"), writes config.txt with
    // `extraConfig` after the base lines and constructs the window. False when sgsim does not come up.
    bool start(const QString &extraConfig = QString(), const QStringList &simArguments = {});
    void destroyWindow();

    // Sends one control line to sgsim and waits until it took effect.
    bool control(const QString &line);

    // Request lines the program sent, oldest first, without their "\n".
    QStringList requests() const;
    int requestCount() const { return requests().size(); }
    QStringList requestsSince(int mark) const { return requests().mid(mark); }
    // Requests since `mark` whose keyword (without "$") is one of `keywords`.
    QStringList requestsSince(int mark, const QStringList &keywords) const;
    // Waits until a request with this exact text arrives after `mark`.
    bool waitForRequest(const QString &request, int mark, int timeoutMs = 5000) const;

    // A push button of the form by object name (the test fails loudly when it is missing).
    QPushButton *button(const QString &objectName) const;
    void tap(QPushButton *button);
    // Taps keypad keys by caption, separated by blanks: digits, ".", "BCK", "CLR", "<", ">", "+1",
    // "-1", "S" (sign key) and "OK".
    void keys(const QString &captions);

    std::unique_ptr<MainWindow> window;
    ModalBoxAcknowledger boxes;
    QTemporaryDir dir;

private:
    QString logPath() const { return dir.filePath("requests.log"); }
    QString controlPath() const { return dir.filePath("control"); }
    QString linkPath() const { return dir.filePath("sg"); }
    QStringList logLines() const;

    QProcess sim;
};

// Runs the event loop until `condition` holds or `timeoutMs` pass.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

#endif // OPERATINGWINDOW_H
