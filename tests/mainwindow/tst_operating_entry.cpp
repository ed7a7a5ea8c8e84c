// Parameter entry in the running program against sgsim: a tap on a value button, keypad keys and OK
// give the clamped value on the button and exactly the board requests that belong to the button.
#include "simwindow.h"

#include "mainwindow.h"
#include "numpad.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// No readings timer while RF is off, so the request log holds only what the entry sends. The DLL
// delay is configured with a fraction, which the board gets truncated.
const QString entryConfig = "continuous_readings_enabled = 0\nDLL_delay_ms = 12.7\n";

// Removing the underline tags makes the comparison independent of the blink phase at the moment of
// reading.
QString plainDisplay(const QLabel *label)
{
    return label->text().remove("<u>").remove("</u>");
}

} // namespace

class OperatingEntryTest : public QObject
{
    Q_OBJECT
private slots:
    void confirmed_entry_sets_button_and_sends_its_command_data();
    void confirmed_entry_sets_button_and_sends_its_command();
    void keypad_opens_on_the_tapped_value_data();
    void keypad_opens_on_the_tapped_value();
    void keypad_stays_open_while_the_board_is_told();
    void pwm_frequency_always_tells_the_minimum_duty_cycle();
    void duty_cycle_below_minimum_is_raised_with_a_notification();
    void dll_delay_fraction_is_dropped_on_the_wire();
    void frequency_with_pa_type_1_reads_magnitude_and_attenuation_back();
    void refused_command_shows_the_reply_and_reads_the_value_back();
};

// partner names a second button whose text is derived from the entry. An empty partner skips that
// check.
void OperatingEntryTest::confirmed_entry_sets_button_and_sends_its_command_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("partnerShown");

    // clang-format off
    QTest::newRow("frequency clamped to frequency_max") << "pushButton_frequency_1" << "2 6 0 0" << "2500" << QStringList{"$FCS,1,2500"} << "" << "";
    QTest::newRow("frequency with decimals") << "pushButton_frequency_1" << "2 4 3 3 . 5" << "2433.5" << QStringList{"$FCS,1,2433.5"} << "" << "";
    // The keys already end with OK, so the test adds no second OK. "<" selects the tens of 2450,
    // and +1 gives 2460.
    QTest::newRow("frequency stepped on the keypad") << "pushButton_frequency_1" << "< +1 OK" << "2460" << QStringList{"$FCS,1,2460"} << "" << "";
    // 725 wraps past one turn: 725 - 720 = 5.
    QTest::newRow("phase above 360 wraps") << "pushButton_phase_1" << "7 2 5" << "5" << QStringList{"$PCS,1,5"} << "" << "";
    QTest::newRow("phase has no decimal point") << "pushButton_phase_1" << "1 . 5" << "15" << QStringList{"$PCS,1,15"} << "" << "";
    // 10 dBm is 10 mW, or 0.01 W, which shows as "0" with one decimal.
    QTest::newRow("dBm entry derives a 1-decimal watt value") << "pushButton_power_dbm_1" << "1 0" << "10" << QStringList{"$PWRDS,1,10"} << "pushButton_power_watt_1" << "0";
    // 60 dBm is clamped to the 250 W maximum: 10·log10(250000 mW) = 53.9794 on the wire, shown
    // rounded as 54.
    QTest::newRow("dBm entry clamped to the watt maximum") << "pushButton_power_dbm_1" << "6 0" << "54" << QStringList{"$PWRDS,1,53.9794"} << "pushButton_power_watt_1" << "250";
    // 0.5 W is 500 mW, which is 26.99 dBm, shown as 27.
    QTest::newRow("watt entry derives the dBm value") << "pushButton_power_watt_1" << "0 . 5" << "0.5" << QStringList{"$PWRS,1,0.5"} << "pushButton_power_dbm_1" << "27";
    QTest::newRow("DLL page dBm entry") << "pushButton_power_dbm_2" << "2 0" << "20" << QStringList{"$PWRDS,1,20"} << "pushButton_power_watt_2" << "0.1";
    // 100 W is 50 dBm. The partner is the page 1 dBm button, so an edit on the DLL page also
    // updates the home page.
    QTest::newRow("DLL page watt entry") << "pushButton_power_watt_2" << "1 0 0" << "100" << QStringList{"$PWRS,1,100"} << "pushButton_power_dbm_1" << "50";
    // The threshold 3 goes in the fifth field, and the last field is the configured 12.7 ms delay
    // sent as 12.
    QTest::newRow("DLL threshold sends all six DLL values") << "pushButton_DLL_threshold_2" << "3" << "3" << QStringList{"$DLCS,1,2400,2500,2400,1,3,12"} << "pushButton_DLL_threshold_1" << "3";
    // A lower end equal to the upper end 2500 is moved to 2499, and the third field follows it.
    QTest::newRow("DLL lower end at the upper end moves below it") << "pushButton_DLL_frequency_limit_lower_1" << "2 5 0 0" << "2499" << QStringList{"$DLCS,1,2499,2500,2499,1,0.5,12"} << "pushButton_DLL_frequency_limit_upper_1" << "2500";
    QTest::newRow("DLL step from the home page") << "pushButton_DLL_step_frequency_1" << "0 . 2 5" << "0.25" << QStringList{"$DLCS,1,2400,2500,2400,0.25,0.5,12"} << "pushButton_DLL_step_frequency_2" << "0.25";
    QTest::newRow("ALL upper end") << "pushButton_ALL_frequency_limit_upper_1" << "1 . 4" << "1.4" << QStringList{"$ALCS,1,0.85,1.4,0.2"} << "" << "";
    QTest::newRow("ALL threshold clamped to 3.3 V") << "pushButton_ALL_threshold_1" << "5" << "3.3" << QStringList{"$ALCS,1,0.85,1.2,3.3"} << "pushButton_ALL_threshold_2" << "3.3";
    // S 4 5 gives -45, which is clamped to -30. The magnitude and attenuation reads follow, and
    // the partner shows "-".
    QTest::newRow("standalone power negative, clamped") << "pushButton_power_dbm_standalone_1" << "S 4 5" << "-30" << QStringList{"$PWRDS,1,-30", "$MCG,1", "$GCG,1"} << "pushButton_power_Halq_dbm_1" << "-";
    QTest::newRow("board power reads magnitude and attenuation back") << "pushButton_power_Halq_dbm_1" << "1 2" << "12" << QStringList{"$PWRSGDS,1,12", "$MCG,1", "$GCG,1"} << "pushButton_power_dbm_standalone_1" << "-";
    // The attenuation is sent with one decimal, so 9 goes out as 9.0.
    QTest::newRow("VGA attenuation with one decimal on the wire") << "pushButton_VGA_attenuation_1" << "9" << "9" << QStringList{"$GCS,1,9.0"} << "" << "";
    // 99.99 shows rounded as 100 but goes out truncated as 99.
    QTest::newRow("magnitude truncated on the wire") << "pushButton_IQMod_magnitude_1" << "9 9 . 9 9" << "100" << QStringList{"$MCS,1,99"} << "" << "";
    // Sweep values are only stored, so the request list stays empty.
    QTest::newRow("sweep start sends nothing") << "pushButton_SWP_start_frequency_1" << "2 4 1 0" << "2410" << QStringList{} << "" << "";
    QTest::newRow("sweep dBm derives the sweep watt") << "pushButton_SWP_power_dbm_1" << "2 0" << "20" << QStringList{} << "pushButton_SWP_power_watt_1" << "0.1";
    // clang-format on
}

// Each row starts its own window. The mark is taken after start-up, so only requests caused by the
// entry are compared.
void OperatingEntryTest::confirmed_entry_sets_button_and_sends_its_command()
{
    QFETCH(QString, button);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QStringList, sent);
    QFETCH(QString, partner);
    QFETCH(QString, partnerShown);

    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(entryConfig));
    // requestsSince(mark) returns the requests after this point, in the order they were sent.
    const int mark = sw.requestCount();
    sw.tap(sw.button(button));
    sw.keys(keys);
    if (!keys.endsWith("OK"))
        sw.keys("OK");

    QCOMPARE(sw.button(button)->text(), shown);
    QCOMPARE(sw.requestsSince(mark), sent);
    if (!partner.isEmpty())
        QCOMPARE(sw.button(partner)->text(), partnerShown);
    // A finished entry leaves the keypad and shows the logo page.
    QCOMPARE(sw.window->ui->stackedWidget_2->currentWidget(), sw.window->ui->logo_page);
    // value(0) gives an empty box when the list is empty, so the failure message is built safely
    // in either case.
    QVERIFY2(sw.boxes.boxes.isEmpty(), qPrintable(sw.boxes.boxes.value(0).text));
}

void OperatingEntryTest::keypad_opens_on_the_tapped_value_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("point");
    QTest::addColumn<bool>("sign");

    QTest::newRow("frequency in MHz") << "pushButton_frequency_1"
                                      << "2450"
                                      << "MHz" << true << false;
    QTest::newRow("phase in degrees, whole") << "pushButton_phase_1"
                                             << "0"
                                             << "°" << false << false;
    QTest::newRow("power in watt") << "pushButton_power_watt_1"
                                   << "0.1"
                                   << "watt" << true << false;
    QTest::newRow("PWM frequency, whole") << "pushButton_PWM_frequency_1"
                                          << "1000"
                                          << "Hz" << false << false;
    QTest::newRow("DLL delay, whole") << "pushButton_DLL_main_delay_1"
                                      << "12"
                                      << "ms" << false << false;
    QTest::newRow("standalone power offers the sign") << "pushButton_power_dbm_standalone_1"
                                                      << "0"
                                                      << "dBm" << true << true;
    QTest::newRow("board power offers the sign") << "pushButton_power_Halq_dbm_1"
                                                 << "0"
                                                 << "dBm" << true << true;
    QTest::newRow("sweep step in MHz") << "pushButton_SWP_step_frequency_1"
                                       << "5"
                                       << "MHz" << true << false;
}

// The logo page is forced first, so landing on numpad_page proves that the tap opened the keypad.
void OperatingEntryTest::keypad_opens_on_the_tapped_value()
{
    QFETCH(QString, button);
    QFETCH(QString, number);
    QFETCH(QString, unit);
    QFETCH(bool, point);
    QFETCH(bool, sign);

    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(entryConfig));
    Ui::MainWindow *ui = sw.window->ui;
    ui->stackedWidget_2->setCurrentWidget(ui->logo_page);
    sw.tap(sw.button(button));
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->numpad_page);
    QCOMPARE(plainDisplay(ui->numpadLabel_display), number);
    QCOMPARE(ui->numpadLabel_unit->text(), unit);
    QCOMPARE(ui->numpadButton_period->isEnabled(), point);
    QCOMPARE(!ui->numpadButton_sign->isHidden(), sign);
    // target_parameter_button is the button that will receive the confirmed value.
    QCOMPARE(sw.window->target_parameter_button, sw.button(button));
}

// The handler must send to the board before the keypad closes, and the page switch must come
// afterwards.
void OperatingEntryTest::keypad_stays_open_while_the_board_is_told()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(entryConfig));
    Ui::MainWindow *ui = sw.window->ui;
    QWidget *pageDuringConfirmation = nullptr;
    QStringList requestsDuringConfirmation;
    // Connected after the window's own handler, so it runs once the handler has talked to the board.
    QObject::connect(sw.window->numpad, &Numpad::value_confirmed_signal, [&] {
        pageDuringConfirmation = ui->stackedWidget_2->currentWidget();
        requestsDuringConfirmation = sw.requests();
    });
    sw.tap(ui->pushButton_frequency_1);
    sw.keys("2 4 4 0 OK");
    QCOMPARE(pageDuringConfirmation, ui->numpad_page);
    QVERIFY(requestsDuringConfirmation.contains("$FCS,1,2440"));
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->logo_page);
    // A second OK confirms nothing and sends nothing, but still shows the logo page.
    const int mark = sw.requestCount();
    ui->stackedWidget_2->setCurrentWidget(ui->numpad_page);
    sw.keys("OK");
    QCOMPARE(sw.requestsSince(mark), QStringList());
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->logo_page);
}

// At 2000 Hz, the period is 1/2000 s, or 500000 ns, and 50000 ns of that is 10 %.
void OperatingEntryTest::pwm_frequency_always_tells_the_minimum_duty_cycle()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(entryConfig));
    const int mark = sw.requestCount();
    sw.tap(sw.window->ui->pushButton_PWM_frequency_1);
    sw.keys("2 0 0 0 OK");
    // 2000 Hz with the 50000 ns shortest pulse needs 10 %; the duty cycle (99 after the start-up clamp)
    // is sent again all the same.
    QCOMPARE(sw.requestsSince(mark), (QStringList{"$DCFS,1,2000,0,0", "$DCS,1,99"}));
    QCOMPARE(sw.window->ui->label_notification->text(),
             QStringLiteral("Minimum duty cycle value is 10% at this PWM frequency."));
    QVERIFY(!sw.window->ui->label_notification->isHidden());
}

// At 1000 Hz, 50000 ns of a 1000000 ns period is 5 %, so the entered 3 is raised to 5 and sent as
// 5.
void OperatingEntryTest::duty_cycle_below_minimum_is_raised_with_a_notification()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(entryConfig));
    const int mark = sw.requestCount();
    sw.tap(sw.window->ui->pushButton_PWM_duty_cycle_1);
    sw.keys("3 OK");
    QCOMPARE(sw.window->ui->pushButton_PWM_duty_cycle_1->text(), QStringLiteral("5"));
    QCOMPARE(sw.requestsSince(mark), QStringList{"$DCS,1,5"});
    QCOMPARE(sw.window->ui->label_notification->text(),
             QStringLiteral("Duty cycle must exceed 5% at 1000Hz PWM frequency."));
    QVERIFY(!sw.window->ui->label_notification->isHidden());
}

// Setting 12.9 directly shows the delay is truncated on the wire, because rounding would send 13.
void OperatingEntryTest::dll_delay_fraction_is_dropped_on_the_wire()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(entryConfig));
    // The board answered the restore with the whole 12; a fraction can only come from elsewhere.
    sw.window->settings.DLL_main_delay_value = 12.9;
    const int mark = sw.requestCount();
    sw.tap(sw.window->ui->pushButton_DLL_start_frequency_1);
    sw.keys("2 4 5 0 OK");
    QCOMPARE(sw.requestsSince(mark), QStringList{"$DLCS,1,2400,2500,2450,1,0.5,12"});
}

// The extra configuration line and the "--pa-type 1" argument must leave PA_type at 1, which is
// checked before the entry.
void OperatingEntryTest::frequency_with_pa_type_1_reads_magnitude_and_attenuation_back()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(entryConfig + "target_PA_type = -1\n", {"--pa-type", "1"}));
    QCOMPARE(sw.window->settings.PA_type, 1);
    const int mark = sw.requestCount();
    sw.tap(sw.window->ui->pushButton_frequency_1);
    sw.keys("2 4 4 0 OK");
    // With this PA type, a frequency change is followed by reading magnitude and attenuation back.
    QCOMPARE(sw.requestsSince(mark), (QStringList{"$FCS,1,2440", "$MCG,1", "$GCG,1"}));
}

// control("err FCS") makes sgsim refuse the frequency command, so the window must show the reply
// and read the frequency back with FCG.
void OperatingEntryTest::refused_command_shows_the_reply_and_reads_the_value_back()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(entryConfig));
    QVERIFY(sw.control("err FCS"));
    const int mark = sw.requestCount();
    sw.tap(sw.window->ui->pushButton_frequency_1);
    sw.keys("2 4 4 0 OK");
    QCOMPARE(sw.requestsSince(mark), (QStringList{"$FCS,1,2440", "$FCG,1"}));
    QCOMPARE(sw.boxes.boxes.size(), 1);
    QCOMPARE(sw.boxes.boxes.at(0).title, QStringLiteral("Communication Error"));
    // The box text includes the board's raw reply, with its line ending.
    QCOMPARE(sw.boxes.boxes.at(0).text, QStringLiteral("Function returned Error:\n$FCS,1,ERR\r\n"));
    // The board kept its frequency, and the button shows the board's value again.
    QCOMPARE(sw.window->ui->pushButton_frequency_1->text(), QStringLiteral("2450"));
}

// QTEST_MAIN creates the application and runs every private slot in declaration order.
QTEST_MAIN(OperatingEntryTest)
#include "tst_operating_entry.moc"
