// The real rf-control, started the way an operator's machine starts it.
#include "programrun.h"

#include <QtTest>

class EntryPointTest : public QObject
{
    Q_OBJECT

private slots:
    void missingConfiguration_showsBoxAndExitsWith255();
};

void EntryPointTest::missingConfiguration_showsBoxAndExitsWith255()
{
    ProgramRun run;
    QVERIFY(run.start(ProgramRun::Display::Xvfb));
    QVERIFY2(run.acknowledgeBox("Configuration File unavailable!", 20000), qPrintable(run.output()));
    QVERIFY2(run.waitForExit(10000), "the program did not end after the box was acknowledged");
    QVERIFY(!run.crashed());
    QCOMPARE(run.exitCode(), 255);
    QVERIFY(!run.output().contains("GUI Initialization complete."));
}

QTEST_GUILESS_MAIN(EntryPointTest)
#include "tst_entrypoint.moc"
