/*
 * Supplies the shared pieces of the in-process window tests. A config text is built from a base
 * set plus the test's lines, MainWindow is constructed and torn down, push buttons are found by
 * object name, and a keypad driver maps captions to those names. waitUntil lets a test poll a
 * condition while Qt events keep flowing. openWindow must run before button(), tap() or keys(),
 * since they dereference window.
 */
#include "windowharness.h"

#include "configfile.h"
#include "mainwindow.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QPushButton>
#include <QTest>

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // qWait processes events while it waits, so the window's timers and I/O progress between
        // checks. The condition is checked once before the first wait.
        QTest::qWait(10);
    }
    return true;
}

WindowHarness::WindowHarness() = default;

WindowHarness::~WindowHarness()
{
    // reset() on an already empty pointer does nothing, so a derived destructor's earlier call and
    // this one do not clash.
    destroyWindow();
}

QString WindowHarness::baseConfig(Base base, const QString &linkPath)
{
    // Example: Quiet with link /tmp/x/sg gives four lines: the port, fullscreen off, continuous
    // readings off and reset off.
    const QString port = "HALQ_port_1 = " + linkPath + "\nfullscreen_enabled = 0\n";
    if (base == Base::Quiet)
        return port + "continuous_readings_enabled = 0\nreset_on_startup = 0\n";
    return port + "power_watt_min = 0.01\npower_watt_max = 250\n";
}

void WindowHarness::openWindow(Base base, const QString &linkPath, const QString &extraConfig)
{
    writeConfig(baseConfig(base, linkPath) + extraConfig);
    // Replacing an existing window destroys the old one after the new one is built.
    window = std::make_unique<MainWindow>();
}

void WindowHarness::destroyWindow()
{
    window.reset();
}

QPushButton *WindowHarness::button(const QString &objectName) const
{
    auto *found = window->findChild<QPushButton *>(objectName);
    // qFatal aborts the whole test process, naming the missing button.
    if (!found)
        qFatal("the form has no push button %s", qPrintable(objectName));
    return found;
}

void WindowHarness::tap(QPushButton *target)
{
    target->click();
}

void WindowHarness::keys(const QString &captions)
{
    static const QMap<QString, QString> keyObjects = {
        {".", "numpadButton_period"},      {"BCK", "numpadButton_backspace"},
        {"CLR", "numpadButton_clear_all"}, {"<", "numpadButton_arrow_left"},
        {">", "numpadButton_arrow_right"}, {"+1", "numpadButton_plus"},
        {"-1", "numpadButton_minus"},      {"S", "numpadButton_sign"},
        {"OK", "numpadButton_ok"}};
    for (const QString &caption : captions.split(' ', Qt::SkipEmptyParts)) {
        // A single digit maps straight to numpadButton_<digit>; other captions go through the
        // table, and an unknown one yields an empty name. Example: "2 4 OK" taps numpadButton_2,
        // numpadButton_4 and numpadButton_ok. Runs of blanks are skipped.
        const QString name = caption.size() == 1 && caption[0].isDigit() ? "numpadButton_" + caption
                                                                         : keyObjects.value(caption);
        if (name.isEmpty())
            qFatal("no keypad key %s", qPrintable(caption));
        tap(button(name));
    }
}
