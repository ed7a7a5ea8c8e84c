/*
 * Drives MainWindow against a separately started sgsim process. start launches sgsim with its
 * link, request log and control FIFO in the temporary folder, waits for the link and the FIFO,
 * writes config.txt and constructs the window. The later methods read sgsim's log to list the
 * requests the program sent, and write to the FIFO to steer sgsim. Waits run the Qt event loop, so
 * the window keeps working meanwhile. Buttons and keypad keys are found by object name and
 * clicked.
 */
#include "operatingwindow.h"

#include "mainwindow.h"
#include "terminate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace {

void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    // A config that cannot be written ends the test process at once instead of returning.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

// The log field escapes CR, LF, tab and backslash; requests are compared without their "\n".
QString requestText(QString field)
{
    // "$FCS,1,2433\\n" as logged becomes "$FCS,1,2433".
    if (field.endsWith("\\n"))
        field.chop(2);
    return field.replace("\\r", "\r").replace("\\t", "\t").replace("\\\\", "\\");
}

} // namespace

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // qWait processes events, so the window's timers and serial reads go on while the
        // condition is checked.
        QTest::qWait(10);
    }
    return true;
}

OperatingWindow::OperatingWindow()
{
    // A fatal path of the program would end the test process; make it loud instead of silent.
    setTerminateHandler([](int status) { qFatal("the program ended itself with status %d", status); });
}

OperatingWindow::~OperatingWindow()
{
    // The window goes first, while sgsim still runs to answer what its destructor sends.
    destroyWindow();
    if (sim.state() != QProcess::NotRunning) {
        // Asks sgsim to end, and kills it if it has not ended within 5 s.
        sim.terminate();
        if (!sim.waitForFinished(5000))
            sim.kill();
        sim.waitForFinished(5000);
    }
}

QString OperatingWindow::baseConfig(const QString &linkPath)
{
    return "HALQ_port_1 = " + linkPath +
           "\nfullscreen_enabled = 0\npower_watt_min = 0.01\npower_watt_max = 250\n";
}

bool OperatingWindow::start(const QString &extraConfig, const QStringList &simArguments)
{
    const QString program = qEnvironmentVariable("RFC_BIN_DIR") + "/sgsim";
    // sgsim's output goes straight into the test's own output.
    sim.setProcessChannelMode(QProcess::ForwardedChannels);
    sim.start(program, QStringList{"--link", linkPath(), "--log", logPath(), "--control", controlPath()} +
                           simArguments);
    if (!sim.waitForStarted(5000))
        return false;
    // sgsim creates both files; the window must not be built before the link it will open exists.
    if (!waitUntil([this] { return QFileInfo::exists(linkPath()) && QFileInfo::exists(controlPath()); },
                   10000))
        return false;
    writeText(QCoreApplication::applicationDirPath() + "/config.txt", baseConfig(linkPath()) + extraConfig);
    window = std::make_unique<MainWindow>();
    return true;
}

void OperatingWindow::destroyWindow()
{
    window.reset();
}

bool OperatingWindow::control(const QString &line)
{
    QFile fifo(controlPath());
    if (!fifo.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    fifo.write((line + "\n").toUtf8());
    fifo.close();
    // sgsim acknowledges by logging a line that ends in a tab, "CTL", a tab and the control text.
    // control("X") waits up to 5 s for a log line ending "\tCTL\tX", and returns false if none
    // appears or the FIFO cannot be opened.
    const QString acknowledged = "\tCTL\t" + line;
    return waitUntil(
        [&] {
            for (const QString &logLine : logLines())
                if (logLine.endsWith(acknowledged))
                    return true;
            return false;
        },
        5000);
}

QStringList OperatingWindow::logLines() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The whole log is read again on each call; a log that does not exist yet gives an empty list.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList OperatingWindow::requests() const
{
    QStringList result;
    for (const QString &line : logLines()) {
        const QStringList fields = line.split('\t');
        // Fields are time, tag and text. Rejoining from the third field keeps any tab inside the
        // text.
        if (fields.size() >= 3 && fields.at(1) == "REQ")
            result << requestText(fields.mid(2).join('\t'));
    }
    return result;
}

QStringList OperatingWindow::requestsSince(int mark, const QStringList &keywords) const
{
    QStringList result;
    for (const QString &request : requestsSince(mark)) {
        // "$FCS,1,2433" gives "FCS".
        const QString keyword = request.mid(1).section(',', 0, 0);
        if (keywords.contains(keyword))
            result << request;
    }
    return result;
}

bool OperatingWindow::waitForRequest(const QString &request, int mark, int timeoutMs) const
{
    // Each check reads the log again and needs an exact text match after mark.
    return waitUntil([&] { return requestsSince(mark).contains(request); }, timeoutMs);
}

QPushButton *OperatingWindow::button(const QString &objectName) const
{
    auto *found = window->findChild<QPushButton *>(objectName);
    // A missing button ends the test process instead of returning null.
    if (!found)
        qFatal("the form has no push button %s", qPrintable(objectName));
    return found;
}

void OperatingWindow::tap(QPushButton *target)
{
    // click() emits the button's signals at once, as a real press would.
    target->click();
}

void OperatingWindow::keys(const QString &captions)
{
    static const QMap<QString, QString> keyObjects = {
        {".", "numpadButton_period"},      {"BCK", "numpadButton_backspace"},
        {"CLR", "numpadButton_clear_all"}, {"<", "numpadButton_arrow_left"},
        {">", "numpadButton_arrow_right"}, {"+1", "numpadButton_plus"},
        {"-1", "numpadButton_minus"},      {"S", "numpadButton_sign"},
        {"OK", "numpadButton_ok"}};
    for (const QString &caption : captions.split(' ', Qt::SkipEmptyParts)) {
        // "7" taps numpadButton_7, "OK" taps numpadButton_ok, and "12" matches nothing and is
        // fatal.
        const QString name = caption.size() == 1 && caption[0].isDigit() ? "numpadButton_" + caption
                                                                         : keyObjects.value(caption);
        if (name.isEmpty())
            qFatal("no keypad key %s", qPrintable(caption));
        tap(button(name));
    }
}
