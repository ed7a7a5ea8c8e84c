// Board faults while the operator is typing a value: the real MainWindow in the test process against
// sgsim, the keypad open on the frequency with part of a value typed. The status supervisor's error
// word, a reset the board reports and the board switching RF off by itself all arrive meanwhile; the
// operator must see each of them, and the entry must still go out as typed once confirmed.

#include "mainwindow.h"
#include "simwindow.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QtTest>

namespace {

const QString tickingConfig = QStringLiteral("continuous_readings_enabled = 1\npolling_rate_data = 100\n");

QString plainDisplay(const QLabel *label)
{
    return label->text().remove("<u>").remove("</u>");
}

} // namespace

class TestFaultsKeypad : public QObject
{
    Q_OBJECT

private slots:
    void board_fault_while_the_keypad_is_open_data();
    void board_fault_while_the_keypad_is_open();
};

void TestFaultsKeypad::board_fault_while_the_keypad_is_open_data()
{
    QTest::addColumn<bool>("rfOn");            // RF switched on before the keypad is opened
    QTest::addColumn<QStringList>("fault");    // sgsim control lines sent while the keypad is open
    QTest::addColumn<QString>("banner");       // warning banner text the operator sees (empty: none)
    QTest::addColumn<QString>("errorLabel");   // error word label while the fault shows
    QTest::addColumn<QString>("notification"); // notification text (empty: none expected)

    QTest::newRow("error word changes")
        << false << QStringList{"error 21"} << "Unspecified error.\nReset detected."
        << "0x21"
        << "";
    QTest::newRow("error word of one bit") << false << QStringList{"error 1"} << "Unspecified error."
                                           << "0x1"
                                           << "";
    QTest::newRow("board reports a reset") << false << QStringList{"reset"} << ""
                                           << ""
                                           << "A reset has occured";
    // A board-side shutdown: RF off with an error bit, so the supervisor asks for the RF state.
    QTest::newRow("board switches RF off") << true << QStringList{"rf-off", "error 1"} << "Unspecified error."
                                           << "0x1"
                                           << "";
}

void TestFaultsKeypad::board_fault_while_the_keypad_is_open()
{
    QFETCH(bool, rfOn);
    QFETCH(QStringList, fault);
    QFETCH(QString, banner);
    QFETCH(QString, errorLabel);
    QFETCH(QString, notification);

    SimWindow ow(SimWindow::Base::Operating);
    QVERIFY(ow.start(tickingConfig));
    Ui::MainWindow *ui = ow.window->ui;
    if (rfOn) {
        ow.tap(ui->pushButton_RF_enable_1);
        QVERIFY(waitUntil([&] { return ow.window->settings.RF_enabled; }, 5000));
    }
    ow.tap(ui->pushButton_frequency_1);
    ow.keys("2 4 1");
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->numpad_page);

    const int mark = ow.requestCount();
    const int boxesBefore = ow.boxes.boxes.size();
    for (const QString &line : fault)
        QVERIFY2(ow.control(line), qPrintable(line));
    if (!banner.isEmpty()) {
        QVERIFY2(waitUntil([&] { return ui->label_error_message->text() == banner; }, 10000),
                 qPrintable(ui->label_error_message->text()));
        QVERIFY(!ui->label_error_message->isHidden());
        QCOMPARE(ui->label_error_2->text(), errorLabel);
    }
    if (!notification.isEmpty()) {
        QVERIFY2(waitUntil([&] { return ui->label_notification->text() == notification; }, 10000),
                 qPrintable(ui->label_notification->text()));
        QVERIFY(!ui->label_notification->isHidden());
    }
    if (rfOn) {
        // The board's own switch-off shows as RF off, and the RF button is not left on.
        QVERIFY(waitUntil([&] { return !ow.window->settings.RF_enabled; }, 10000));
        QVERIFY(!ui->pushButton_RF_enable_1->isChecked());
    }
    // Readings carried on meanwhile; the keypad still holds what was typed.
    QVERIFY(waitUntil([&] { return ow.requestsSince(mark).count("$PPDG,1") >= 2; }, 10000));
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->numpad_page);
    QCOMPARE(plainDisplay(ui->numpadLabel_display), QStringLiteral("241"));

    // Confirmed, the typed value goes to the board after whatever the fault made the program send.
    const int beforeOk = ow.requestCount();
    ow.keys("5 OK");
    QVERIFY(ow.waitForRequest("$FCS,1,2415", beforeOk, 5000));
    QVERIFY(waitUntil([&] { return ui->pushButton_frequency_1->text() == "2415"; }, 5000));
    // None of these faults calls for a box.
    for (int i = boxesBefore; i < ow.boxes.boxes.size(); ++i)
        QFAIL(qPrintable("unexpected box: " + ow.boxes.boxes.at(i).title));
}

QTEST_MAIN(TestFaultsKeypad)
#include "tst_faults_keypad.moc"
