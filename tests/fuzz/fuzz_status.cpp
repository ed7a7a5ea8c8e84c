// The board's replies to the supervisor's status and RF-state queries come from the fuzz input; one
// supervision cycle parses them, signals what changed and clears the board's error word. An input
// that begins with a control byte (below " ") has it choose how both replies arrive (fuzz::Delivery:
// in pieces, with or without a line end); otherwise they arrive whole and completed.
#include "fakeboard.h"
#include "fuzzsupport.h"
#include "statuscheck.h"
#include "transport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>

#include <memory>
#include <utility>

namespace {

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

    fuzz::Delivery delivery;
    if (size > 0 && data[0] < ' ') {
        delivery = fuzz::deliveryFrom(data[0]);
        ++data;
        --size;
    }
    // The input up to its first line end answers the status query, the rest the RF-state query. Asked
    // again (the resend after a lost reply) the board answers each as one completed line.
    const QString text = fuzz::inputText(data, size);
    const int split = text.indexOf(QStringLiteral("\r\n"));
    const QString statusReply = split < 0 ? text : text.left(split + 2);
    const QString rfReply = split < 0 ? text : text.mid(split + 2);
    supervisor.board.waitUntilAnswered(100);
    supervisor.board.clearRequests();
    supervisor.board.clearQueuedReplies();
    supervisor.port.readAll();
    supervisor.port.clear(QSerialPort::AllDirections);
    for (const auto &[keyword, reply] :
         {std::pair{QStringLiteral("ST"), statusReply}, std::pair{QStringLiteral("ECG"), rfReply}}) {
        supervisor.board.queueReplyPieces(keyword, fuzz::replyPieces(reply, delivery),
                                          fuzz::pieceGapMicroseconds);
        supervisor.board.setReply(keyword, fuzz::completedReply(reply));
    }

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
