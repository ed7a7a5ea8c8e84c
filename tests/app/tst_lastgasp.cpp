// The last gasp where the board port is closed: the request goes through the port's path, opened for
// it; and a held lock file is removed only when it names this process, so another program's lock at
// the same path survives our end.
#include "lastgasp.h"
#include "pseudoterminal.h"

#include <QtTest>

#include <future>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QByteArray rfOff = "\n$ECS,1,0\n";
}

class LastGaspTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        setLastGaspDescriptor(-1);
        setLastGaspPortPath(QByteArray());
        for (int slot = 0; slot < lastGaspLockSlots; ++slot)
            setHeldLockFile(slot, QByteArray());
    }

    void request_reaches_the_port_through_its_path_when_no_descriptor_takes_it_data();
    void request_reaches_the_port_through_its_path_when_no_descriptor_takes_it();
    void lock_file_is_removed_only_when_it_names_this_process_data();
    void lock_file_is_removed_only_when_it_names_this_process();
    void the_guards_write_waits_for_the_board_write_lock_no_longer_than_its_bound();
};

void LastGaspTest::request_reaches_the_port_through_its_path_when_no_descriptor_takes_it_data()
{
    QTest::addColumn<QString>("descriptor"); // what the storage holds for the board port
    QTest::addColumn<QByteArray>("onTheWire");
    QTest::newRow("port closed (a reconnect's pause): opened for it") << "closed" << rfOff;
    // A device that went away and came back under the same name: the old descriptor is dead.
    QTest::newRow("descriptor dead: through the path") << "dead" << rfOff;
}

void LastGaspTest::request_reaches_the_port_through_its_path_when_no_descriptor_takes_it()
{
    QFETCH(QString, descriptor);
    QFETCH(QByteArray, onTheWire);
    PseudoTerminal board;
    QVERIFY(board.isOpen());
    setLastGaspRequest(rfOff);
    setLastGaspPortPath(QFile::encodeName(board.slavePath()));
    int dead = -1;
    if (descriptor == "dead") {
        dead = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        QVERIFY(dead >= 0);
        ::close(dead);
    }
    setLastGaspDescriptor(dead);
    writeLastGaspRequest();
    QCOMPARE(board.readFor(300), onTheWire);
}

void LastGaspTest::lock_file_is_removed_only_when_it_names_this_process_data()
{
    const QByteArray ours = QByteArray::number(QCoreApplication::applicationPid());
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours, as Qt writes it") << ours + "\ntst_lastgasp\nhost\n" << true;
    // Our open failed because another program holds the port: its lock is at the registered path.
    QTest::newRow("another process's") << QByteArray("1\ninit\nhost\n") << false;
    QTest::newRow("our id as the start of a longer one") << ours + "0\nother\n" << false;
    // A lock being written by whoever created it: nothing says it is ours.
    QTest::newRow("empty") << QByteArray() << false;
}

void LastGaspTest::lock_file_is_removed_only_when_it_names_this_process()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString lock = dir.filePath("LCK..ttyACM0");
    {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    setHeldLockFile(1, QFile::encodeName(lock));
    removeHeldLockFiles();
    QCOMPARE(!QFile::exists(lock), removed);
}

void LastGaspTest::the_guards_write_waits_for_the_board_write_lock_no_longer_than_its_bound()
{
    PseudoTerminal board;
    QVERIFY(board.isOpen());
    const int descriptor =
        ::open(QFile::encodeName(board.slavePath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(descriptor >= 0);
    setLastGaspRequest(rfOff);
    setLastGaspDescriptor(descriptor);
    // Another thread holds the lock (as the window's thread does in its direct writes) and keeps it.
    QVERIFY(tryLockBoardWrites());
    const int boundMs = 40;
    QElapsedTimer elapsed;
    elapsed.start();
    auto write = std::async(std::launch::async, [&] { return writeLastGaspRequestWithin(boundMs); });
    const bool returned = write.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    const qint64 ms = elapsed.elapsed();
    unlockBoardWrites();
    QVERIFY2(returned, "the guard's write waited for the lock past its bound");
    QVERIFY(!write.get());
    QVERIFY2(ms >= boundMs && ms < boundMs + 300, qPrintable(QString::number(ms) + " ms"));
    QCOMPARE(board.readFor(100), QByteArray());
    // Once the lock is free the request goes out whole.
    QVERIFY(writeLastGaspRequestWithin(boundMs));
    QCOMPARE(board.readFor(300), rfOff);
    setLastGaspDescriptor(-1);
    ::close(descriptor);
}

QTEST_GUILESS_MAIN(LastGaspTest)
#include "tst_lastgasp.moc"
