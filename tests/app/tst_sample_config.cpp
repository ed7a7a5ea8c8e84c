// config.sample.txt, the annotated sample configuration at the top of the repository: it names every key
// of the key table exactly once, states each built-in default truly, reads without a malformed line,
// and with HALQ_port_1 naming the board simulator it starts the real rf-control.
#include "confighandler.h"
#include "keytable.h"
#include "programrun.h"
#include "simulator.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Written in the sample instead of a value where the default depends on where rf-control is installed.
const QString programFolder = QStringLiteral("<folder of rf-control>");

QString samplePath()
{
    return qEnvironmentVariable("RFC_SOURCE_DIR") + QStringLiteral("/config.sample.txt");
}

QString sampleText()
{
    QFile file(samplePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Every key the configuration reader knows: the keys of the getter rows of config_keys.def, and the
// keys of the hand-written getters, which the test's key table carries.
QStringList tableKeys()
{
    QStringList keys;
#define CONFIG_KEY(Type, member, key, def, getter, Result, conversion) keys << QStringLiteral(key);
#define CONFIG_MEMBER(Type, member, def)
#include "config_keys.def"
#undef CONFIG_KEY
#undef CONFIG_MEMBER
    for (const KeyCase &key : allKeyCases())
        if (!keys.contains(key.fileKey))
            keys << key.fileKey;
    return keys;
}

// A key line of the sample: "key = value", or "# key = value" for a default that cannot be written as
// a value (it names the program's folder).
struct SampleLine
{
    QString key;
    QString value;
    bool commented = false;
    int number = 0;
};

QList<SampleLine> sampleLines()
{
    static const QRegularExpression keyLine(
        QStringLiteral("^(#\\s*)?([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(.*)$"));
    const QStringList keys = tableKeys();
    QList<SampleLine> lines;
    const QStringList text = sampleText().split(QLatin1Char('\n'));
    for (int i = 0; i < text.size(); ++i) {
        const QRegularExpressionMatch m = keyLine.match(text.at(i));
        if (!m.hasMatch())
            continue;
        const bool commented = !m.captured(1).isEmpty();
        // Comment lines are prose unless they hold a known key in the key line form.
        if (commented && !keys.contains(m.captured(2)))
            continue;
        lines.append({m.captured(2), m.captured(3), commented, i + 1});
    }
    return lines;
}

QStringList capturedMessages;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages.append(message);
}

} // namespace

class SampleConfigTest : public QObject
{
    Q_OBJECT
private slots:
    void sample_namesEveryKeyOfTheTableOnce();
    void sample_statesEveryBuiltInDefault_data();
    void sample_statesEveryBuiltInDefault();
    void sample_readsWithoutAMalformedLine();
    void sample_startsTheProgramAgainstTheSimulator();
};

void SampleConfigTest::sample_namesEveryKeyOfTheTableOnce()
{
    QVERIFY2(!sampleText().isEmpty(), qPrintable("cannot read " + samplePath()));
    const QStringList keys = tableKeys();
    QMap<QString, int> lineOf;
    for (const SampleLine &line : sampleLines()) {
        QVERIFY2(keys.contains(line.key),
                 qPrintable(QString("line %1: %2 is no key of the program").arg(line.number).arg(line.key)));
        QVERIFY2(!lineOf.contains(line.key), qPrintable(QString("line %1: %2 again (first on line %3)")
                                                            .arg(line.number)
                                                            .arg(line.key)
                                                            .arg(lineOf.value(line.key))));
        lineOf.insert(line.key, line.number);
    }
    QStringList missing;
    for (const QString &key : keys)
        if (!lineOf.contains(key))
            missing << key;
    QVERIFY2(missing.isEmpty(), qPrintable("the sample lacks " + missing.join(", ")));
}

void SampleConfigTest::sample_statesEveryBuiltInDefault_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < allKeyCases().size(); ++i)
        QTest::newRow(allKeyCases().at(i).getter) << i;
}

void SampleConfigTest::sample_statesEveryBuiltInDefault()
{
    QFETCH(int, index);
    const KeyCase &key = allKeyCases().at(index);
    SampleLine line;
    for (const SampleLine &l : sampleLines())
        if (l.key == key.fileKey)
            line = l;
    QVERIFY2(!line.key.isEmpty(), qPrintable(QString("the sample lacks ") + key.fileKey));

    if (line.commented) {
        // Only a default that names the program's folder is written as a comment, and truly so.
        QVERIFY2(line.value.contains(programFolder),
                 qPrintable(QString("line %1: %2 is commented out").arg(line.number).arg(key.fileKey)));
        QString value = line.value;
        value.replace(programFolder, QCoreApplication::applicationDirPath());
        QCOMPARE(QVariant(value), key.builtIn);
        return;
    }
    QVERIFY2(QFile::exists(samplePath()), qPrintable(samplePath()));
    ConfigHandler sample(samplePath());
    const QVariant read = key.read(sample);
    QVERIFY2(sameKeyValue(read, key.builtIn),
             qPrintable(QString("line %1: %2 = %3 reads as %4, the default is %5")
                            .arg(line.number)
                            .arg(key.fileKey)
                            .arg(line.value)
                            .arg(read.toString())
                            .arg(key.builtIn.toString())));
}

void SampleConfigTest::sample_readsWithoutAMalformedLine()
{
    QVERIFY2(QFile::exists(samplePath()), qPrintable(samplePath()));
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    {
        ConfigHandler sample(samplePath());
    }
    qInstallMessageHandler(previous);
    QVERIFY2(capturedMessages.isEmpty(), qPrintable(capturedMessages.join("\n")));
}

void SampleConfigTest::sample_startsTheProgramAgainstTheSimulator()
{
    SimulatorProcess board;
    QVERIFY(board.start());
    QString config = sampleText();
    static const QRegularExpression portLine(QStringLiteral("^HALQ_port_1 =.*$"),
                                             QRegularExpression::MultilineOption);
    QVERIFY(config.contains(portLine));
    config.replace(portLine, "HALQ_port_1 = " + board.linkPath());

    ProgramRun run;
    run.writeFile("config.txt", config);
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput("GUI Initialization complete.", 60000), qPrintable(run.output().right(3000)));
    QVERIFY(run.running());
    // The start-up talked to the simulated board: a safe reset, then the identity query of the restore.
    const QList<QByteArray> requests = board.requestLines();
    QVERIFY(requests.contains("$RST,1\n"));
    QVERIFY(requests.contains("$IDN,1\n"));
}

QTEST_GUILESS_MAIN(SampleConfigTest)
#include "tst_sample_config.moc"
