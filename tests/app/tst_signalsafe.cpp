// The async-signal-safe pieces the handlers and the stop guard stand on: the one descriptor write loop
// against a pipe that takes everything, nothing, or has no reader; a value read whole from another thread
// while it is replaced; numbers in handler-built text.
#include "signalsafe.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

class SignalSafeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A pipe without a reader must give the writer its error, as in the program.
        std::signal(SIGPIPE, SIG_IGN);
    }
    void the_write_loop_ends_by_its_deadline_and_names_why_data();
    void the_write_loop_ends_by_its_deadline_and_names_why();
    void a_value_replaced_on_one_thread_is_read_whole_on_another();
    void numbers_in_handler_text_data();
    void numbers_in_handler_text();
};

void SignalSafeTest::the_write_loop_ends_by_its_deadline_and_names_why_data()
{
    QTest::addColumn<QString>("pipe"); // "reading", "full" or "no reader"
    QTest::addColumn<int>("waitMs");   // -1: as long as it takes
    QTest::addColumn<int>("error");    // what the loop reports
    QTest::addColumn<int>("minMs");    // how long it must at least have waited
    QTest::addColumn<int>("maxMs");
    // More than a pipe holds, taken by a reader as it comes: everything, in parts.
    QTest::newRow("a reader takes it in parts: all written") << "reading" << -1 << 0 << 0 << 5000;
    QTest::newRow("full, no wait: returns at once") << "full" << 0 << EAGAIN << 0 << 20;
    QTest::newRow("full, 80 ms: waits them, then gives up") << "full" << 80 << EAGAIN << 80 << 500;
    QTest::newRow("no reader: its error, at once") << "no reader" << 1000 << EPIPE << 0 << 200;
}

void SignalSafeTest::the_write_loop_ends_by_its_deadline_and_names_why()
{
    QFETCH(QString, pipe);
    QFETCH(int, waitMs);
    QFETCH(int, error);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    int ends[2];
    QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
    const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
    QVERIFY(capacity > 0);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    if (pipe == "full")
        QCOMPARE(writeToDescriptor(ends[1], QByteArray(capacity, 'f').constData(), capacity, 0).error, 0);
    if (pipe == "no reader")
        ::close(ends[0]);
    std::atomic<qint64> taken{0};
    std::thread reader;
    if (pipe == "reading")
        reader = std::thread([&] {
            char bytes[4096];
            ssize_t n;
            while ((n = ::read(ends[0], bytes, sizeof bytes)) > 0)
                taken += n;
        });
    const QByteArray bytes(capacity * 3, 'x');
    const long long deadline = waitMs < 0 ? WAIT_FOREVER : monotonicNs() + waitMs * NS_PER_MS;
    QElapsedTimer elapsed;
    elapsed.start();
    const DescriptorWrite result =
        writeToDescriptor(ends[1], bytes.constData(), std::size_t(bytes.size()), deadline);
    const qint64 ms = elapsed.elapsed();
    ::close(ends[1]);
    if (reader.joinable())
        reader.join();
    if (pipe != "no reader")
        ::close(ends[0]);
    QCOMPARE(result.error, error);
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms) + " ms"));
    if (error == 0) {
        QCOMPARE(result.written, std::size_t(bytes.size()));
        QCOMPARE(taken.load(), qint64(bytes.size()));
    } else {
        QVERIFY(result.written < std::size_t(bytes.size()));
    }
}

void SignalSafeTest::a_value_replaced_on_one_thread_is_read_whole_on_another()
{
    // A long and a short value, replaced as fast as one thread can: a reader on another thread sees one
    // of them whole (or, rarely, none), never the front of one with the back of the other.
    static PublishedBytes<PATH_MAX> value;
    const QByteArray longValue(PATH_MAX - 1, 'a');
    const QByteArray shortValue(40, 'b');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            value.publish(longValue.constData(), longValue.size());
            value.publish(shortValue.constData(), shortValue.size());
        }
    });
    int whole = 0;
    QString torn;
    QElapsedTimer elapsed;
    elapsed.start();
    static char out[PATH_MAX];
    while (elapsed.elapsed() < 300 && torn.isEmpty()) {
        const int size = value.read(out);
        const QByteArray read(out, size);
        if (read == longValue || read == shortValue)
            ++whole;
        else if (size != 0)
            torn = QStringLiteral("%1 bytes, starting %2, ending %3")
                       .arg(size)
                       .arg(QString::fromLatin1(read.left(4)), QString::fromLatin1(read.right(4)));
    }
    done = true;
    writer.join();
    QVERIFY2(torn.isEmpty(), qPrintable(torn));
    QVERIFY(whole > 0);
}

void SignalSafeTest::numbers_in_handler_text_data()
{
    QTest::addColumn<qlonglong>("number");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0LL << QByteArray("0");
    QTest::newRow("a status") << 143LL << QByteArray("143");
    QTest::newRow("negative") << -1LL << QByteArray("-1");
    QTest::newRow("the smallest") << qlonglong(LLONG_MIN) << QByteArray::number(qlonglong(LLONG_MIN));
    QTest::newRow("the largest") << qlonglong(LLONG_MAX) << QByteArray::number(qlonglong(LLONG_MAX));
}

void SignalSafeTest::numbers_in_handler_text()
{
    QFETCH(qlonglong, number);
    QFETCH(QByteArray, text);
    SignalSafeText line;
    line.add("after ").addNumber(number).add(" ms");
    QCOMPARE(QByteArray(line.data(), int(line.size())), "after " + text + " ms");
}

QTEST_GUILESS_MAIN(SignalSafeTest)
#include "tst_signalsafe.moc"
