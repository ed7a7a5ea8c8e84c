#include "fuzzsupport.h"

#include "boardwindow.h"
#include "fakeboard.h"
#include "mainwindow.h"
#include "terminate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace fuzz {

namespace {

// Presses the default (else the first) button of the active modal message box. A zero timer only runs
// inside an event loop, i.e. exactly while a box is open; elsewhere it costs nothing.
void closeActiveBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return;
    if (QAbstractButton *button = box->defaultButton())
        button->click();
    else if (!box->buttons().isEmpty())
        box->buttons().first()->click();
    else
        box->reject();
}

} // namespace

void ensureApplication()
{
    // Never destroyed: the run ends in exit(), where tearing the application down only risks a crash.
    static QApplication *app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rfc_fuzz";
    static char *argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    // RFC_FUZZ_VERBOSE=1 keeps the program's console lines, for reproducing a finding.
    if (qEnvironmentVariableIntValue("RFC_FUZZ_VERBOSE") == 0)
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, closeActiveBox);
    closer.start();
    setTerminateHandler([](int status) { throw ProgramEnded{status}; });
}

QString inputText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

namespace {

BoardWindow *boardWindow()
{
    static BoardWindow *made = [] {
        ensureApplication();
        // Kept for the whole run: the window's destructor would talk to the board at exit.
        auto *bw = new BoardWindow;
        // DVGA support on, so the forward and reflected gain read-backs parse their replies too.
        if (!bw->start(QStringLiteral("support_DVGA = 1\n")))
            return static_cast<BoardWindow *>(nullptr);
        return bw;
    }();
    return made;
}

} // namespace

MainWindow *window()
{
    BoardWindow *bw = boardWindow();
    return bw ? bw->window.get() : nullptr;
}

FakeBoard *board()
{
    BoardWindow *bw = boardWindow();
    return bw ? bw->board.get() : nullptr;
}

void quietBoardLine()
{
    BoardWindow *bw = boardWindow();
    if (!bw)
        return;
    bw->board->clearRequests();
    bw->boxes.clear();
    QSerialPort &port = bw->window->SG_port;
    port.readAll();
    port.clear(QSerialPort::AllDirections);
}

} // namespace fuzz
