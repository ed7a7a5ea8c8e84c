// The board's replies to the supervisor's status and RF-state queries come from the fuzz input; one
// supervision cycle parses them, signals what changed and clears the board's error word.
#include "fakeboard.h"
#include "fuzzsupport.h"
#include "statuscheck.h"
#include "transport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>

#include <memory>

namespace {

// A line the transport accepts as complete: a reply without a line end would take the lost-reply
// path (boxes, a reconnect with one-second pauses), which the fault scenarios cover.
QString completedReply(QString reply)
{
    if (!reply.contains(QStringLiteral("\r\n")))
        reply += QStringLiteral("\r\n");
    return reply;
}

struct Supervisor
{
    QTemporaryDir dir;
    FakeBoard board{dir.filePath(QStringLiteral("sg"))};
    QSerialPort port;
    std::unique_ptr<StatusCheck> checker;

    Supervisor()
    {
        // The reconnect after a lost reply finds the board through config.txt beside the executable.
        QFile config(QCoreApplication::applicationDirPath() + QStringLiteral("/config.txt"));
        if (config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            config.write(("HALQ_port_1 = " + board.linkPath() + "\n").toUtf8());
        config.close();
        serial_Setup(port, board.linkPath());
        if (!board.isOpen() || !port.open(QIODevice::ReadWrite))
            return;
        // No messages file: the built-in table.
        checker = std::make_unique<StatusCheck>(&port, QStringLiteral("1"), dir.filePath("none.txt"), true);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static Supervisor supervisor;
    if (!supervisor.checker)
        return 0;

    // The input up to its first line end answers the status query, the rest the RF-state query.
    const QString text = fuzz::inputText(data, size);
    const int split = text.indexOf(QStringLiteral("\r\n"));
    const QString statusReply = split < 0 ? text : text.left(split + 2);
    const QString rfReply = split < 0 ? text : text.mid(split + 2);
    supervisor.board.clearRequests();
    supervisor.board.setReply(QStringLiteral("ST"), completedReply(statusReply));
    supervisor.board.setReply(QStringLiteral("ECG"), completedReply(rfReply));

    try {
        supervisor.checker->poll_SG_error();
        supervisor.checker->get_error();
        (void)supervisor.checker->translate_SG_error(static_cast<int>(supervisor.checker->error));
        (void)supervisor.checker->translate_SG_error();
    } catch (const fuzz::ProgramEnded &) {
    }

    supervisor.port.readAll();
    supervisor.port.clear(QSerialPort::AllDirections);
    return 0;
}
