// What a tracked port tells the last-gasp handlers, and when: its lock file from before the open that
// creates it (a second signal inside the open must not leave it behind, nor remove another program's),
// and the board port's path, where the RF-off goes once the port is closed again.
#include "lastgasp.h"
#include "pseudoterminal.h"
#include "stopwait.h"
#include "trackedport.h"

#include <QProcess>
#include <QSysInfo>
#include <QtTest>

namespace {
const QByteArray rfOff = "\n$ECS,1,0\n";
}

class TrackedPortTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        setLastGaspDescriptor(-1);
        setLastGaspPortPath(QByteArray());
    }

    void lock_file_is_known_to_the_handlers_inside_the_open_data();
    void lock_file_is_known_to_the_handlers_inside_the_open();
    void board_port_path_takes_the_request_after_the_port_closed();
    void board_port_refuses_after_a_stop_all_but_rf_off_and_the_end_of_a_started_line_data();
    void board_port_refuses_after_a_stop_all_but_rf_off_and_the_end_of_a_started_line();
};

// QSerialPort reports a failed open (errorOccurred) before it returns and before its lock is gone: a
// slot there stands for a signal that comes inside the open and runs the last gasp.
void TrackedPortTest::lock_file_is_known_to_the_handlers_inside_the_open_data()
{
    QTest::addColumn<bool>("anotherHolder");  // another live process holds the port's lock
    QTest::addColumn<bool>("lockLeftInOpen"); // the lock file after the last gasp inside the open
    // The device is gone (a board unplugged during the reconnect): Qt created our lock before it tried.
    QTest::newRow("our lock, created by the open") << false << false;
    QTest::newRow("another program's lock") << true << true;
}

void TrackedPortTest::lock_file_is_known_to_the_handlers_inside_the_open()
{
    QFETCH(bool, anotherHolder);
    QFETCH(bool, lockLeftInOpen);
    QTemporaryDir dir;
    TrackedSerialPort port(TrackedSerialPort::Role::board);
    port.setPortName(dir.filePath("gone"));
    const QString lock = serialLockFilePath(port.portName());
    QVERIFY2(!lock.isEmpty(), "no usable lock directory");
    QProcess holder;
    if (anotherHolder) {
        // A lock Qt itself takes for held: a live process of the name it records, on this host.
        holder.start("sleep", {"60"});
        QVERIFY(holder.waitForStarted());
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(holder.processId()) + "\nsleep\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
    }
    bool existedInOpen = false;
    bool leftInOpen = false;
    QObject::connect(&port, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError)
            return;
        existedInOpen = QFile::exists(lock);
        removeHeldLockFiles();
        leftInOpen = QFile::exists(lock);
    });
    QVERIFY(!port.open(QIODevice::ReadWrite));
    QVERIFY2(existedInOpen, qPrintable(port.errorString()));
    QCOMPARE(leftInOpen, lockLeftInOpen);
    QCOMPARE(QFile::exists(lock), anotherHolder);
    if (anotherHolder) {
        QFile::remove(lock);
        holder.kill();
        holder.waitForFinished();
    }
}

void TrackedPortTest::board_port_path_takes_the_request_after_the_port_closed()
{
    PseudoTerminal board;
    PseudoTerminal remote;
    QVERIFY(board.isOpen() && remote.isOpen());
    setLastGaspRequest(rfOff);
    TrackedSerialPort boardPort(TrackedSerialPort::Role::board);
    boardPort.setPortName(board.slavePath());
    QVERIFY(boardPort.open(QIODevice::ReadWrite));
    boardPort.close();
    // The remote cable is never where the board's RF-off goes.
    TrackedSerialPort remotePort(TrackedSerialPort::Role::remote);
    remotePort.setPortName(remote.slavePath());
    QVERIFY(remotePort.open(QIODevice::ReadWrite));
    remotePort.close();
    writeLastGaspRequest();
    QCOMPARE(board.readFor(300), rfOff);
    QCOMPARE(remote.readFor(100), QByteArray());
}

// The gate stands in the board port itself: after a stop (here the power menu's confirmed exit) its
// own write and its descriptor write refuse what is neither RF off nor its read-back, whoever writes
// it, but the rest of a line the board already has the start of still goes out, so no line is cut.
// The remote role passes everything.
void TrackedPortTest::board_port_refuses_after_a_stop_all_but_rf_off_and_the_end_of_a_started_line_data()
{
    QTest::addColumn<bool>("board");          // the board role, else the remote one
    QTest::addColumn<bool>("descriptor");     // written through writeToDescriptorNow, else write()
    QTest::addColumn<QByteArray>("before");   // written before the stop
    QTest::addColumn<QByteArray>("after");    // written after it
    QTest::addColumn<QByteArray>("received"); // what the far end gets
    for (const bool descriptor : {false, true}) {
        const QByteArray way = descriptor ? " (descriptor)" : " (port)";
        QTest::newRow("another request refused" + way)
            << true << descriptor << QByteArray() << QByteArray("$PWRDS,1,3\n") << QByteArray();
        QTest::newRow("RF off passes" + way) << true << descriptor << QByteArray() << rfOff << rfOff;
        QTest::newRow("the read-back passes" + way)
            << true << descriptor << QByteArray() << QByteArray("$ECG,1\n") << QByteArray("$ECG,1\n");
        QTest::newRow("a started line finishes, nothing behind it" + way)
            << true << descriptor << QByteArray("$PWRDS,1") << QByteArray(",3\n$FCS,1,2450\n")
            << QByteArray(",3\n");
        QTest::newRow("remote role passes everything" + way)
            << false << descriptor << QByteArray() << QByteArray("$PWRDS,1,3\n")
            << QByteArray("$PWRDS,1,3\n");
    }
}

void TrackedPortTest::board_port_refuses_after_a_stop_all_but_rf_off_and_the_end_of_a_started_line()
{
    QFETCH(bool, board);
    QFETCH(bool, descriptor);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, received);
    PseudoTerminal far;
    QVERIFY(far.isOpen());
    TrackedSerialPort port(board ? TrackedSerialPort::Role::board : TrackedSerialPort::Role::remote);
    port.setPortName(far.slavePath());
    QVERIFY(port.open(QIODevice::ReadWrite));
    const auto write = [&](const QByteArray &bytes) {
        if (bytes.isEmpty())
            return;
        const qint64 now = descriptor ? writeToDescriptorNow(port, bytes.constData(), bytes.size()) : 0;
        if (now < bytes.size())
            port.write(bytes.constData() + now, bytes.size() - now);
        port.waitForBytesWritten(100);
    };
    write(before);
    QCOMPARE(far.readFor(100), before);
    setExitConfirmed(true);
    write(after);
    const QByteArray got = far.readFor(200);
    setExitConfirmed(false);
    QCOMPARE(got, received);
}

QTEST_GUILESS_MAIN(TrackedPortTest)
#include "tst_trackedport.moc"
