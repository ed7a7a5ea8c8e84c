#ifndef BOARDWINDOW_H
#define BOARDWINDOW_H

#include "consolecapture.h"
#include "fakeboard.h"
#include "windowharness.h"

#include <QString>

#include <memory>

// The real MainWindow in the test process against a FakeBoard (exact replies): config.txt names the
// fake board's port, windowed, no continuous readings, no reset at start-up unless the extra lines
// say otherwise. The fake board exists from construction on, so replies can be chosen before the
// window starts.
//
//   BoardWindow bw;
//   QVERIFY(bw.start("power_watt_max = 50\n"));
//   bw.window->ok_check_minmax(nullptr);
class BoardWindow : public WindowHarness
{
public:
    BoardWindow();
    ~BoardWindow() override;

    // Writes config.txt beside the executable and constructs the window. False when the board is
    // missing.
    bool start(const QString &extraConfig = QString());
    // Writes another config file in the temporary folder and makes the window read it from now on;
    // without the board port lines, `extraConfig` is the whole file.
    void useConfig(const QString &extraConfig, bool withBoardPort = true);

    std::unique_ptr<FakeBoard> board;
};

#endif // BOARDWINDOW_H
