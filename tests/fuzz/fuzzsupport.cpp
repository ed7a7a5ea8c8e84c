#include "fuzzsupport.h"

#include "boardwindow.h"
#include "fakeboard.h"
#include "mainwindow.h"
#include "programrun.h"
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

Delivery deliveryFrom(uint8_t byte)
{
    return Delivery{1 + ((byte >> 1) & 7), (byte & 1) == 0};
}

QString completedReply(QString reply)
{
    if (!reply.contains(QStringLiteral("\r\n")))
        reply += QStringLiteral("\r\n");
    return reply;
}

QList<QByteArray> replyPieces(QString reply, const Delivery &delivery)
{
    if (delivery.completeLineEnd || reply.isEmpty())
        reply = completedReply(reply);
    const QByteArray bytes = reply.toUtf8();
    const int lineEnd = bytes.indexOf("\r\n");
    const int cutSpan = lineEnd < 0 ? bytes.size() : lineEnd + 2;
    QList<QByteArray> pieces;
    int from = 0;
    for (int i = 1; i < delivery.pieces; ++i) {
        const int to = cutSpan * i / delivery.pieces;
        if (to > from) {
            pieces << bytes.mid(from, to - from);
            from = to;
        }
    }
    pieces << bytes.mid(from);
    return pieces;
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
        // Nor is its board port closed: its lock file is removed when the run ends.
        std::atexit([] {
            const qint64 self = QCoreApplication::applicationPid();
            removeLockFilesOf(self, lockFilesHeldBy(self));
        });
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
    // A request the window wrote without reading its reply (the RF-off before a fatal exit) is
    // answered first, so its reply is dropped here and not read as the next input's.
    bw->board->waitUntilAnswered(100);
    bw->board->clearRequests();
    bw->boxes.clear();
    QSerialPort &port = bw->window->SG_port;
    port.readAll();
    port.clear(QSerialPort::AllDirections);
}

} // namespace fuzz

// The program's pauses in the fuzz targets: none (linked in place of QThread::msleep, see
// fuzzers' CMake). The waits for input keep their bounds, so every path still ends.
extern "C" void __wrap__ZN7QThread6msleepEm(unsigned long) {}
