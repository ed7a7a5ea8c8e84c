// Configuration values that are no decimal numbers, in a session of the real rf-control against
// sgsim: "nan", "inf", overflowing numbers and numbers followed by a NUL byte read as 0, and the dBm
// form of a negative watt value (not a number) is clamped; whatever the text, no request carries
// "nan" or "inf".

#include "faultsupport.h"

#include <QtTest>

using namespace faults;

class TestFaultsConfig : public QObject
{
    Q_OBJECT

private slots:
    void non_finite_value_never_reaches_the_board_data();
    void non_finite_value_never_reaches_the_board();
};

void TestFaultsConfig::non_finite_value_never_reaches_the_board_data()
{
    addBoardScenarioColumns();
    const QStringList neither = {"!nan", "!inf"};
    const QStringList quiet = {communicationError, packetLoss, fillUp};

    // Read as 0: the frequency is clamped up to its 2400 MHz minimum, phase 0, power 0 W whose dBm
    // form (minus infinity) has no limit here and is sent as 0.
    QTest::newRow("nan, inf and 1e999 in the configuration read as 0")
        << QStringList{"config frequency_value = nan", "config phase_value = inf",
                       "config power_watt_value = 1e999"}
        << QStringList() << QStringList() << QStringList{startupComplete}
        << QStringList{"$PWRDS,1,0", "$FCS,1,2400", "$PCS,1,0"} + neither << quiet << keepsRunning
        << startupTimeoutMs;
    QTest::newRow("-inf frequency reads as 0")
        << QStringList{"config frequency_value = -inf"} << QStringList() << QStringList()
        << QStringList{startupComplete} << QStringList{"$FCS,1,2400"} + neither << quiet << keepsRunning
        << startupTimeoutMs;
    // A damaged card: a NUL byte and garbage behind the number. Neither value counts: RF stays off
    // and the frequency is clamped up from 0.
    const QString nulGarbage = QChar(0) + QStringLiteral("garbage");
    QTest::newRow("values with a NUL byte inside read as 0")
        << QStringList{"config target_RF_enable = 1" + nulGarbage,
                       "config frequency_value = 2.45e9" + nulGarbage}
        << QStringList() << QStringList() << QStringList{startupComplete}
        << QStringList{"$FCS,1,2400", "!$ECS,1,1"} << quiet << keepsRunning << startupTimeoutMs;
    // -1 W has no dBm value (NaN); with no power limits configured the clamp makes it 0 dBm.
    QTest::newRow("-1 W: its dBm form is not a number and is sent as 0")
        << QStringList{"config power_watt_value = -1"} << QStringList() << QStringList()
        << QStringList{startupComplete} << QStringList{"$PWRDS,1,0"} + neither << quiet << keepsRunning
        << startupTimeoutMs;
    // With limits, the same NaN takes the lower limit: 0.5 W is 26.9897 dBm.
    QTest::newRow("-1 W with power limits: the minimum is sent")
        << QStringList{"config power_watt_value = -1", "config power_watt_min = 0.5",
                       "config power_watt_max = 100"}
        << QStringList() << QStringList() << QStringList{startupComplete}
        << QStringList{"$PWRDS,1,26.9897"} + neither << quiet << keepsRunning << startupTimeoutMs;
}

void TestFaultsConfig::non_finite_value_never_reaches_the_board()
{
    runBoardScenario();
}

QTEST_MAIN(TestFaultsConfig)
#include "tst_faults_config.moc"
