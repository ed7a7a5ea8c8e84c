// Settings-page selectors against a fake board: the exact requests of every row's buttons, the
// configured choices applied at start-up, the analog-input argument order and the bounded re-application
// of a PWM trigger mode that the link refuses.

#include "boardwindow.h"
#include "mainwindow.h"
#include "members.h"
#include "ui_mainwindow.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Analog-input keys with distinct values, so every argument's place in "$AIS" shows.
const QString analogInputConfig = "AIS_attenuation_max_db = 25\nAIS_attenuation_min_db = 3\n"
                                  "AIS_ADC_min = 120\nAIS_ADC_max = 3900\nAIS_magnitude_min = 5\n"
                                  "AIS_magitude_max = 95\nAIS_attenuation_value = 12\n";
// Configuration enabling the feedforward and amplifier power rows whose buttons the power tests
// click.
const QString allRowsConfig = "support_feedforward_control = 1\nsupport_amplifier_mode = 1\n";

// The exact text of the box raised when a triggered PWM mode is refused; the tests count boxes
// with this text.
const QString notSupportedBox = "Function returned Error:\n$DCTS,Function not supported yet.";

// Requests whose keyword is one of `keywords`, in the order the board got them.
QStringList requestsOf(const FakeBoard &board, const QStringList &keywords)
{
    QStringList matching;
    // A line matches a keyword only when the keyword is followed by a comma or ends the line. For
    // example, "$DCG,1" matches DCG, not DC or DCGX.
    for (const QString &line : board.requests())
        for (const QString &keyword : keywords)
            if (line.startsWith("$" + keyword + ",") || line == "$" + keyword)
                matching << line;
    return matching;
}

QPushButton *button(MainWindow &w, const QString &name)
{
    auto *found = w.findChild<QPushButton *>(name);
    // Returns null after the warning, so a misspelt name in a data row shows in the test log.
    if (!found)
        qWarning() << "no button" << name;
    return found;
}

int boxesWithText(const ModalBoxAcknowledger &boxes, const QString &text)
{
    int n = 0;
    // Counts boxes whose text matches exactly, so a box with extra text does not count.
    for (const auto &box : boxes.boxes)
        if (box.text == text)
            ++n;
    return n;
}

} // namespace

// Every test starts its own BoardWindow from configuration text, so settings from one row never
// reach the next.
class SettingsSelectorsTest : public QObject
{
    Q_OBJECT

private slots:
    void tapSendsExactRequests_data();
    void tapSendsExactRequests();
    void triggeredMasterIsRefusedLocallyAndFreeRunningComesBack();
    void feedforwardShowsPowerControlsByPaType_data();
    void feedforwardShowsPowerControlsByPaType();
    void analogInputArgumentsAndPolling_data();
    void analogInputArgumentsAndPolling();
    void analogInputLogsConfiguredAttenuation();
    void externalTriggering_data();
    void externalTriggering();
    void configuredChoiceAtStartup_data();
    void configuredChoiceAtStartup();
    void configuredPowerAndTriggeringAtStartup_data();
    void configuredPowerAndTriggeringAtStartup();
    void refusedConfiguredTriggerModeIsReappliedBoundedly_data();
    void refusedConfiguredTriggerModeIsReappliedBoundedly();
};

void SettingsSelectorsTest::tapSendsExactRequests_data()
{
    // members are window fields preset before the tap, keywords filter the board's requests,
    // expected is their exact order, and replies are standing board answers keyed by keyword.
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QVariantMap>("members");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QVariantMap>("replies");

    // The AIS word that every non-analog power mode sends: state 0, magnitude source 0, then
    // magnitude min 5, ADC min 120, magnitude max 95 and ADC max 3900 from analogInputConfig.
    const QString magnitudeAis = "$AIS,1,0,0,5,120,95,3900";
    QTest::newRow("chain master") << "pushButton_clock_source_master_1" << QVariantMap{} << QStringList{"CSS"}
                                  << QStringList{"$CSS,1,1"} << QVariantMap{};
    QTest::newRow("chain slave inline") << "pushButton_clock_source_slave_inline_1" << QVariantMap{}
                                        << QStringList{"CSS"} << QStringList{"$CSS,1,3"} << QVariantMap{};
    QTest::newRow("chain slave end") << "pushButton_clock_source_slave_end_1" << QVariantMap{}
                                     << QStringList{"CSS"} << QStringList{"$CSS,1,2"} << QVariantMap{};
    // Standalone is the starting clock source, so tapping it again sends nothing. With
    // clock_source preset to 1, the same tap in the next row sends $CSS,1,0.
    QTest::newRow("chain already standalone sends nothing")
        << "pushButton_clock_source_standalone_1" << QVariantMap{} << QStringList{"CSS"} << QStringList{}
        << QVariantMap{};
    QTest::newRow("chain standalone from master")
        << "pushButton_clock_source_standalone_1" << QVariantMap{{"clock_source", 1}} << QStringList{"CSS"}
        << QStringList{"$CSS,1,0"} << QVariantMap{};
    // Free running is the starting trigger mode, so only a different preset mode, as in the next
    // row, makes the tap send DCTS.
    QTest::newRow("trigger already free running sends nothing")
        << "pushButton_PWM_triggering_free_running_1" << QVariantMap{} << QStringList{"DCTS", "DCG"}
        << QStringList{} << QVariantMap{};
    QTest::newRow("trigger free running from slave")
        << "pushButton_PWM_triggering_free_running_1" << QVariantMap{{"PWM_trigger_mode", 3}}
        << QStringList{"DCTS", "DCG"} << QStringList{"$DCTS,1,1"} << QVariantMap{};
    // Normal mode sends AIS, AGES, DCS and a DCG read-back in this exact order, and no GCS word.
    QTest::newRow("power normal") << "pushButton_power_control_normal_1" << QVariantMap{}
                                  << QStringList{"AIS", "AGES", "GCS", "DCS", "DCG"}
                                  << QStringList{magnitudeAis, "$AGES,1,1", "$DCS,1,100", "$DCG,1"}
                                  << QVariantMap{};
    // With PWM on, the stored duty cycle 40 is sent in place of 100; the standing DCG reply keeps
    // the read-back in step with it.
    QTest::newRow("power normal with PWM on sends the duty cycle")
        << "pushButton_power_control_normal_1"
        << QVariantMap{{"PWM_enabled", true}, {"PWM_duty_cycle_value", 40.0}} << QStringList{"DCS"}
        << QStringList{"$DCS,1,40"} << QVariantMap{{"DCG", "$DCG,1,1000,0,1,0,0,0,0,0.0,40\r\n"}};
    // Analog input sends AIS with state 1 and GCS with the configured attenuation 12 written as
    // 12.0, and no AGES or DCS word.
    QTest::newRow("power analog") << "pushButton_power_control_analog_1" << QVariantMap{}
                                  << QStringList{"AIS", "AGES", "GCS", "DCS"}
                                  << QStringList{"$AIS,1,1,0,5,120,95,3900", "$GCS,1,12.0"} << QVariantMap{};
    // Feedforward and amplifier send the same words except PWRDG, which only feedforward requests.
    QTest::newRow("power feedforward")
        << "pushButton_power_control_feedforward_1" << QVariantMap{}
        << QStringList{"AIS", "AGES", "GCS", "PWRDG", "PWRSGDG", "MCG", "GCG", "DCS"}
        << QStringList{magnitudeAis, "$AGES,1,0", "$PWRDG,1", "$PWRSGDG,1", "$MCG,1", "$GCG,1"}
        << QVariantMap{};
    QTest::newRow("power amplifier") << "pushButton_power_control_amplifier_1" << QVariantMap{}
                                     << QStringList{"AIS",     "AGES", "GCS", "PWRDG",
                                                    "PWRSGDG", "MCG",  "GCG", "DCS"}
                                     << QStringList{magnitudeAis, "$AGES,1,0", "$PWRSGDG,1", "$MCG,1",
                                                    "$GCG,1"}
                                     << QVariantMap{};
}

void SettingsSelectorsTest::tapSendsExactRequests()
{
    QFETCH(QString, buttonName);
    QFETCH(QVariantMap, members);
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, expected);
    QFETCH(QVariantMap, replies);

    BoardWindow bw;
    QVERIFY(bw.start(analogInputConfig + allRowsConfig));
    // Fields are written before the requests are cleared, so they only shape what the tapped
    // handler sends.
    presetMembers(*bw.window, members);
    for (auto it = replies.begin(); it != replies.end(); ++it)
        bw.board->setReply(it.key(), it.value().toString());
    bw.board->clearRequests();

    QPushButton *b = button(*bw.window, buttonName);
    QVERIFY(b);
    b->click();
    QCOMPARE(requestsOf(*bw.board, keywords), expected);
    // The tapped button must end checked, including in the rows that send nothing.
    QVERIFY(b->isChecked());
}

void SettingsSelectorsTest::triggeredMasterIsRefusedLocallyAndFreeRunningComesBack()
{
    BoardWindow bw;
    QVERIFY(bw.start());
    bw.board->clearRequests();
    bw.boxes.clear();

    bw.window->ui->pushButton_PWM_triggering_master_1->click();

    // No DCTS request at all: the refusal happens in the window before anything goes over the
    // link.
    QCOMPARE(requestsOf(*bw.board, {"DCTS"}), QStringList{});
    QCOMPARE(boxesWithText(bw.boxes, notSupportedBox), 1);
    // The duty cycle is then read back once, and free running is checked again with mode 1.
    QCOMPARE(requestsOf(*bw.board, {"DCG"}), QStringList{"$DCG,1"});
    QVERIFY(bw.window->ui->pushButton_PWM_triggering_free_running_1->isChecked());
    QCOMPARE(bw.window->settings.PWM_trigger_mode, 1);
}

void SettingsSelectorsTest::feedforwardShowsPowerControlsByPaType_data()
{
    QTest::addColumn<int>("paType");
    QTest::addColumn<bool>("standaloneShown");
    QTest::addColumn<bool>("regulatedEnabled");
    QTest::addColumn<bool>("boardPowerShown");

    // PA type 1 shows the standalone dBm button, 17 and 24 enable the regulated dBm and watt
    // buttons, and any other type shows the board power button.
    QTest::newRow("standalone PA 1") << 1 << true << false << false;
    QTest::newRow("regulated PA 17") << 17 << false << true << false;
    QTest::newRow("regulated PA 24") << 24 << false << true << false;
    QTest::newRow("other PA shows board power") << 2 << false << false << true;
}

void SettingsSelectorsTest::feedforwardShowsPowerControlsByPaType()
{
    QFETCH(int, paType);
    QFETCH(bool, standaloneShown);
    QFETCH(bool, regulatedEnabled);
    QFETCH(bool, boardPowerShown);

    BoardWindow bw;
    QVERIFY(bw.start(allRowsConfig));
    // Set after start-up, so the feedforward handler uses this type when the button is clicked.
    bw.window->settings.PA_type = paType;
    // Standing replies for the levels read back by the feedforward handler. The reply 7.50 must
    // show as 7.5, and 42.0 as 42.
    bw.board->setReply("GCG", "$GCG,1,7.50\r\n");
    bw.board->setReply("MCG", "$MCG,1,42.0\r\n");

    Ui::MainWindow *ui = bw.window->ui;
    ui->pushButton_power_control_feedforward_1->click();

    QCOMPARE(!ui->pushButton_power_dbm_standalone_1->isHidden(), standaloneShown);
    QCOMPARE(ui->pushButton_power_dbm_1->isEnabled(), regulatedEnabled);
    QCOMPARE(ui->pushButton_power_watt_1->isEnabled(), regulatedEnabled);
    QCOMPARE(!ui->pushButton_power_Halq_dbm_1->isHidden(), boardPowerShown);
    // The analog levels show in every feedforward variant, with the values read back.
    QVERIFY(!ui->pushButton_VGA_attenuation_1->isHidden());
    QVERIFY(!ui->pushButton_IQMod_magnitude_1->isHidden());
    QCOMPARE(ui->pushButton_VGA_attenuation_1->text(), QString("7.5"));
    QCOMPARE(ui->pushButton_IQMod_magnitude_1->text(), QString("42"));
    // Power readings that have not been received show a dash.
    QCOMPARE(ui->pushButton_power_dbm_standalone_1->text(), QString("-"));
    QCOMPARE(ui->pushButton_power_Halq_dbm_1->text(), QString("-"));
}

void SettingsSelectorsTest::analogInputArgumentsAndPolling_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("source");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("polled");

    // Attenuation drive: the maximum attenuation goes first (power minimum), the minimum third.
    QTest::newRow("on, attenuation") << 1 << 1 << QStringList{"$AIS,1,1,1,25,120,3,3900"} << true;
    QTest::newRow("on, magnitude") << 1 << 0 << QStringList{"$AIS,1,1,0,5,120,95,3900", "$GCS,1,12.0"}
                                   << true;
    QTest::newRow("off, attenuation") << 0 << 1 << QStringList{"$AIS,1,0,1,25,120,3,3900"} << false;
    QTest::newRow("off, magnitude") << 0 << 0 << QStringList{"$AIS,1,0,0,5,120,95,3900"} << false;
    // State 2 does not count as analog input: AIS goes out with state 0, and no polling follows.
    QTest::newRow("feedforward is not analog input")
        << 2 << 0 << QStringList{"$AIS,1,0,0,5,120,95,3900"} << false;
}

void SettingsSelectorsTest::analogInputArgumentsAndPolling()
{
    QFETCH(int, state);
    QFETCH(int, source);
    QFETCH(QStringList, expected);
    QFETCH(bool, polled);

    BoardWindow bw;
    QVERIFY(bw.start(analogInputConfig));
    // Switched on first, so the "off" rows also prove that the polling stops again.
    bw.window->Analog_input_mode_enable(1, 0);
    bw.board->clearRequests();

    bw.window->Analog_input_mode_enable(state, source);
    // The attenuation rows show the argument order: max 25 second after the flags, min 3 fourth,
    // with the ADC limits 120 and 3900 in between.
    QCOMPARE(requestsOf(*bw.board, {"AIS", "GCS"}), expected);

    bw.board->clearRequests();
    // A 5 ms interval drives the readings loop quickly. Three ST polls are waited for, so MCG and
    // GCG have had ticks in which to appear.
    bw.window->readings_timer->start(5);
    QTRY_VERIFY_WITH_TIMEOUT(requestsOf(*bw.board, {"ST"}).size() >= 3, 10000);
    // Stopped before the checks, so the counts cannot change while they are compared.
    bw.window->readings_timer->stop();
    QCOMPARE(!requestsOf(*bw.board, {"MCG"}).isEmpty(), polled);
    QCOMPARE(!requestsOf(*bw.board, {"GCG"}).isEmpty(), polled);
    // One poll per tick at most, however often analog input was switched on.
    QVERIFY(requestsOf(*bw.board, {"MCG"}).size() <= requestsOf(*bw.board, {"ST"}).size());
}

void SettingsSelectorsTest::analogInputLogsConfiguredAttenuation()
{
    BoardWindow bw;
    // Only the attenuation value is configured, and its 10 must appear in the logged line.
    QVERIFY(bw.start("AIS_attenuation_value = 10\n"));
    bw.window->ui->pushButton_power_control_analog_1->click();
    QVERIFY(bw.window->ui->settings_plainTextEdit->toPlainText().contains(
        ">\tVGA attenuation set to default value of 10dB."));
    // The analog click also stores power_control_mode 1.
    QCOMPARE(bw.window->settings.power_control_mode, 1);
}

void SettingsSelectorsTest::externalTriggering_data()
{
    QTest::addColumn<QVariantMap>("members");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("pwmButtonEnabled");
    QTest::addColumn<bool>("sweepMenuEnabled");

    // When PWM was on, DCS 100 goes out before DCS 0. With PWM off, as in the next row, only DCS 0
    // is sent.
    QTest::newRow("on while PWM is on switches PWM off first")
        << QVariantMap{{"PWM_enabled", true}, {"PWM_duty_cycle_value", 40.0}}
        << "pushButton_external_triggering_ON_1" << QStringList{"$DCS,1,100", "$DCS,1,0"} << false << false;
    QTest::newRow("on while PWM is off") << QVariantMap{} << "pushButton_external_triggering_ON_1"
                                         << QStringList{"$DCS,1,0"} << false << false;
    QTest::newRow("off reads the duty cycle back")
        << QVariantMap{{"ext_trig_mode", 1}} << "pushButton_external_triggering_OFF_1"
        << QStringList{"$DCS,1,100", "$DCG,1"} << true << true;
    // power_control_mode 3 keeps the sweep menu disabled after external triggering goes off, while
    // the PWM button is enabled again.
    QTest::newRow("off in amplifier mode keeps the sweep menu disabled")
        << QVariantMap{{"ext_trig_mode", 1}, {"power_control_mode", 3}}
        << "pushButton_external_triggering_OFF_1" << QStringList{"$DCS,1,100", "$DCG,1"} << true << false;
}

void SettingsSelectorsTest::externalTriggering()
{
    QFETCH(QVariantMap, members);
    QFETCH(QString, buttonName);
    QFETCH(QStringList, expected);
    QFETCH(bool, pwmButtonEnabled);
    QFETCH(bool, sweepMenuEnabled);

    BoardWindow bw;
    QVERIFY(bw.start());
    presetMembers(*bw.window, members);
    // Disabled before the tap, so the sweep-menu column shows whether the handler enabled it.
    bw.window->ui->menu_sweep_Button->setEnabled(false);
    bw.board->clearRequests();

    button(*bw.window, buttonName)->click();

    QCOMPARE(requestsOf(*bw.board, {"DCS", "DCG"}), expected);
    QCOMPARE(bw.window->ui->pushButton_PWM_enable_1->isEnabled(), pwmButtonEnabled);
    QCOMPARE(bw.window->ui->menu_sweep_Button->isEnabled(), sweepMenuEnabled);
    // ON leaves ext_trig_mode at 1 and OFF at 0; PWM ends off in every row.
    QCOMPARE(bw.window->settings.ext_trig_mode, buttonName.endsWith("ON_1") ? 1 : 0);
    QVERIFY(!bw.window->settings.PWM_enabled);
}

void SettingsSelectorsTest::configuredChoiceAtStartup_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("checkedButton");
    QTest::addColumn<QString>("readBack"); // the board's clock-source reply, when not its default

    // Every button of a row is checked: only checkedButton may be checked, and an empty name means
    // none is, as for the unsupported rows.
    const QStringList chain = {"pushButton_clock_source_standalone_1", "pushButton_clock_source_master_1",
                               "pushButton_clock_source_slave_inline_1",
                               "pushButton_clock_source_slave_end_1"};
    const QStringList trigger = {"pushButton_PWM_triggering_free_running_1",
                                 "pushButton_PWM_triggering_master_1", "pushButton_PWM_triggering_slave_1"};

    QTest::newRow("chain master") << "chain_mode = 1\n"
                                  << "CSS" << QStringList{"$CSS,1,1"} << chain
                                  << "pushButton_clock_source_master_1"
                                  << "$CSG,1,1\r\n";
    QTest::newRow("chain slave inline")
        << "chain_mode = 3\n"
        << "CSS" << QStringList{"$CSS,1,3"} << chain << "pushButton_clock_source_slave_inline_1"
        << "$CSG,1,3\r\n";
    // Configured chain_mode 2 is not applied: no CSS request is sent, and standalone stays
    // checked.
    QTest::newRow("chain slave end is not offered")
        << "chain_mode = 2\n"
        << "CSS" << QStringList{} << chain << "pushButton_clock_source_standalone_1"
        << "";
    // Without support, the standalone word is still sent and no chain button ends checked.
    QTest::newRow("chain unsupported sends standalone, no button")
        << "support_chain_mode = 0\nchain_mode = 1\n"
        << "CSS" << QStringList{"$CSS,1,0"} << chain << ""
        << "";
    QTest::newRow("trigger free running")
        << "PWM_triggering_mode = 1\n"
        << "DCTS" << QStringList{"$DCTS,1,1"} << trigger << "pushButton_PWM_triggering_free_running_1"
        << "";
    QTest::newRow("trigger unsupported sends free running, no button")
        << "support_PWM_triggering = 0\nPWM_triggering_mode = 3\n"
        << "DCTS" << QStringList{"$DCTS,1,1"} << trigger << ""
        << "";
}

void SettingsSelectorsTest::configuredChoiceAtStartup()
{
    QFETCH(QString, config);
    QFETCH(QString, keyword);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, buttons);
    QFETCH(QString, checkedButton);
    QFETCH(QString, readBack);

    BoardWindow bw;
    // The chain-mode buttons show the clock source read back: the board reports the one it was set to.
    if (!readBack.isEmpty())
        bw.board->setReply("CSG", readBack);
    QVERIFY(bw.start(config));
    // A row without support sends its default on every handler call (restore and read-backs alike).
    QStringList sent = requestsOf(*bw.board, {keyword});
    // Duplicates are removed because the same word may be sent several times; only the distinct
    // words in first-sent order are compared.
    sent.removeDuplicates();
    QCOMPARE(sent, expected);
    for (const QString &name : buttons)
        QCOMPARE(button(*bw.window, name)->isChecked(), name == checkedButton);
}

void SettingsSelectorsTest::configuredPowerAndTriggeringAtStartup_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("checkedButton");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("powerControlMode");
    QTest::addColumn<QVariantMap>("replies");

    QTest::newRow("analog input") << "power_control_mode = 1\n"
                                  << "pushButton_power_control_analog_1"
                                  << "$AIS,1,1,0,5,120,95,3900" << 1 << QVariantMap{};
    QTest::newRow("amplifier") << "power_control_mode = 3\n"
                               << "pushButton_power_control_amplifier_1"
                               << "$AGES,1,0" << 3 << QVariantMap{};
    // An unknown mode 7 falls back to normal: normal's AGES word is sent, and power_control_mode
    // stays 0.
    QTest::newRow("out of range clicks normal") << "power_control_mode = 7\n"
                                                << "pushButton_power_control_normal_1"
                                                << "$AGES,1,1" << 0 << QVariantMap{};
    QTest::newRow("unsupported runs normal directly")
        << "support_power_control_modes = 0\npower_control_mode = 2\n"
        << ""
        << "$AGES,1,1" << 0 << QVariantMap{};
    // The board then reports the external-triggering word, as a board that took it would.
    QTest::newRow("external triggering on")
        << "ext_triggering_mode = 1\n"
        << "pushButton_external_triggering_ON_1"
        << "$DCS,1,0" << 0 << QVariantMap{{"DCG", "$DCG,1,1000,0,1,0,0,0,0,0.0,0\r\n"}};
}

void SettingsSelectorsTest::configuredPowerAndTriggeringAtStartup()
{
    QFETCH(QString, config);
    QFETCH(QString, checkedButton);
    QFETCH(QString, request);
    QFETCH(int, powerControlMode);
    QFETCH(QVariantMap, replies);

    BoardWindow bw;
    // Standing replies are in place before the window's start-up talks to the board.
    for (auto it = replies.begin(); it != replies.end(); ++it)
        bw.board->setReply(it.key(), it.value().toString());
    QVERIFY(bw.start(analogInputConfig + allRowsConfig + config));
    // QVERIFY2 prints every request, joined by spaces, when the expected word is missing.
    QVERIFY2(bw.board->requests().contains(request), qPrintable(bw.board->requests().join(" ")));
    QCOMPARE(bw.window->settings.power_control_mode, powerControlMode);
    if (!checkedButton.isEmpty())
        QVERIFY(button(*bw.window, checkedButton)->isChecked());
    if (checkedButton.contains("external_triggering_ON")) {
        // The last duty-cycle word the board got is external triggering, and PWM cannot be switched on.
        QCOMPARE(requestsOf(*bw.board, {"DCS"}).last(), QString("$DCS,1,0"));
        QVERIFY(!bw.window->ui->pushButton_PWM_enable_1->isEnabled());
        QVERIFY(!bw.window->ui->menu_sweep_Button->isEnabled());
    }
}

void SettingsSelectorsTest::refusedConfiguredTriggerModeIsReappliedBoundedly_data()
{
    QTest::addColumn<int>("mode");
    // Both triggered modes are refused the same way, so each is checked separately.
    QTest::newRow("triggered master") << 2;
    QTest::newRow("triggered slave") << 3;
}

void SettingsSelectorsTest::refusedConfiguredTriggerModeIsReappliedBoundedly()
{
    QFETCH(int, mode);

    BoardWindow bw;
    // The configured mode is applied during start-up, refused, and re-applied on read-backs.
    QVERIFY(bw.start(QString("PWM_triggering_mode = %1\n").arg(mode)));
    // The construction came back: re-applying after each refusal did not recurse without end.
    const int atStartup = boxesWithText(bw.boxes, notSupportedBox);
    QVERIFY(atStartup >= 1);
    // QVERIFY2 reports the actual count if the bound of four is exceeded.
    QVERIFY2(atStartup <= 4, qPrintable(QString::number(atStartup)));
    QCOMPARE(requestsOf(*bw.board, {"DCTS"}), QStringList{});

    // Each later re-application, here a direct call as a read-back makes it, is refused once and stops.
    bw.boxes.clear();
    bw.window->PWM_triggering_mode_handler();
    // One handler call gives exactly one box, and still no DCTS request.
    QCOMPARE(boxesWithText(bw.boxes, notSupportedBox), 1);
    QCOMPARE(requestsOf(*bw.board, {"DCTS"}), QStringList{});
}

QTEST_MAIN(SettingsSelectorsTest)
#include "tst_settings_selectors.moc"
