// CSV data logger in a temporary log directory, with the free-space figure replaced by the test.
#include "consolecapture.h"
#include "loggingclass.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// 4096 MiB is 4 GiB, far above the 200 MiB mark that freeSpaceThresholds finds sufficient, so with
// this figure no test sees a low-space flag or a deletion.
constexpr qint64 kPlentyOfSpace = 4096 * kMiB;

// Returns the file's lines without the empty piece that follows the last line end. For example,
// "a\nb\n" splits into ["a", "b", ""] and becomes ["a", "b"]. A missing file and a last line
// without its line end come back as marker values, so a comparison fails on a readable value
// instead of passing a half-written row as whole.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing>"};
    const QString text = QString::fromUtf8(file.readAll());
    // An empty file also lands here, since it has no final line end; tests that expect an empty
    // file check its size instead.
    if (!text.endsWith('\n'))
        return {"<no final line end>", text};
    QStringList lines = text.split('\n');
    lines.removeLast();
    return lines;
}

// Creates an empty file, or empties an existing one, and reports whether it could be opened; the
// file closes when it goes out of scope.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Runs one timer tick at once, as the logger's own timer would.
bool tick(LoggingClass &logger)
{
    // Stays false when the call fails, so a tick that cannot be invoked counts as a failed tick.
    bool result = false;
    // The slot is looked up by name, and Qt::DirectConnection runs it at once in this thread. Its
    // bool return value is therefore ready when the call comes back, and no event loop or timer is
    // involved.
    const bool invoked =
        QMetaObject::invokeMethod(&logger, "dataLogger", Qt::DirectConnection, Q_RETURN_ARG(bool, result));
    return invoked && result;
}

// Collects the first argument of each recorded emission, oldest first. The signals checked with it
// carry a bool there.
QList<bool> firstArguments(const QSignalSpy &spy)
{
    QList<bool> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toBool());
    return values;
}

} // namespace

// Each private slot is one test; QtTest calls init before every test function and every data row,
// so each starts in a new, empty log directory.
class TestLoggingClass : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void newFileIsNumberedAboveTheHighestExisting_data();
    void newFileIsNumberedAboveTheHighestExisting();
    void headerThenOneRowPerTickWithCurrentValues();
    void timerTicksOncePerSecondWithTheRunTime();
    void setDataByIndexAndByName_data();
    void setDataByIndexAndByName();
    void switchingOffKeepsTheFileAndSwitchingOnStartsANewOne();

    void freeSpaceThresholds_data();
    void freeSpaceThresholds();
    void lowSpaceDeletesTheOldestFileOfTheBaseName_data();
    void lowSpaceDeletesTheOldestFileOfTheBaseName();
    void lowSpaceDeletesOneFilePerTickThenTheCurrentOne();
    void unknownFreeSpaceDeletesNothing();

    void fileThatCannotBeOpenedSwitchesLoggingOff();
    void writeFailureMidRunSwitchesLoggingOff();

private:
    QString logPath(const QString &name) const { return dir->filePath(name); }

    // Replaced in init, where resetting the pointer deletes the previous QTemporaryDir and with it
    // the previous test's directory and files.
    QScopedPointer<QTemporaryDir> dir;
};

void TestLoggingClass::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

// Rows give the names present before switch-on; a trailing slash makes a directory instead of a
// file. The expected file number is the highest matching number plus one: for example, run_3 and
// run_10 give 11, since 10 is compared as a number, not as text.
void TestLoggingClass::newFileIsNumberedAboveTheHighestExisting_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty directory") << "run" << QStringList{} << "run_1.csv";
    QTest::newRow("numbers compare as numbers")
        << "run" << QStringList{"run_3.csv", "run_10.csv"} << "run_11.csv";
    // otherrun_4.csv ends in run_4.csv and is counted, so 4 + 1 gives run_5.csv.
    QTest::newRow("other base name ending in the base name counts")
        << "run" << QStringList{"otherrun_4.csv", "run_2.csv"} << "run_5.csv";
    QTest::newRow("other suffixes ignored")
        << "run" << QStringList{"run_99.txt", "run_7.csv.bak", "run_2.csv"} << "run_3.csv";
    QTest::newRow("directory named like a log ignored")
        << "run" << QStringList{"run_8.csv/", "run_2.csv"} << "run_3.csv";
    QTest::newRow("unrelated base name ignored") << "run" << QStringList{"walk_9.csv"} << "run_1.csv";
    // runXa_6.csv would match if the dot were taken as any character, giving run.a_7.csv; the
    // expected run.a_3.csv shows only run.a_2.csv counts.
    QTest::newRow("dot in base name matches only a dot")
        << "run.a" << QStringList{"runXa_6.csv", "run.a_2.csv"} << "run.a_3.csv";
    QTest::newRow("plus in base name matches only a plus")
        << "a+b" << QStringList{"a+b_2.csv", "aab_9.csv"} << "a+b_3.csv";
    // 2147483647 + 1 = 2147483648 is expected, so the next number must not wrap at 32 bits.
    QTest::newRow("number beyond int range")
        << "run" << QStringList{"run_2147483647.csv"} << "run_2147483648.csv";
}

// Switching on and straight off writes only the header. Only the newly numbered file may hold it,
// and each file created beforehand must still be empty.
void TestLoggingClass::newFileIsNumberedAboveTheHighestExisting()
{
    QFETCH(QString, baseName);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString &name : existing) {
        if (name.endsWith('/'))
            QVERIFY(QDir(dir->path()).mkdir(name));
        else
            QVERIFY(touch(logPath(name)));
    }

    LoggingClass logger(dir->path(), baseName, {"a"});
    logger.setFreeSpaceQuery([](const QString &) { return kPlentyOfSpace; });
    // Switching on picks the file name and writes the header at once, before any tick.
    logger.enable_datalogging(true);
    // Switching off here makes the header readable on disk before the comparison.
    logger.enable_datalogging(false);

    QCOMPARE(readLines(logPath(expected)), QStringList{"Runtime,a"});
    // Existing files are left as they were.
    for (const QString &name : existing) {
        if (!name.endsWith('/'))
            QCOMPARE(QFileInfo(logPath(name)).size(), qint64(0));
    }
}

// Direct ticks do not advance the run time, so the Runtime column stays 0 in both rows.
void TestLoggingClass::headerThenOneRowPerTickWithCurrentValues()
{
    LoggingClass logger(dir->path(), "run", {"a", "b", "c"});
    logger.setFreeSpaceQuery([](const QString &) { return kPlentyOfSpace; });
    // Index 0 and the name "a" address the same column; both setData forms are accepted before
    // logging starts.
    QVERIFY(logger.setData(0, "1.5"));
    QVERIFY(logger.setData("b", "x"));

    logger.enable_datalogging(true);
    QCOMPARE(readLines(logPath("run_1.csv")), QStringList{"Runtime,a,b,c"});

    QVERIFY(tick(logger));
    QVERIFY(logger.setData("a", "2.25"));
    QVERIFY(tick(logger));
    logger.enable_datalogging(false);

    // Column c was never set and logs its start value; values stay until set again.
    QCOMPARE(readLines(logPath("run_1.csv")), (QStringList{"Runtime,a,b,c", "0,1.5,x,0", "0,2.25,x,0"}));
}

// Uses the logger's own timer in real time. The wait of up to 10 s ends once the header and two
// rows are on disk.
void TestLoggingClass::timerTicksOncePerSecondWithTheRunTime()
{
    LoggingClass logger(dir->path(), "run", {"a", "b"});
    logger.setFreeSpaceQuery([](const QString &) { return kPlentyOfSpace; });
    logger.setData("a", "1.5");
    logger.setData("b", "x");

    logger.enable_datalogging(true);
    // Three lines means the header plus two timer rows.
    QTRY_VERIFY_WITH_TIMEOUT(readLines(logPath("run_1.csv")).size() >= 3, 10000);
    logger.enable_datalogging(false);

    const QStringList lines = readLines(logPath("run_1.csv"));
    QCOMPARE(lines.at(0), QString("Runtime,a,b"));
    // The first timer row comes one second into the run and carries the values set before
    // switch-on.
    QCOMPARE(lines.at(1), QString("1,1.5,x"));
    const QStringList second = lines.at(2).split(',');
    QCOMPARE(second.mid(1), (QStringList{"1.5", "x"}));
    // Only "later than 1" is checked for the second row's run time, since the exact tick count may
    // vary with timing.
    QVERIFY2(second.at(0).toInt() > 1, qPrintable(lines.at(2)));

    // Switched off: no more rows.
    const int rows = readLines(logPath("run_1.csv")).size();
    // 1.5 s is longer than the one-second tick, so a timer still running after switch-off would
    // add a row here.
    QTest::qWait(1500);
    QCOMPARE(readLines(logPath("run_1.csv")).size(), rows);
}

// With three columns, valid indices are 0 to 2, so -1 and 3 are refused. Names match
// case-sensitively, and the repeated name "a" sets only its first column. A refused call leaves
// every column at its start value 0.
void TestLoggingClass::setDataByIndexAndByName_data()
{
    QTest::addColumn<QVariant>("column"); // int: by index, QString: by name
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("row");

    QTest::newRow("first index") << QVariant(0) << true << "0,v,0,0";
    QTest::newRow("last index") << QVariant(2) << true << "0,0,0,v";
    QTest::newRow("index -1") << QVariant(-1) << false << "0,0,0,0";
    QTest::newRow("index equal to column count") << QVariant(3) << false << "0,0,0,0";
    QTest::newRow("name") << QVariant(QString("b")) << true << "0,0,v,0";
    QTest::newRow("repeated name sets its first column") << QVariant(QString("a")) << true << "0,v,0,0";
    QTest::newRow("name differs in case") << QVariant(QString("B")) << false << "0,0,0,0";
    QTest::newRow("unknown name") << QVariant(QString("z")) << false << "0,0,0,0";
    QTest::newRow("empty name") << QVariant(QString()) << false << "0,0,0,0";
}

void TestLoggingClass::setDataByIndexAndByName()
{
    QFETCH(QVariant, column);
    QFETCH(bool, accepted);
    QFETCH(QString, row);

    LoggingClass logger(dir->path(), "run", {"a", "b", "a"});
    logger.setFreeSpaceQuery([](const QString &) { return kPlentyOfSpace; });
    ConsoleCapture console;
    // The variant's stored type chooses the overload: an int calls setData by index, anything else
    // calls it by name.
    const bool result = column.type() == QVariant::Int ? logger.setData(column.toInt(), "v")
                                                       : logger.setData(column.toString(), "v");
    QCOMPARE(result, accepted);
    // Every refusal, and no accepted call, prints the warning.
    QCOMPARE(console.contains("LoggingClass: could not set data"), !accepted);

    logger.enable_datalogging(true);
    QVERIFY(tick(logger));
    logger.enable_datalogging(false);
    QCOMPARE(readLines(logPath("run_1.csv")), (QStringList{"Runtime,a,b,a", row}));
}

void TestLoggingClass::switchingOffKeepsTheFileAndSwitchingOnStartsANewOne()
{
    LoggingClass logger(dir->path(), "run", {"a"});
    logger.setFreeSpaceQuery([](const QString &) { return kPlentyOfSpace; });
    // The spy records every emission, so both the switch-on and the switch-off of each run appear
    // in the list.
    QSignalSpy enabled(&logger, &LoggingClass::signal_datalogging_enable);

    logger.enable_datalogging(true);
    logger.setData(0, "first");
    QVERIFY(tick(logger));
    logger.enable_datalogging(false);
    // A value set while idle appears in the next file's rows.
    logger.setData(0, "second");
    // run_1.csv now exists, so this switch-on numbers the new file run_2.csv.
    logger.enable_datalogging(true);
    QVERIFY(tick(logger));
    logger.enable_datalogging(false);

    QCOMPARE(firstArguments(enabled), (QList<bool>{true, false, true, false}));
    QCOMPARE(readLines(logPath("run_1.csv")), (QStringList{"Runtime,a", "0,first"}));
    QCOMPARE(readLines(logPath("run_2.csv")), (QStringList{"Runtime,a", "0,second"}));
}

// Storage counts as sufficient only strictly above 200 MiB, and deletion happens only at or below
// 50 MiB. For example, 200 MiB + 1 byte is sufficient without deleting, 200 MiB is insufficient
// without deleting, and 50 MiB deletes.
void TestLoggingClass::freeSpaceThresholds_data()
{
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("sufficient");
    QTest::addColumn<bool>("deletes");

    QTest::newRow("plenty") << kPlentyOfSpace << true << false;
    QTest::newRow("just above 200 MiB") << 200 * kMiB + 1 << true << false;
    QTest::newRow("exactly 200 MiB") << 200 * kMiB << false << false;
    QTest::newRow("between 50 and 200 MiB") << 120 * kMiB << false << false;
    QTest::newRow("just above 50 MiB") << 50 * kMiB + 1 << false << false;
    QTest::newRow("exactly 50 MiB") << 50 * kMiB << false << true;
    QTest::newRow("nothing left") << qint64(0) << false << true;
}

void TestLoggingClass::freeSpaceThresholds()
{
    QFETCH(qint64, available);
    QFETCH(bool, sufficient);
    QFETCH(bool, deletes);
    QVERIFY(touch(logPath("run_1.csv")));

    LoggingClass logger(dir->path(), "run", {"a"});
    // The lambda captures the row's figure by value, so every free-space check in this run sees
    // the same number.
    logger.setFreeSpaceQuery([available](const QString &) { return available; });
    QSignalSpy storage(&logger, &LoggingClass::signal_datalogging_storage_sufficient);
    QSignalSpy deleted(&logger, &LoggingClass::signal_datalogging_log_deleted);

    logger.enable_datalogging(true);
    QVERIFY(tick(logger));
    logger.enable_datalogging(false);

    // One free-space check per tick.
    QCOMPARE(firstArguments(storage), (QList<bool>{sufficient, sufficient}));
    if (deletes) {
        // Both ticks delete the only numbered file: the old one, then the new run_1.csv itself.
        QCOMPARE(deleted.count(), 2);
        // The tick deleted the new file, header included, before writing its row, so the row alone
        // re-creates the file.
        QCOMPARE(readLines(logPath("run_1.csv")), QStringList{"0,0"});
    } else {
        QVERIFY(deleted.isEmpty());
        QCOMPARE(QFileInfo(logPath("run_1.csv")).size(), qint64(0));
        QCOMPARE(readLines(logPath("run_2.csv")), (QStringList{"Runtime,a", "0,0"}));
    }
}

// The deleted file is the lowest-numbered one of the base name. The new number is taken after that
// deletion: for example, run_7.csv goes, otherrun_1.csv remains the highest match, and the new
// file is run_2.csv. otherrun files count for numbering but are never deleted.
void TestLoggingClass::lowSpaceDeletesTheOldestFileOfTheBaseName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("deleted"); // empty: nothing matches and the deletion fails
    QTest::addColumn<QString>("created"); // numbered after the deletion, which comes first

    QTest::newRow("lowest number, not first in name order")
        << QStringList{"run_10.csv", "run_3.csv"} << "run_3.csv"
        << "run_11.csv";
    QTest::newRow("other base name never deleted")
        << QStringList{"otherrun_1.csv", "run_7.csv"} << "run_7.csv"
        << "run_2.csv";
    // run_03.csv has number 3, lower than 5, so that exact file goes, and the new file is numbered
    // 5 + 1.
    QTest::newRow("leading zero deletes that very file")
        << QStringList{"run_03.csv", "run_5.csv"} << "run_03.csv"
        << "run_6.csv";
    QTest::newRow("unrelated csv files kept") << QStringList{"notes.csv", "walk_1.csv"} << ""
                                              << "run_1.csv";
    QTest::newRow("only another base name's file") << QStringList{"otherrun_4.csv"} << ""
                                                   << "run_5.csv";
}

void TestLoggingClass::lowSpaceDeletesTheOldestFileOfTheBaseName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, deleted);
    QFETCH(QString, created);
    for (const QString &name : existing)
        QVERIFY(touch(logPath(name)));

    LoggingClass logger(dir->path(), "run", {"a"});
    // 10 MiB is at or below 50 MiB, so the check made at switch-on deletes one file before the new
    // one is created.
    logger.setFreeSpaceQuery([](const QString &) { return 10 * kMiB; });
    QSignalSpy deletions(&logger, &LoggingClass::signal_datalogging_log_deleted);
    QSignalSpy enabled(&logger, &LoggingClass::signal_datalogging_enable);
    ConsoleCapture console;

    logger.enable_datalogging(true);

    QCOMPARE(deletions.count(), 1);
    const bool expectDeleted = !deleted.isEmpty();
    // When nothing matches, the signal carries false together with this fixed name.
    const QString target = logPath(expectDeleted ? deleted : "run_2147483647.csv");
    QCOMPARE(deletions.at(0).at(0).toBool(), expectDeleted);
    QCOMPARE(deletions.at(0).at(1).toString(), target);
    // A success log names the deleted path, while a failure prints only the generic message.
    QVERIFY(console.contains(expectDeleted ? "Deleted old log: " + target : "Could not delete file"));
    for (const QString &name : existing)
        QCOMPARE(QFileInfo::exists(logPath(name)), name != deleted);
    // Logging goes on whether or not the deletion worked.
    QCOMPARE(firstArguments(enabled), QList<bool>{true});
    QCOMPARE(readLines(logPath(created)), QStringList{"Runtime,a"});
}

void TestLoggingClass::lowSpaceDeletesOneFilePerTickThenTheCurrentOne()
{
    QVERIFY(touch(logPath("run_3.csv")));
    QVERIFY(touch(logPath("run_10.csv")));
    LoggingClass logger(dir->path(), "run", {"a"});
    // Zero free space makes every check delete one file, oldest number first.
    logger.setFreeSpaceQuery([](const QString &) { return 0; });
    QSignalSpy deletions(&logger, &LoggingClass::signal_datalogging_log_deleted);

    // 10 + 1 gives run_11.csv, numbered after run_3.csv is gone and while run_10.csv still exists.
    logger.enable_datalogging(true); // deletes run_3, creates run_11
    QVERIFY(tick(logger));           // deletes run_10
    // The first tick removed run_10.csv and then wrote its row into the current file.
    QCOMPARE(readLines(logPath("run_11.csv")), (QStringList{"Runtime,a", "0,0"}));
    QVERIFY(tick(logger)); // deletes the current file; the row re-creates it without a header
    logger.enable_datalogging(false);

    QStringList paths;
    // Every deletion must have succeeded; the paths are gathered in emission order.
    for (const QList<QVariant> &arguments : deletions) {
        QVERIFY(arguments.at(0).toBool());
        paths.append(arguments.at(1).toString());
    }
    QCOMPARE(paths, (QStringList{logPath("run_3.csv"), logPath("run_10.csv"), logPath("run_11.csv")}));
    QCOMPARE(readLines(logPath("run_11.csv")), QStringList{"0,0"});
}

// -1 is treated as unknown free space: not sufficient, no deletion, and a console note. The new
// file is still numbered after the existing run_1.csv.
void TestLoggingClass::unknownFreeSpaceDeletesNothing()
{
    QVERIFY(touch(logPath("run_1.csv")));
    LoggingClass logger(dir->path(), "run", {"a"});
    logger.setFreeSpaceQuery([](const QString &) { return qint64(-1); });
    QSignalSpy storage(&logger, &LoggingClass::signal_datalogging_storage_sufficient);
    QSignalSpy deletions(&logger, &LoggingClass::signal_datalogging_log_deleted);
    ConsoleCapture console;

    logger.enable_datalogging(true);
    QVERIFY(tick(logger));
    logger.enable_datalogging(false);

    QCOMPARE(firstArguments(storage), (QList<bool>{false, false}));
    QVERIFY(deletions.isEmpty());
    QVERIFY(QFileInfo::exists(logPath("run_1.csv")));
    QVERIFY(console.contains("free space unknown"));
    QCOMPARE(readLines(logPath("run_2.csv")), (QStringList{"Runtime,a", "0,0"}));
}

void TestLoggingClass::fileThatCannotBeOpenedSwitchesLoggingOff()
{
    const QString missing = logPath("no-such-dir");
    // No free-space query is set here, so the logger measures the missing directory through its
    // own default query.
    LoggingClass logger(missing, "run", {"a"});
    QSignalSpy enabled(&logger, &LoggingClass::signal_datalogging_enable);
    QSignalSpy deletions(&logger, &LoggingClass::signal_datalogging_log_deleted);

    logger.enable_datalogging(true);

    // The failed tick switches off and says so, then the switch-on reports its failure too.
    QCOMPARE(firstArguments(enabled), (QList<bool>{false, false}));
    // The real storage query cannot measure a missing directory, so nothing is deleted.
    QVERIFY(deletions.isEmpty());
    // The logger does not create the missing log directory.
    QVERIFY(!QFileInfo::exists(missing));
    // No timer left running: no further signals.
    QTest::qWait(1500);
    // Still two after 1.5 s, longer than one tick.
    QCOMPARE(enabled.count(), 2);
}

void TestLoggingClass::writeFailureMidRunSwitchesLoggingOff()
{
    // A full disk shows only on the write; /dev/full refuses every write that way.
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full on this machine");
    // The free-space figure reports plenty of room, so only the write itself can fail.
    LoggingClass logger(dir->path(), "run", {"a"});
    logger.setFreeSpaceQuery([](const QString &) { return kPlentyOfSpace; });
    QSignalSpy enabled(&logger, &LoggingClass::signal_datalogging_enable);

    logger.enable_datalogging(true);
    // The open log file is replaced by a symbolic link of the same name. The expected failure
    // relies on the tick writing through that path, so the row goes to /dev/full.
    QVERIFY(QFile::remove(logPath("run_1.csv")));
    QVERIFY(QFile::link("/dev/full", logPath("run_1.csv")));
    ConsoleCapture console;
    QVERIFY(!tick(logger));

    QCOMPARE(firstArguments(enabled), (QList<bool>{true, false}));
    // The failure message names the log file's path.
    QVERIFY(console.contains(logPath("run_1.csv")));
}

QTEST_GUILESS_MAIN(TestLoggingClass)
#include "tst_loggingclass.moc"
