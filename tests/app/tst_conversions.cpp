/*
 * Table-driven Qt tests of the unit conversions, the decimal-text trimming and the version check:
 * each _data slot fills rows and its paired slot fetches one row and checks the single result.
 * Conversion results pass within 5e-5 of the expected value, or must match exactly when the
 * expected value is infinite. The version rows are all checked against one fixed required version,
 * 1.6.4.0.
 */
#include "conversions.h"

#include <QtTest>

#include <cmath>
#include <limits>

using ConversionFn = double (*)(double);
// Registering the function-pointer type lets a QTest column carry it, so each row names the
// conversion it calls.
Q_DECLARE_METATYPE(ConversionFn)

class ConversionsTest : public QObject
{
    Q_OBJECT

private slots:
    void conversions_giveTheUnitValues_data();
    void conversions_giveTheUnitValues();
    void zeroChopper_trimsOnlyFractionZeros_data();
    void zeroChopper_trimsOnlyFractionZeros();
    void trimmedFixed_roundsThenTrims_data();
    void trimmedFixed_roundsThenTrims();
    void isVersionCompatible_comparesFirstDifferingPart_data();
    void isVersionCompatible_comparesFirstDifferingPart();
};

void ConversionsTest::conversions_giveTheUnitValues_data()
{
    // The zero and -inf rows expect the conversions to map zero power or percent to negative
    // infinity and back.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<ConversionFn>("fn");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected"); // compared to 4 decimals; infinities exactly

    QTest::newRow("1 W is 30 dBm") << ConversionFn(convert_watt_to_dbm) << 1.0 << 30.0;
    QTest::newRow("1 mW is 0 dBm") << ConversionFn(convert_watt_to_dbm) << 0.001 << 0.0;
    QTest::newRow("0.1 W is 20 dBm") << ConversionFn(convert_watt_to_dbm) << 0.1 << 20.0;
    // Worked from the dBm rows above: 10·log10(2 W · 1000) = 10 · 3.30103 = 33.0103.
    QTest::newRow("2 W") << ConversionFn(convert_watt_to_dbm) << 2.0 << 33.0103;
    QTest::newRow("0 W is -inf dBm") << ConversionFn(convert_watt_to_dbm) << 0.0 << -inf;
    QTest::newRow("30 dBm is 1 W") << ConversionFn(convert_dbm_to_watt) << 30.0 << 1.0;
    QTest::newRow("0 dBm is 1 mW") << ConversionFn(convert_dbm_to_watt) << 0.0 << 0.001;
    QTest::newRow("-inf dBm is 0 W") << ConversionFn(convert_dbm_to_watt) << -inf << 0.0;
    QTest::newRow("100 % is 0 dB") << ConversionFn(convert_percent_to_dB) << 100.0 << 0.0;
    // Half the power is 10·log10(0.5) = -3.0103 dB; the -3 dB row below gives back 100·10^(-0.3) =
    // 50.1187, slightly over 50.
    QTest::newRow("50 %") << ConversionFn(convert_percent_to_dB) << 50.0 << -3.0103;
    QTest::newRow("0 % is -inf dB") << ConversionFn(convert_percent_to_dB) << 0.0 << -inf;
    QTest::newRow("0 dB is 100 %") << ConversionFn(convert_dB_to_percent) << 0.0 << 100.0;
    QTest::newRow("-3 dB") << ConversionFn(convert_dB_to_percent) << -3.0 << 50.1187;
    QTest::newRow("x10 is 10 dB") << ConversionFn(convert_multiplier_to_dB) << 10.0 << 10.0;
    QTest::newRow("20 dB is x100") << ConversionFn(convert_dB_to_multiplier) << 20.0 << 100.0;
}

void ConversionsTest::conversions_giveTheUnitValues()
{
    QFETCH(ConversionFn, fn);
    QFETCH(double, input);
    QFETCH(double, expected);
    const double actual = fn(input);
    // Infinities need an exact compare: inf minus inf is NaN, and NaN < 5e-5 is false, so the
    // tolerance check would fail even on a right answer.
    if (std::isinf(expected))
        QCOMPARE(actual, expected);
    else
        QVERIFY2(std::fabs(actual - expected) < 5e-5, qPrintable(QString::number(actual, 'g', 12)));
}

void ConversionsTest::zeroChopper_trimsOnlyFractionZeros_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("2.450") << "2.450" << "2.45";
    QTest::newRow("20.500000") << "20.500000" << "20.5";
    QTest::newRow("-0.50") << "-0.50" << "-0.5";
    QTest::newRow("0.000000") << "0.000000" << "0";
    QTest::newRow("10.0") << "10.0" << "10";
    QTest::newRow("3.000") << "3.000" << "3";
    QTest::newRow("no point keeps zeros") << "1000" << "1000";
    QTest::newRow("100") << "100" << "100";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only point") << "." << "";
    QTest::newRow("infinity text") << "-inf" << "-inf";
    // clang-format on
}

void ConversionsTest::zeroChopper_trimsOnlyFractionZeros()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(zeroChopper(input), expected);
}

void ConversionsTest::trimmedFixed_roundsThenTrims_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    // Rounding comes before trimming: 0.126 to 2 decimals is "0.13", and 0.0004 to 3 decimals is
    // "0.000", which trims to "0".
    QTest::newRow("trailing zeros go") << 2450.0 << 3 << "2450";
    QTest::newRow("rounded up") << 0.126 << 2 << "0.13";
    QTest::newRow("kept fraction") << 12.5 << 1 << "12.5";
    QTest::newRow("no decimals keeps integer zeros") << 100.0 << 0 << "100";
    QTest::newRow("negative") << -2.50 << 2 << "-2.5";
    QTest::newRow("rounds to zero") << 0.0004 << 3 << "0";
}

void ConversionsTest::trimmedFixed_roundsThenTrims()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(trimmedFixed(value, decimals), expected);
}

void ConversionsTest::isVersionCompatible_comparesFirstDifferingPart_data()
{
    QTest::addColumn<QVector<int>>("current");
    QTest::addColumn<bool>("compatible");
    QTest::newRow("equal") << QVector<int>{1, 6, 4, 0} << true;
    QTest::newRow("1.6.3.9") << QVector<int>{1, 6, 3, 9} << false;
    QTest::newRow("1.6.4.1") << QVector<int>{1, 6, 4, 1} << true;
    QTest::newRow("1.7.0.0") << QVector<int>{1, 7, 0, 0} << true;
    QTest::newRow("2.0.0.0") << QVector<int>{2, 0, 0, 0} << true;
    QTest::newRow("0.9.9.9") << QVector<int>{0, 9, 9, 9} << false;
    QTest::newRow("negative part") << QVector<int>{1, 6, -1, 9} << false;
}

void ConversionsTest::isVersionCompatible_comparesFirstDifferingPart()
{
    QFETCH(QVector<int>, current);
    QFETCH(bool, compatible);
    // Both versions are read as four ints through raw pointers, so every row must hold exactly
    // four parts.
    int required[4] = {1, 6, 4, 0};
    QCOMPARE(isVersionCompatible(current.data(), required), compatible);
}

// Appless: these tests need no QCoreApplication instance.
QTEST_APPLESS_MAIN(ConversionsTest)
#include "tst_conversions.moc"
