// GPIO line driver against a temporary directory laid out like the kernel's GPIO file interface.
#include "consolecapture.h"
#include "gpioclass.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the marker "<missing>" when the file cannot be opened, so a comparison tells an absent
// file apart from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE here return only from this helper, not from the calling test, but a failure
// is still recorded. Opening with WriteOnly truncates, so the new content always replaces the old.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), qint64(content.size()));
}

} // namespace

// Each test function, and each data row, gets a fresh temporary tree from init().
class TestGpioClass : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exportAndUnexportWriteTheBareNumber_data();
    void exportAndUnexportWriteTheBareNumber();
    void setDirectionReplacesTheDirectionFile();
    void readValueAcceptsOnlyDigitsAndALineEnd_data();
    void readValueAcceptsOnlyDigitsAndALineEnd();
    void lineNotExportedFailsToReadAndToSetDirection();
    void missingRootFailsEveryOperationWithAConsoleLine();
    void writeRefusedByTheDeviceIsReportedAsFailure();
    void lineNumberOtherThanDigitsIsRefusedAndReachesNoFile_data();
    void lineNumberOtherThanDigitsIsRefusedAndReachesNoFile();

private:
    // Makes root/gpio<N> with direction "out" and the given value, as the kernel does on export.
    void exportLine(const QString &number, const QByteArray &value);

    // Resetting this pointer in init() deletes the previous QTemporaryDir, which removes the
    // previous test's files.
    QScopedPointer<QTemporaryDir> base;
    QString root;
};

// Builds base/gpio with empty export and unexport files, laid out like the kernel's control files.
void TestGpioClass::init()
{
    base.reset(new QTemporaryDir);
    QVERIFY(base->isValid());
    root = base->filePath(QStringLiteral("gpio"));
    QVERIFY(QDir().mkpath(root));
    // These start empty so that later checks can prove nothing was written to them.
    writeFile(root + "/export", "");
    writeFile(root + "/unexport", "");
}

void TestGpioClass::exportLine(const QString &number, const QByteArray &value)
{
    const QString line = root + "/gpio" + number;
    QVERIFY(QDir().mkpath(line));
    writeFile(line + "/direction", "out");
    writeFile(line + "/value", value);
}

// Old content longer than the number checks that the file is replaced and not patched in place.
// Writing "17" over "123456\n" without truncation would leave "173456\n".
void TestGpioClass::exportAndUnexportWriteTheBareNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("previous");

    QTest::newRow("single digit") << "4" << QByteArray();
    QTest::newRow("two digits over a longer old text") << "17" << QByteArray("123456\n");
    QTest::newRow("leading zero kept verbatim") << "05" << QByteArray("9");
}

void TestGpioClass::exportAndUnexportWriteTheBareNumber()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, previous);
    writeFile(root + "/export", previous);
    writeFile(root + "/unexport", previous);

    // The line is allocated on the heap so the test controls when its destructor runs and can
    // check unexport at that moment.
    auto *line = new GPIOClass(number, root);
    QCOMPARE(readFile(root + "/export"), number.toUtf8());
    // Unexport still holds the old text, so constructing a line only exports it.
    QCOMPARE(readFile(root + "/unexport"), previous);

    // Exporting again writes the same bare number once more instead of appending it.
    QVERIFY(line->export_GPIO());
    QCOMPARE(readFile(root + "/export"), number.toUtf8());

    delete line;
    QCOMPARE(readFile(root + "/unexport"), number.toUtf8());
}

// Writing "in" over "out" would leave "int" if the file were patched in place. The "high" write
// shows that words other than in and out also reach the file.
void TestGpioClass::setDirectionReplacesTheDirectionFile()
{
    exportLine("17", "0\n");
    GPIOClass line("17", root);

    QVERIFY(line.setDirection("in"));
    QCOMPARE(readFile(root + "/gpio17/direction"), QByteArray("in"));
    QVERIFY(line.setDirection("high"));
    QCOMPARE(readFile(root + "/gpio17/direction"), QByteArray("high"));
}

// Only ASCII digits followed by nothing or line ends parse; anything else yields -1. "99999999999"
// exceeds the int maximum of 2147483647, so it fails instead of wrapping.
void TestGpioClass::readValueAcceptsOnlyDigitsAndALineEnd_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");

    QTest::newRow("1 and line end") << QByteArray("1\n") << 1;
    QTest::newRow("0 and line end") << QByteArray("0\n") << 0;
    QTest::newRow("digit without line end") << QByteArray("1") << 1;
    QTest::newRow("several digits") << QByteArray("12\n") << 12;
    QTest::newRow("line ends inside") << QByteArray("1\n\n") << 1;
    QTest::newRow("trailing space") << QByteArray("1 \n") << -1;
    QTest::newRow("empty file") << QByteArray() << -1;
    QTest::newRow("only a line end") << QByteArray("\n") << -1;
    QTest::newRow("carriage return") << QByteArray("1\r\n") << -1;
    QTest::newRow("negative sign") << QByteArray("-1\n") << -1;
    QTest::newRow("text") << QByteArray("high\n") << -1;
    QTest::newRow("too large for int") << QByteArray("99999999999\n") << -1;
    QTest::newRow("non-ASCII digit") << QByteArray("\xd9\xa1\n") << -1;
}

void TestGpioClass::readValueAcceptsOnlyDigitsAndALineEnd()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    exportLine("5", content);
    GPIOClass line("5", root);

    // The capture starts after construction, so messages from the constructor's export cannot
    // satisfy the check below.
    ConsoleCapture console;
    QCOMPARE(line.readValue(), expected);
    // Exactly the failures leave a console line.
    QCOMPARE(console.contains(root + "/gpio5/value"), expected < 0);
}

// No gpio22 directory exists, and setDirection must not create one.
void TestGpioClass::lineNotExportedFailsToReadAndToSetDirection()
{
    GPIOClass line("22", root);

    ConsoleCapture console;
    QCOMPARE(line.readValue(), -1);
    QVERIFY(console.contains(root + "/gpio22/value"));
    QVERIFY(!line.setDirection("in"));
    QVERIFY(console.contains(root + "/gpio22/direction"));
    QVERIFY(!QFileInfo::exists(root + "/gpio22"));
}

void TestGpioClass::missingRootFailsEveryOperationWithAConsoleLine()
{
    const QString missing = base->filePath("no-such-root");
    // The capture is set up before the inner scope, so it records both the constructor's failed
    // export and the destructor's failed unexport.
    ConsoleCapture console;
    {
        GPIOClass line("4", missing);
        QVERIFY(console.contains(missing + "/export"));
        QVERIFY(!line.export_GPIO());
        QVERIFY(!line.setDirection("in"));
        QCOMPARE(line.readValue(), -1);
        QVERIFY(!line.unexport_GPIO());
    }
    QVERIFY(console.contains(missing + "/unexport"));
    QVERIFY(!QFileInfo::exists(missing));
}

void TestGpioClass::writeRefusedByTheDeviceIsReportedAsFailure()
{
    // The kernel reports a busy or invalid line on the write itself; /dev/full refuses every write.
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full on this machine");
    QVERIFY(QFile::remove(root + "/export"));
    // Opening the link succeeds, so the failure can only show up when the number is written.
    QVERIFY(QFile::link("/dev/full", root + "/export"));

    GPIOClass line("4", root);
    // The constructor's own export also fails here, but it happens before the capture, so the
    // check below proves that export_GPIO reports by itself.
    ConsoleCapture console;
    QVERIFY(!line.export_GPIO());
    QVERIFY(console.contains(root + "/export"));
}

void TestGpioClass::lineNumberOtherThanDigitsIsRefusedAndReachesNoFile_data()
{
    QTest::addColumn<QString>("number");

    QTest::newRow("climbs out of the root") << "0/../../outside";
    QTest::newRow("absolute path") << "/../outside";
    QTest::newRow("empty") << "";
    QTest::newRow("leading space") << " 4";
    QTest::newRow("line end") << "4\n";
    QTest::newRow("sign") << "-4";
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xd9\xa4");
}

// Joining root + "/gpio" with "0/../../outside" gives root/gpio0/../../outside, which resolves to
// base/outside.
void TestGpioClass::lineNumberOtherThanDigitsIsRefusedAndReachesNoFile()
{
    QFETCH(QString, number);
    // A trap beside the root: the line "0" exists, so "gpio0/../../outside" would resolve to it.
    exportLine("0", "1\n");
    const QString outside = base->filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    writeFile(outside + "/value", "1\n");
    writeFile(root + "/gpio0/direction", "out");

    ConsoleCapture console;
    {
        // The scope closes before the checks so that the destructor's unexport is covered too.
        GPIOClass line(number, root);
        QVERIFY(!line.export_GPIO());
        QVERIFY(!line.setDirection("in"));
        QCOMPARE(line.readValue(), -1);
        QVERIFY(!line.unexport_GPIO());
    }
    QVERIFY(console.contains("refused line number"));
    QCOMPARE(readFile(root + "/export"), QByteArray());
    QCOMPARE(readFile(root + "/unexport"), QByteArray());
    QCOMPARE(readFile(root + "/gpio0/direction"), QByteArray("out"));
    // Only the original value file remains, so no direction or other file was created outside the
    // root.
    QCOMPARE(QDir(outside).entryList(QDir::Files), QStringList{"value"});
}

// Generates a main() with a non-GUI application object, enough for file and console work.
QTEST_GUILESS_MAIN(TestGpioClass)
#include "tst_gpioclass.moc"
