/*
 * Exercises ConfigHandler by writing real config.txt files into temporary directories and
 * constructing a handler on each path. The two every-key tests are driven by the shared key table
 * and pass only row indices through Qt Test's data columns. The other data-driven tests list raw
 * file bytes together with the stored key and value, or the getter answer expected. ConsoleCapture
 * records what the handler prints, so the reports of malformed lines and of the logging directory
 * are checked as exact text. Each test builds its own file and handler, so no state crosses tests.
 */
#include "confighandler.h"
#include "consolecapture.h"
#include "keytable.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A configuration file with the given bytes, kept for the life of the fixture.
class ConfigFile
{
public:
    // Writes the content byte for byte, so rows can hold tabs, CR, NUL and UTF-8 bytes.
    explicit ConfigFile(const QByteArray &content)
    {
        // The QFile closes when the constructor returns, so the bytes are on disk before any
        // handler opens path().
        QFile file(dir.filePath("config.txt"));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    QString path() const { return dir.filePath("config.txt"); }

private:
    // Unique per fixture; it deletes itself and config.txt when the fixture goes out of scope.
    QTemporaryDir dir;
};

} // namespace

class ConfigHandlerTest : public QObject
{
    Q_OBJECT

private slots:

    // Each _data slot fills a table of rows, and Qt Test runs the matching slot once per row,
    // reading that row through QFETCH.
    void everyKey_answersItsBuiltInDefaultWhenAbsent_data();
    void everyKey_answersItsBuiltInDefaultWhenAbsent();
    void everyKey_answersTheConfiguredValue_data();
    void everyKey_answersTheConfiguredValue();
    void lineKinds_storeOrDropAsWritten_data();
    void lineKinds_storeOrDropAsWritten();
    void malformedLines_areReportedAndDropped_data();
    void malformedLines_areReportedAndDropped();
    void valueConversions_readUnconvertibleTextAsZero_data();
    void valueConversions_readUnconvertibleTextAsZero();
    void repeatedKey_laterAssignmentWins();
    void crlfFile_readsLikeLfFile();
    void wattValues_deriveDbmThroughLogarithm();
    void loggingDirectory_isLoggedOnlyWhenConfigured();
    void halqPort_isEmptyWithoutItsKey();
};

void ConfigHandlerTest::everyKey_answersItsBuiltInDefaultWhenAbsent_data()
{
    QTest::addColumn<int>("index");
    // Rows are named after the getter, so a failure names it; the two power and the two SWP rows
    // share file keys but not getters. An int column needs no metatype for KeyCase.
    for (int i = 0; i < allKeyCases().size(); ++i)
        QTest::newRow(allKeyCases().at(i).getter) << i;
}

void ConfigHandlerTest::everyKey_answersItsBuiltInDefaultWhenAbsent()
{
    QFETCH(int, index);
    const KeyCase &key = allKeyCases().at(index);
    // Holds only a comment, a tab-led comment and an empty line, none of which sets a key.
    const ConfigFile file("# only comments here\n\t# and here\n\n");
    ConfigHandler config(file.path());
    const QVariant actual = key.read(config);
    // Type names are printed because a type mismatch fails even when both values print the same.
    QVERIFY2(sameKeyValue(actual, key.builtIn),
             qPrintable(QString("got %1 (%2), want %3 (%4)")
                            .arg(actual.toString(), actual.typeName(), key.builtIn.toString(),
                                 key.builtIn.typeName())));
}

void ConfigHandlerTest::everyKey_answersTheConfiguredValue_data()
{
    // Same rows and row names, so each key gets both checks.
    everyKey_answersItsBuiltInDefaultWhenAbsent_data();
}

void ConfigHandlerTest::everyKey_answersTheConfiguredValue()
{
    QFETCH(int, index);
    const KeyCase &key = allKeyCases().at(index);
    // For example, "channel_count = 42\n".
    const ConfigFile file(QByteArray(key.fileKey) + " = " + key.configuredText + "\n");
    ConfigHandler config(file.path());
    const QVariant actual = key.read(config);
    QVERIFY2(sameKeyValue(actual, key.configured),
             qPrintable(QString("got %1, want %2").arg(actual.toString(), key.configured.toString())));
    // Asking twice gives the same answer: getters refresh from the map, never drift.
    QVERIFY(sameKeyValue(key.read(config), key.configured));
}

void ConfigHandlerTest::lineKinds_storeOrDropAsWritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("value");

    QTest::newRow("spaces around =") << QByteArray("cursor_enabled = 0\n") << "cursor_enabled" << true << "0";
    QTest::newRow("space before = only")
        << QByteArray("cursor_enabled =0\n") << "cursor_enabled" << true << "0";
    QTest::newRow("space after = only")
        << QByteArray("cursor_enabled= 0\n") << "cursor_enabled" << true << "0";
    QTest::newRow("no spaces") << QByteArray("cursor_enabled=0\n") << "cursor_enabled" << true << "0";
    // Tabs vanish anywhere in a line, while a leading space stays part of the key.
    QTest::newRow("tab before key vanishes")
        << QByteArray("\tcursor_enabled=0\n") << "cursor_enabled" << true << "0";
    QTest::newRow("tab inside value vanishes")
        << QByteArray("input_port=a\tb\n") << "input_port" << true << "ab";
    QTest::newRow("space before key stays in key")
        << QByteArray(" cursor_enabled=0\n") << " cursor_enabled" << true << "0";
    QTest::newRow("hash comment") << QByteArray("#cursor_enabled=0\n") << "#cursor_enabled" << false << "";
    QTest::newRow("tabs then hash is a comment")
        << QByteArray("\t\t#cursor_enabled=0\n") << "#cursor_enabled" << false << "";
    // Only tabs are dropped before the hash test, so a leading space turns the line into an
    // assignment.
    QTest::newRow("space then hash is an assignment") << QByteArray(" #odd=1\n") << " #odd" << true << "1";
    QTest::newRow("hash after value is part of it")
        << QByteArray("polling_rate_data = 200 # fast\n") << "polling_rate_data" << true << "200 # fast";
    QTest::newRow("empty value") << QByteArray("input_port =\n") << "input_port" << true << "";
    QTest::newRow("trailing space of value stays")
        << QByteArray("input_port = x \n") << "input_port" << true << "x ";
    QTest::newRow("capital F is another key")
        << QByteArray("Frequency_value = 1\n") << "Frequency_value" << true << "1";
    QTest::newRow("no final line end") << QByteArray("channel_select = 2") << "channel_select" << true << "2";
    // The explicit length of 22 keeps the NUL, which the char-pointer constructor alone would stop
    // at.
    QTest::newRow("NUL inside a value stays in the text")
        << QByteArray("input_port = /dev/a\0b\n", 22) << "input_port" << true
        << QString("/dev/a") + QChar(0) + "b";
    // The two bytes arrive as the single character U+00E9.
    QTest::newRow("UTF-8 value") << QByteArray("input_port = /dev/tty\xc3\xa9\n") << "input_port" << true
                                 << "/dev/tty\u00e9";
}

void ConfigHandlerTest::lineKinds_storeOrDropAsWritten()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(bool, stored);
    QFETCH(QString, value);

    const ConfigFile file(content);
    ConfigHandler config(file.path());
    // Rows with stored false check only that the key is absent.
    QCOMPARE(config.configmap.contains(key), stored);
    if (stored)
        QCOMPARE(config.GetConfigValue(key), value);
}

void ConfigHandlerTest::malformedLines_areReportedAndDropped_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reported");
    QTest::newRow("two equals") << QByteArray("a = b = c\n")
                                << R"(line syntax incorrect:  ("a", "b", "c") ignored line)";
    QTest::newRow("no equals") << QByteArray("cursor_enabled\n")
                               << R"(line syntax incorrect:  ("cursor_enabled") ignored line)";
    // A line with spaces only is reported, not skipped silently.
    QTest::newRow("spaces only") << QByteArray("   \n") << R"(line syntax incorrect:  ("   ") ignored line)";
}

void ConfigHandlerTest::malformedLines_areReportedAndDropped()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reported);

    // The bad line comes first, so the good line after it shows that reading goes on and that the
    // bad line stored nothing.
    const ConfigFile file(line + "polling_rate_data = 300\n");
    // Started before the handler, so reports made during construction are captured.
    ConsoleCapture console;
    ConfigHandler config(file.path());
    QCOMPARE(console.lines(), QStringList{reported});
    QCOMPARE(config.configmap.size(), 1);
    QCOMPARE(config.get_polling_rate_data(), 300); // reading goes on after the bad line
}

void ConfigHandlerTest::valueConversions_readUnconvertibleTextAsZero_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");

    // The stored text "200 # fast" fails integer conversion as a whole, so the getter answers 0.
    QTest::newRow("comment after number")
        << QByteArray("polling_rate_data = 200 # fast") << "get_polling_rate_data" << QVariant(0);
    QTest::newRow("empty int") << QByteArray("polling_rate_data =") << "get_polling_rate_data" << QVariant(0);
    QTest::newRow("int with trailing blank")
        << QByteArray("polling_rate_data = 300 ") << "get_polling_rate_data" << QVariant(300);
    // 4294967296 is 2^32 and does not fit an int, so it reads as 0.
    QTest::newRow("int beyond 32 bits")
        << QByteArray("polling_rate_data = 4294967296") << "get_polling_rate_data" << QVariant(0);
    QTest::newRow("negative int") << QByteArray("target_PA_type = -1") << "get_target_PA_type"
                                  << QVariant(-1);
    // Booleans are read as integers: "true" and "1.0" give false, while "2" is nonzero and gives
    // true.
    QTest::newRow("bool true word") << QByteArray("reset_on_startup = true") << "get_reset_on_startup"
                                    << QVariant(false);
    QTest::newRow("bool 1.0") << QByteArray("reset_on_startup = 1.0") << "get_reset_on_startup"
                              << QVariant(false);
    QTest::newRow("bool 2") << QByteArray("menu_power_enabled = 2") << "get_menu_power_enabled"
                            << QVariant(true);
    // DLL_enabled goes through a real-number reading, so 0.5 counts as on; ALL_enabled does not.
    QTest::newRow("DLL 0.5 is on") << QByteArray("DLL_enabled = 0.5") << "get_DLL_enabled" << QVariant(true);
    QTest::newRow("ALL 0.5 is off") << QByteArray("ALL_enabled = 0.5") << "get_ALL_enabled"
                                    << QVariant(false);
    QTest::newRow("real with exponent")
        << QByteArray("frequency_value = 2.45e9") << "get_frequency_value" << QVariant(2.45e9);
    // Only a decimal point is accepted; a comma makes the text unconvertible.
    QTest::newRow("real with comma") << QByteArray("frequency_value = 2,45") << "get_frequency_value"
                                     << QVariant(0.0);
    QTest::newRow("PWM min with point")
        << QByteArray("PWM_frequency_min = 1500.5") << "get_PWM_frequency_min" << QVariant(0);
    // Truncates toward zero: -7.9 becomes -7.0.
    QTest::newRow("refresh rate truncates")
        << QByteArray("PWM_refresh_rate = -7.9") << "get_PWM_refresh_rate" << QVariant(-7.0);
    // The getter answers a double but reads its text as an integer, so 5.5 gives 0.0.
    QTest::newRow("FFWD override with point")
        << QByteArray("FFWD_attenuation_override = 5.5") << "get_FFWD_attenuation_override" << QVariant(0.0);
    // Qt's number reading takes these too; none is a decimal number, so each reads as 0.
    for (const char *text : {"nan", "NaN", "inf", "-inf", "1e999", "-1e999"}) {
        QTest::newRow(qPrintable(QString("real %1 reads as 0").arg(text)))
            << QByteArray("frequency_value = ") + text << "get_frequency_value" << QVariant(0.0);
    }
    QTest::newRow("watt 1e999 reads as 0")
        << QByteArray("power_watt_value = 1e999") << "get_power_watt_value" << QVariant(0.0);
    QTest::newRow("DLL nan is off") << QByteArray("DLL_enabled = nan") << "get_DLL_enabled"
                                    << QVariant(false);
    // A NUL byte inside a value (a damaged card): the number before it does not count.
    const QByteArray nulInside("1\0garbage", 9);
    QTest::newRow("bool with a NUL inside")
        << QByteArray("target_RF_enable = ") + nulInside << "get_target_RF_enable" << QVariant(false);
    QTest::newRow("int with a NUL inside")
        << QByteArray("polling_rate_data = 2") + nulInside << "get_polling_rate_data" << QVariant(0);
    // mid(1) drops the leading "1", leaving "2.4e9", a NUL, then "garbage".
    QTest::newRow("real with a NUL inside")
        << QByteArray("frequency_value = 2.4e9") + nulInside.mid(1) << "get_frequency_value" << QVariant(0.0);
    QTest::newRow("real read as bool with a NUL inside")
        << QByteArray("DLL_enabled = ") + nulInside << "get_DLL_enabled" << QVariant(false);
    QTest::newRow("integer kept as real with a NUL inside")
        << QByteArray("FFWD_attenuation_override = ") + nulInside << "get_FFWD_attenuation_override"
        << QVariant(0.0);
    QTest::newRow("misspelt magnitude key is unknown")
        << QByteArray("AIS_magnitude_max = 9") << "get_AIS_magnitude_max" << QVariant(0.0);
    // Only the key spelt "magitude" in the file is the one the getter reads.
    QTest::newRow("magitude key is the real one")
        << QByteArray("AIS_magitude_max = 9") << "get_AIS_magnitude_max" << QVariant(9.0);
}

void ConfigHandlerTest::valueConversions_readUnconvertibleTextAsZero()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);

    const ConfigFile file(line + "\n");
    ConfigHandler config(file.path());
    // Rows name a getter, and its lambda is looked up in the key table. QFAIL catches a name that
    // no row has.
    for (const KeyCase &key : allKeyCases()) {
        if (getter == key.getter) {
            QVERIFY2(sameKeyValue(key.read(config), expected), qPrintable(key.read(config).toString()));
            return;
        }
    }
    QFAIL("unknown getter");
}

void ConfigHandlerTest::repeatedKey_laterAssignmentWins()
{
    const ConfigFile file("frequency_value = 2.4e9\nfrequency_value = 2.5e9\n");
    ConfigHandler config(file.path());
    QCOMPARE(config.get_frequency_value(), 2.5e9);
}

void ConfigHandlerTest::crlfFile_readsLikeLfFile()
{
    const QByteArray lines =
        "channel_select = 3\npolling_rate_data = 150\n# note\ninput_port = /dev/ttyUSB1\n";
    QByteArray crlf = lines;
    // Every line end, the last one included, becomes CR LF.
    crlf.replace("\n", "\r\n");
    const ConfigFile lf(lines), dos(crlf);
    ConfigHandler a(lf.path()), b(dos.path());
    // Comparing whole maps shows that no CR is left at the end of any value.
    QCOMPARE(a.configmap, b.configmap);
    QCOMPARE(b.get_input_port(), QString("/dev/ttyUSB1"));
}

void ConfigHandlerTest::wattValues_deriveDbmThroughLogarithm()
{
    {
        // 0 W gives log10(0) = -inf dBm, and -1 W gives the logarithm of a negative number, NaN.
        const ConfigFile file("power_watt_value = 0\nSWP_power_watt = -1\n");
        ConfigHandler config(file.path());
        QCOMPARE(config.get_power_watt_value(), 0.0);
        QVERIFY(std::isinf(config.get_power_dbm_value()) && config.get_power_dbm_value() < 0);
        QVERIFY(std::isnan(config.get_SWP_power_dbm()));
    }
    {
        // 10·log10(2·1000) = 33.0103 dBm.
        const ConfigFile file("power_watt_value = 2\n");
        ConfigHandler config(file.path());
        // Rounded to six decimals: 33.010299956... becomes 33.0103.
        QCOMPARE(config.get_power_dbm_value(), 33.0103);
    }
}

void ConfigHandlerTest::loggingDirectory_isLoggedOnlyWhenConfigured()
{
    {
        // With no logging key the default path is answered and nothing is printed.
        const ConfigFile file("");
        ConfigHandler config(file.path());
        // Started after construction, so only the getter's own output counts.
        ConsoleCapture console;
        config.get_logging_directory();
        QVERIFY(console.lines().isEmpty());
    }
    const ConfigFile file("logging_directory = /var/log/rf/\n");
    ConfigHandler config(file.path());
    ConsoleCapture console;
    QCOMPARE(config.get_logging_directory(), QString("/var/log/rf/"));
    QCOMPARE(console.lines(), QStringList{R"(logging_directory:  "/var/log/rf/")"});
}

void ConfigHandlerTest::halqPort_isEmptyWithoutItsKey()
{
    // Only HALQ_port_1 is set. Asking for port 2 gets an empty string, and asking for port 1 again
    // shows the miss left its answer unchanged.
    const ConfigFile file("HALQ_port_1 = /dev/ttyACM0\n");
    ConfigHandler config(file.path());
    QCOMPARE(config.get_HALQ_port(1), QString("/dev/ttyACM0"));
    QCOMPARE(config.get_HALQ_port(2), QString()); // never the earlier result
    QCOMPARE(config.get_HALQ_port(1), QString("/dev/ttyACM0"));
}

// Makes a QCoreApplication with no widgets and runs every private slot, each _data slot before its
// test.
QTEST_GUILESS_MAIN(ConfigHandlerTest)
#include "tst_confighandler.moc"
