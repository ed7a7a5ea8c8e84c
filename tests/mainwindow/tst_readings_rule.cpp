// The readings rule: for each occasion and the facts that matter, whether the timer starts, stops or
// stays as it is.
#include "readingsrule.h"

#include <QtTest>

// Registering both enums as metatypes lets them serve as QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(ReadingsOccasion)
Q_DECLARE_METATYPE(TimerAction)

class ReadingsRuleTest : public QObject
{
    Q_OBJECT

private slots:
    void readingsTimerAction_followsTheRule_data();
    void readingsTimerAction_followsTheRule();
};

// Each row names one occasion with the facts that matter and the timer action the rule must give
// for them.
void ReadingsRuleTest::readingsTimerAction_followsTheRule_data()
{
    QTest::addColumn<ReadingsOccasion>("occasion");
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("booting");
    QTest::addColumn<TimerAction>("expected");
    // The rf column comes last so that the row lambda's default leaves RF off in every row except
    // the two remote_left_unreset rows that pass true.
    QTest::addColumn<bool>("rf");
    using O = ReadingsOccasion;
    using A = TimerAction;
    auto row = [](const char *name, O occasion, bool continuous, bool remote, bool booting, A expected,
                  bool rf = false) {
        QTest::newRow(name) << occasion << continuous << remote << booting << expected << rf;
    };

    row("built, continuous", O::construction_done, true, false, true, A::start);
    row("built, not continuous", O::construction_done, false, false, true, A::keep);
    row("built in a remote mode", O::construction_done, true, true, true, A::keep);
    row("reset begins", O::reset_begun, true, false, false, A::stop);
    row("reset done, continuous", O::reset_done, true, false, false, A::start);
    // Booting outweighs continuous readings here: a reset finishing during boot keeps the timer,
    // while the same reset after boot starts it.
    row("reset done while booting", O::reset_done, true, false, true, A::keep);
    row("reset done, not continuous", O::reset_done, false, false, false, A::keep);
    row("RF on, not continuous", O::rf_switched_on, false, false, false, A::start);
    row("RF on, continuous", O::rf_switched_on, true, false, false, A::keep);
    row("RF off, not continuous", O::rf_switched_off, false, false, false, A::stop);
    row("RF off, continuous", O::rf_switched_off, true, false, false, A::keep);
    row("remote mode entered", O::remote_entering, true, false, false, A::stop);
    // A failed remote entry starts the timer whether or not continuous readings are on.
    row("remote entry failed, not continuous", O::remote_entry_failed, false, false, false, A::start);
    row("remote entry failed, continuous", O::remote_entry_failed, true, false, false, A::start);
    // After leaving remote mode without a reset, only RF decides: RF on starts the timer in either
    // continuous setting, and RF off keeps it.
    row("remote left unreset, RF on, continuous", O::remote_left_unreset, true, false, false, A::start, true);
    row("remote left unreset, RF on, not continuous", O::remote_left_unreset, false, false, false, A::start,
        true);
    row("remote left unreset, RF off", O::remote_left_unreset, true, false, false, A::keep);
}

void ReadingsRuleTest::readingsTimerAction_followsTheRule()
{
    QFETCH(ReadingsOccasion, occasion);
    QFETCH(bool, continuous);
    QFETCH(bool, remote);
    QFETCH(bool, booting);
    QFETCH(TimerAction, expected);
    QFETCH(bool, rf);
    // Only these four facts come from the row; any other field of ReadingsFacts keeps its default.
    ReadingsFacts facts;
    facts.rf_on = rf;
    facts.continuous_readings = continuous;
    facts.remote_mode_on = remote;
    facts.booting = booting;
    QCOMPARE(readingsTimerAction(occasion, facts), expected);
}

// The rule needs no widgets, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(ReadingsRuleTest)
#include "tst_readings_rule.moc"
