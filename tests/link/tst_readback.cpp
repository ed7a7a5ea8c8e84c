// The read-back reply parsers: each reply kind against well-formed, malformed and boundary replies,
// as the values it gives or nothing.
#include "readback.h"

#include <QtTest>

#include <functional>

namespace {

// A parse result as one comparable value: the fields in order as a list, or invalid for nothing.
template <typename T>
QVariant asVariant(const std::optional<T> &value, std::function<QVariantList(const T &)> fields)
{
    // A parser that gives nothing becomes an invalid QVariant; otherwise the lambda lays out the
    // struct's fields as a list. The test checks validity before it looks at any field, so an
    // invalid value means "nothing".
    return value ? QVariant(fields(*value)) : QVariant();
}

// Wraps one parsed value in a one-element list, so single-value replies compare in the same way as
// the multi-field ones.
template <typename T> QVariant single(const std::optional<T> &value)
{
    return value ? QVariant(QVariantList{QVariant::fromValue(*value)}) : QVariant();
}

// Multi-field kinds are checked one by one with ifs, and then the single-value kinds are looked up
// in the map. The kind must be one of the listed keys. Every row in the data table uses one of
// them.
QVariant parse(const QString &kind, const QString &reply)
{
    if (kind == "DCG")
        return asVariant<PWMSettingsReadBack>(parseDCGReply(reply), [](const PWMSettingsReadBack &p) {
            // The channel number right after the keyword is not a field of the result:
            // "$DCG,1,1000,…" gives a list that starts at the frequency 1000.
            return QVariantList{p.frequency,   p.correction_factor, p.trigger_mode, p.slave_port, p.slave_pin,
                                p.master_port, p.master_pin,        p.delay,        p.duty_cycle};
        });
    if (kind == "DLCG")
        return asVariant<DLLSettingsReadBack>(parseDLCGReply(reply), [](const DLLSettingsReadBack &d) {
            return QVariantList{d.lower, d.upper, d.start, d.step, d.threshold, d.main_delay};
        });
    if (kind == "ALCG")
        return asVariant<ALLSettingsReadBack>(parseALCGReply(reply), [](const ALLSettingsReadBack &a) {
            return QVariantList{a.lower, a.upper, a.threshold};
        });
    // FWDG and RFLG both give a GainStageReadBack, so they share one field layout.
    const auto stage = [](const GainStageReadBack &g) {
        return QVariantList{g.amplifier_enabled, g.attenuation};
    };
    if (kind == "FWDG")
        return asVariant<GainStageReadBack>(parseFWDGReply(reply), stage);
    if (kind == "RFLG")
        return asVariant<GainStageReadBack>(parseRFLGReply(reply), stage);
    if (kind == "VER")
        return asVariant<FirmwareReadBack>(parseVERReply(reply), [](const FirmwareReadBack &f) {
            // The four version numbers come first, then the text the parser builds from them.
            return QVariantList{f.version[0], f.version[1], f.version[2], f.version[3], f.text};
        });
    const QMap<QString, std::function<QVariant(const QString &)>> singles = {
        {"DLEG", [](const QString &r) { return single(parseDLEGReply(r)); }},
        {"ALEG", [](const QString &r) { return single(parseALEGReply(r)); }},
        {"ECG", [](const QString &r) { return single(parseECGReply(r)); }},
        {"FCG", [](const QString &r) { return single(parseFCGReply(r)); }},
        {"PCG", [](const QString &r) { return single(parsePCGReply(r)); }},
        {"GCG", [](const QString &r) { return single(parseGCGReply(r)); }},
        {"MCG", [](const QString &r) { return single(parseMCGReply(r)); }},
        {"PWRSGDG", [](const QString &r) { return single(parsePWRSGDGReply(r)); }},
        {"PTG", [](const QString &r) { return single(parsePTGReply(r)); }},
        {"PWRG", [](const QString &r) { return single(parsePWRGReply(r)); }},
        {"PWRDG", [](const QString &r) { return single(parsePWRDGReply(r)); }},
        {"PATG", [](const QString &r) { return single(parsePATGReply(r)); }},
        {"CSG", [](const QString &r) { return single(parseCSGReply(r)); }},
        {"ST", [](const QString &r) { return single(parseSTReply(r)); }},
    };
    // The default-constructed std::function that value() returns for an unknown kind is never
    // reached, because the kind is always one of the keys above.
    return singles.value(kind)(reply);
}

} // namespace

class ReadBackTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_givesTheValuesOrNothing_data();
    void parse_givesTheValuesOrNothing();
};

void ReadBackTest::parse_givesTheValuesOrNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QVariant>("expected"); // a list of the fields in order; invalid: nothing
    // A default-constructed QVariant is invalid, and parse gives exactly that when the parser
    // gives nothing.
    const QVariant nothing;
    auto row = [](const char *name, const char *kind, const QString &reply, const QVariant &expected) {
        QTest::newRow(name) << QString(kind) << reply << expected;
    };

    // Ten numbers follow the keyword: the channel 1, then nine fields. The delay -1.5 carries a
    // point and the duty cycle is 40.
    row("DCG fields", "DCG", "$DCG,1,1000,0,2,3,4,5,6,-1.5,40\r\n",
        QVariantList{1000, 0, 2, 3, 4, 5, 6, -1.5, 40});
    row("DCG continuous wave", "DCG", "$DCG,1,1000,0,0,0,0,0,0,0.0,100\r\n",
        QVariantList{1000, 0, 0, 0, 0, 0, 0, 0.0, 100});
    // The delay must be written with a point: "0" where "0.0" is expected makes the whole reply
    // fail.
    row("DCG delay without point", "DCG", "$DCG,1,1000,0,0,0,0,0,0,0,100\r\n", nothing);
    // The closing CR LF is required; without it the reply is rejected.
    row("DCG without line end", "DCG", "$DCG,1,1000,0,0,0,0,0,0,0.0,100", nothing);
    row("DLCG fields", "DLCG", "$DLCG,1,2400.0,2500.0,2410.5,1.25,0.50,12\r\n",
        QVariantList{2400.0, 2500.0, 2410.5, 1.25, 0.5, 12});
    // Five numbers where six are expected gives nothing, not a partly filled result.
    row("DLCG one field short", "DLCG", "$DLCG,1,2400.0,2500.0,2410.5,1.25,12\r\n", nothing);
    row("ALCG fields", "ALCG", "$ALCG,1,0.85,1.20,0.20\r\n", QVariantList{0.85, 1.2, 0.2});
    row("FWDG on", "FWDG", "$FWDG,1,1,9.5\r\n", QVariantList{true, 9.5});
    row("RFLG off", "RFLG", "$RFLG,1,0,31.5\r\n", QVariantList{false, 31.5});
    // Attenuation must carry a point: a bare 31 is refused.
    row("RFLG integer attenuation", "RFLG", "$RFLG,1,0,31\r\n", nothing);
    row("DLEG on", "DLEG", "$DLEG,1,1\r\n", QVariantList{true});
    // Any non-zero digit reads as on: 7 gives true.
    row("ALEG any non-zero is on", "ALEG", "$ALEG,1,7\r\n", QVariantList{true});
    row("ECG off", "ECG", "$ECG,1,0\r\n", QVariantList{false});
    row("ECG error", "ECG", "$ECG,1,ERR\r\n", nothing);
    row("FCG MHz", "FCG", "$FCG,1,2450.125000\r\n", QVariantList{2450.125});
    // A frequency without a decimal point is refused.
    row("FCG without point is no frequency", "FCG", "$FCG,1,2450\r\n", nothing);
    // Text before the "$" is ignored, so the keyword is matched anywhere in the reply.
    row("FCG with text before", "FCG", "noise$FCG,1,2412.5\r\n", QVariantList{2412.5});
    row("PCG", "PCG", "$PCG,1,90.0\r\n", QVariantList{90.0});
    row("GCG", "GCG", "$GCG,1,12.25\r\n", QVariantList{12.25});
    row("MCG", "MCG", "$MCG,1,55.5\r\n", QVariantList{55.5});
    row("PWRSGDG negative", "PWRSGDG", "$PWRSGDG,1,-2.5\r\n", QVariantList{-2.5});
    row("PWRG", "PWRG", "$PWRG,1,0.100\r\n", QVariantList{0.1});
    row("PWRDG negative", "PWRDG", "$PWRDG,1,-10.0\r\n", QVariantList{-10.0});
    // The keyword must match the requested kind: a PWRG reply is not read as PWRDG.
    row("PWRDG keyword of another reply", "PWRDG", "$PWRG,1,0.100\r\n", nothing);
    row("PTG", "PTG", "$PTG,1,41.5\r\n", QVariantList{41.5});
    row("PTG error", "PTG", "$PTG,1,ERR\r\n", nothing);
    row("PTG too short", "PTG", "$PTG,\r\n", nothing);
    row("PATG", "PATG", "$PATG,1,17\r\n", QVariantList{17});
    row("CSG", "CSG", "$CSG,1,2\r\n", QVariantList{2});
    // A minus sign is not accepted for the clock source.
    row("CSG negative", "CSG", "$CSG,1,-2\r\n", nothing);
    // The status field is read as hexadecimal: "0x20" gives 32.
    row("ST hexadecimal", "ST", "$ST,1,0,0x20\r\n", QVariantList{uint32_t(0x20)});
    // A lower-case keyword is accepted, and "FF" gives 255.
    row("ST upper-case keyword", "ST", "$st,1,0,FF\r\n", QVariantList{uint32_t(0xff)});
    // A status field that is not hexadecimal reads as 0 rather than as nothing.
    row("ST not hexadecimal reads 0", "ST", "$ST,1,0,zz\r\n", QVariantList{uint32_t(0)});
    // The field after the channel ("x") is skipped. The text joins the four numbers with points.
    row("VER four numbers", "VER", "$VER,1,x,2,4,1,3\r\n", QVariantList{2, 4, 1, 3, "2.4.1.3"});
    // A fourth number of 0 is left out of the text, giving "2.4.1".
    row("VER fourth zero not shown", "VER", "$VER,1,x,2,4,1,0\r\n", QVariantList{2, 4, 1, 0, "2.4.1"});
    row("VER too short", "VER", "$VER,1,x,2,4\r\n", nothing);
    row("VER without line end", "VER", "$VER,1,x,2,4,1,3", nothing);
    row("empty", "FCG", "", nothing);
}

// First the validity is compared. Then, only for expected values, the list sizes are compared,
// then each field in turn.
void ReadBackTest::parse_givesTheValuesOrNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reply);
    QFETCH(QVariant, expected);
    const QVariant actual = parse(kind, reply);
    QCOMPARE(actual.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    const QVariantList got = actual.toList();
    const QVariantList want = expected.toList();
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        // The expected field's type decides the comparison. Doubles use qFuzzyCompare, and 1 is
        // added to both sides because qFuzzyCompare fails when a value is 0: 0.0 against 0.0 is
        // compared as 1 against 1. All other fields are compared as text, so an int, a uint32_t or
        // a bool matches whatever type the parser used for the same value.
        if (want.at(i).userType() == QMetaType::Double)
            QVERIFY2(qFuzzyCompare(1 + got.at(i).toDouble(), 1 + want.at(i).toDouble()),
                     qPrintable(QString("field %1 is %2").arg(i).arg(got.at(i).toString())));
        else
            QCOMPARE(got.at(i).toString(), want.at(i).toString());
    }
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(ReadBackTest)
#include "tst_readback.moc"
