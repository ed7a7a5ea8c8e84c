// The console buffer against a pipe the test reads or leaves full: a console that takes nothing costs
// the appending thread nothing, the oldest lines go first and their count is written once the console
// takes output again, the rest keep their order, a flush ends within its bound, and the writer thread
// never takes a stop signal.
#include "consolebuffer.h"
#include "consolepipe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QtTest>

#include <csignal>

#include <pthread.h>

namespace {

QByteArray numberedLine(int n, int size)
{
    QByteArray line = "line " + QByteArray::number(n) + " ";
    line += QByteArray(qMax(0, size - line.size() - 1), 'x');
    return line + '\n';
}

QSet<QString> threadIds()
{
    const QStringList ids =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace

class ConsoleBufferTest : public QObject
{
    Q_OBJECT

private slots:
    void a_console_that_takes_nothing_loses_the_oldest_lines_and_says_how_many_data();
    void a_console_that_takes_nothing_loses_the_oldest_lines_and_says_how_many();
    void a_reading_console_gets_every_line_in_order();
    void the_flush_ends_within_its_bound_on_a_console_that_takes_nothing();
    void the_writer_thread_never_takes_a_stop_signal();
    void lines_added_without_the_lock_follow_the_held_lines_within_a_bounded_wait_data();
    void lines_added_without_the_lock_follow_the_held_lines_within_a_bounded_wait();
};

void ConsoleBufferTest::a_console_that_takes_nothing_loses_the_oldest_lines_and_says_how_many_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("lineSize");
    QTest::addColumn<int>("kept"); // lines the buffer holds when the console takes output again
    QTest::newRow("line bound") << 5 << 1000000 << 20 << 5;
    QTest::newRow("byte bound") << 1000 << 100 << 30 << 3;
    QTest::newRow("a line longer than the byte bound is kept alone") << 1000 << 100 << 300 << 1;
}

void ConsoleBufferTest::a_console_that_takes_nothing_loses_the_oldest_lines_and_says_how_many()
{
    QFETCH(int, maxLines);
    QFETCH(int, maxBytes);
    QFETCH(int, lineSize);
    QFETCH(int, kept);
    ConsolePipe console;
    QVERIFY(console.fill());
    ConsoleBuffer buffer(console.writeEnd(), maxLines, maxBytes);
    QVERIFY(buffer.start());
    // The first line reaches the writer, which waits in its write to the full pipe; the lines that
    // follow only fill the buffer, and appending them never waits.
    buffer.append(numberedLine(0, lineSize));
    QThread::msleep(100);
    const int total = 50;
    QElapsedTimer appending;
    appending.start();
    for (int n = 1; n < total; ++n)
        buffer.append(numberedLine(n, lineSize));
    QVERIFY2(appending.elapsed() < 500, "appending waited for the console");
    QVERIFY(!buffer.flush(50));

    const QByteArray last = numberedLine(total - 1, lineSize);
    const QByteArray read = console.readUntil(last, 5000, true);
    QByteArray expectedTail;
    for (int n = total - kept; n < total; ++n)
        expectedTail += numberedLine(n, lineSize);
    QVERIFY2(read.endsWith(expectedTail), read.right(400).constData());
    // Before the kept lines: the count of those dropped, and before it only the filler and the first
    // line, unless the writer had not taken that one yet (then it was dropped with the others).
    QByteArray front = read.left(read.size() - expectedTail.size());
    const int countAt = front.lastIndexOf('#') + 1;
    QByteArray first = front.mid(countAt);
    const bool firstWritten = first.startsWith(numberedLine(0, lineSize));
    if (firstWritten)
        first = first.mid(numberedLine(0, lineSize).size());
    const int dropped = total - kept - (firstWritten ? 1 : 0);
    QCOMPARE(first, QByteArray::number(dropped) + " console lines dropped\n");
    QVERIFY(buffer.flush(1000));
}

void ConsoleBufferTest::a_reading_console_gets_every_line_in_order()
{
    ConsolePipe console;
    ConsoleBuffer buffer(console.writeEnd());
    QVERIFY(buffer.start());
    QByteArray expected;
    for (int n = 0; n < 2000; ++n) {
        const QByteArray line = numberedLine(n, 10 + n % 70);
        buffer.append(line);
        expected += line;
    }
    // More than the pipe holds: the rest waits in the buffer, which holds it all, until the test reads.
    const QByteArray read = console.readUntil(expected.right(80), 5000, true);
    QCOMPARE(read, expected);
    QVERIFY(buffer.flush(1000));
}

void ConsoleBufferTest::the_flush_ends_within_its_bound_on_a_console_that_takes_nothing()
{
    ConsolePipe console;
    QVERIFY(console.fill());
    ConsoleBuffer buffer(console.writeEnd());
    QVERIFY(buffer.start());
    buffer.append("waits for the console\n");
    QElapsedTimer flushing;
    flushing.start();
    QVERIFY(!buffer.flush(CONSOLE_EXIT_FLUSH_MS));
    QVERIFY2(flushing.elapsed() >= CONSOLE_EXIT_FLUSH_MS - 5,
             qPrintable(QString::number(flushing.elapsed())));
    QVERIFY2(flushing.elapsed() < CONSOLE_EXIT_FLUSH_MS + 500,
             qPrintable(QString::number(flushing.elapsed())));
    // Once the console reads again the line goes out and a flush says so.
    QVERIFY(console.readUntil("waits for the console\n", 5000, true).endsWith("waits for the console\n"));
    QVERIFY(buffer.flush(1000));
}

void ConsoleBufferTest::the_writer_thread_never_takes_a_stop_signal()
{
    // Started from a thread with every signal unblocked, as a careless caller would.
    sigset_t none;
    sigemptyset(&none);
    sigset_t previous;
    pthread_sigmask(SIG_SETMASK, &none, &previous);
    const QSet<QString> before = threadIds();
    ConsolePipe console;
    ConsoleBuffer buffer(console.writeEnd());
    QVERIFY(buffer.start());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    QSet<QString> started = threadIds() - before;
    QCOMPARE(started.size(), 1);
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(*started.begin()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    quint64 blocked = 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigBlk:"))
            blocked = line.mid(7).trimmed().toULongLong(nullptr, 16);
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE})
        QVERIFY2(blocked & (quint64(1) << (number - 1)), qPrintable(QString::number(number)));
}

void ConsoleBufferTest::lines_added_without_the_lock_follow_the_held_lines_within_a_bounded_wait_data()
{
    QTest::addColumn<bool>("consoleReads");
    QTest::newRow("a console that reads: written in order, the wait says so") << true;
    QTest::newRow("a console that takes nothing: the wait ends by its bound") << false;
}

void ConsoleBufferTest::lines_added_without_the_lock_follow_the_held_lines_within_a_bounded_wait()
{
    QFETCH(bool, consoleReads);
    ConsolePipe console;
    if (!consoleReads)
        QVERIFY(console.fill());
    ConsoleBuffer buffer(console.writeEnd());
    QVERIFY(buffer.start());
    buffer.append("held line\n");
    const QByteArray side = "TX:\t$ECS,1,0\n\nSignal 15 received: ending the program\n";
    QVERIFY(buffer.appendUnlocked(side.constData(), side.size()));
    // The side door's room is for a few lines: more is refused whole, not cut.
    const QByteArray tooMuch(CONSOLE_UNLOCKED_BYTES, 'x');
    QVERIFY(!buffer.appendUnlocked(tooMuch.constData(), tooMuch.size()));
    const int boundMs = 50;
    QElapsedTimer waiting;
    waiting.start();
    const bool written = buffer.waitUnlockedWritten(boundMs);
    const qint64 ms = waiting.elapsed();
    if (consoleReads) {
        QVERIFY(written);
        QCOMPARE(console.readUntil(side, 2000, false), "held line\n" + side);
    } else {
        QVERIFY(!written);
        QVERIFY2(ms >= boundMs - 5 && ms < boundMs + 300, qPrintable(QString::number(ms) + " ms"));
        QVERIFY(console.readUntil(side, 5000, true).endsWith("held line\n" + side));
        QVERIFY(buffer.waitUnlockedWritten(1000));
    }
}

QTEST_GUILESS_MAIN(ConsoleBufferTest)
#include "tst_consolebuffer.moc"
