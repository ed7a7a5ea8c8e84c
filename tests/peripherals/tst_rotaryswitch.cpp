// Rotary position switch on GPIO lines laid out like the kernel's file interface in a temporary directory.
#include "consolecapture.h"
#include "rotaryswitch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The position reported by get_Position is an index into this list, for example 1 for pin "6".
const QStringList kPins{"5", "6", "13"};

// A file that cannot be opened reads as a marker text, so a comparison with the expected content
// fails instead of matching an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestRotarySwitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void constructionExportsLinesAndSetsThemAsInputs();
    void positionIsTheFirstActiveInput_data();
    void positionIsTheFirstActiveInput();
    void successivePollsDecodeOnlyTheirOwnReadings();
    void emptyPinListHasNoPosition();
    void pollTimerIsIdleUntilStartedThenLogsThePosition();

private:
    // Lays out the GPIO root with one exported line per pin, direction "out", value 0.
    void layOutRoot(const QString &root, const QStringList &pins);
    // Writes one value text per pin; "-" removes that pin's value file (the line cannot be read).
    void setReadings(const QStringList &readings);

    // The directory and everything in it is removed when the test object is destroyed.
    QTemporaryDir base;
    QString root;
    // One switch is shared by every test that reads positions. It is created in initTestCase and
    // deleted in cleanupTestCase.
    RotarySwitch *rotary = nullptr;
};

void TestRotarySwitch::layOutRoot(const QString &gpioRoot, const QStringList &pins)
{
    // export and unexport start empty, so whatever the switch writes to them can be read back
    // exactly.
    QVERIFY(QDir().mkpath(gpioRoot));
    QVERIFY(writeFile(gpioRoot + "/export", ""));
    QVERIFY(writeFile(gpioRoot + "/unexport", ""));
    for (const QString &pin : pins) {
        QVERIFY(QDir().mkpath(gpioRoot + "/gpio" + pin));
        QVERIFY(writeFile(gpioRoot + "/gpio" + pin + "/direction", "out"));
        QVERIFY(writeFile(gpioRoot + "/gpio" + pin + "/value", "0\n"));
    }
}

void TestRotarySwitch::setReadings(const QStringList &readings)
{
    // One reading per pin is required, in kPins order.
    QCOMPARE(readings.size(), kPins.size());
    for (int i = 0; i < kPins.size(); ++i) {
        const QString path = root + "/gpio" + kPins.at(i) + "/value";
        if (readings.at(i) == "-")
            QFile::remove(path);
        else
            QVERIFY(writeFile(path, readings.at(i).toUtf8() + "\n"));
    }
}

void TestRotarySwitch::initTestCase()
{
    QVERIFY(base.isValid());
    root = base.filePath("gpio");
    layOutRoot(root, kPins);
    // One switch serves every reading case, so stale readings from an earlier poll would show.
    rotary = new RotarySwitch(kPins, root);
}

void TestRotarySwitch::cleanupTestCase()
{
    delete rotary;
}

void TestRotarySwitch::constructionExportsLinesAndSetsThemAsInputs()
{
    // A separate root keeps this test's export and direction writes away from the shared switch's
    // files.
    const QString own = base.filePath("own");
    layOutRoot(own, kPins);

    ConsoleCapture console;
    QElapsedTimer clock;
    clock.start();
    auto *local = new RotarySwitch(kPins, own);
    // The lines get time to settle between export and direction.
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(console.contains(R"(RotarySwitch pins: ("5", "6", "13"))"));
    // The export file is rewritten per line, so it ends with the last pin.
    QCOMPARE(readFile(own + "/export"), QByteArray("13"));
    for (const QString &pin : kPins)
        QCOMPARE(readFile(own + "/gpio" + pin + "/direction"), QByteArray("in"));
    // Nothing is unexported while the switch exists; its destruction writes the last pin to
    // unexport.
    QCOMPARE(readFile(own + "/unexport"), QByteArray());

    delete local;
    QCOMPARE(readFile(own + "/unexport"), QByteArray("13"));
}

// The position is the index of the first pin read as active, and -1 means none is active. "1 " is
// not read as 1. A single reading of 2 still counts as active, but two readings above 1 make the
// read fail: the result is -1 and a message is printed.
void TestRotarySwitch::positionIsTheFirstActiveInput_data()
{
    QTest::addColumn<QStringList>("readings");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("refused");

    QTest::newRow("middle input active") << QStringList{"0", "1", "0"} << 1 << false;
    QTest::newRow("first input active") << QStringList{"1", "0", "0"} << 0 << false;
    QTest::newRow("last input active") << QStringList{"0", "0", "1"} << 2 << false;
    QTest::newRow("two active: first wins") << QStringList{"0", "1", "1"} << 1 << false;
    QTest::newRow("none active") << QStringList{"0", "0", "0"} << -1 << false;
    QTest::newRow("unreadable input counts inactive") << QStringList{"-", "0", "1"} << 2 << false;
    QTest::newRow("malformed value counts inactive") << QStringList{"1 ", "1", "0"} << 1 << false;
    QTest::newRow("one reading above 1 passes") << QStringList{"0", "2", "0"} << 1 << false;
    QTest::newRow("two readings above 1 refused") << QStringList{"2", "0", "3"} << -1 << true;
}

void TestRotarySwitch::positionIsTheFirstActiveInput()
{
    QFETCH(QStringList, readings);
    QFETCH(int, position);
    QFETCH(bool, refused);
    setReadings(readings);

    ConsoleCapture console;
    // Each call reads the value files again, so the readings just written decide the result.
    QCOMPARE(rotary->get_Position(), position);
    QCOMPARE(console.contains("GPIO_Read() returned false"), refused);
}

void TestRotarySwitch::successivePollsDecodeOnlyTheirOwnReadings()
{
    setReadings({"0", "0", "1"});
    QCOMPARE(rotary->get_Position(), 2);
    setReadings({"1", "0", "0"});
    QCOMPARE(rotary->get_Position(), 0);
    setReadings({"0", "0", "0"});
    QCOMPARE(rotary->get_Position(), -1);
}

void TestRotarySwitch::emptyPinListHasNoPosition()
{
    // With no pins, every poll returns -1, the second call as well as the first.
    RotarySwitch none({}, root);
    QCOMPARE(none.get_Position(), -1);
    QCOMPARE(none.get_Position(), -1);
}

void TestRotarySwitch::pollTimerIsIdleUntilStartedThenLogsThePosition()
{
    setReadings({"0", "1", "0"});
    // Construction leaves the poll timer stopped; only an explicit start runs it.
    QVERIFY(!rotary->poll_timer->isActive());

    ConsoleCapture console;
    rotary->poll_timer->start(20);
    // A 20 ms interval gives many polls within the 5 s wait for the logged position.
    QTRY_VERIFY_WITH_TIMEOUT(console.contains("RotarySwitch position: 1"), 5000);
    rotary->poll_timer->stop();
}

QTEST_GUILESS_MAIN(TestRotarySwitch)
#include "tst_rotaryswitch.moc"
