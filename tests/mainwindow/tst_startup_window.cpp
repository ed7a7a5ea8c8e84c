// Construction, board start-up, full restore, banners, firmware check, port discovery and teardown of
// the real MainWindow, built in process against a fake board whose replies each case chooses.

#include "boardwindow.h"
#include "confighandler.h"
#include "mainwindow.h"
#include "portlist.h"
#include "terminate.h"
#include "ui_mainwindow.h"

#include "restoresequence.h"
#include <QCoreApplication>
#include <QFile>

#include <QtTest>

namespace {

// terminateProgram ends up here in this test: the fatal path is observed and left by an exception.
struct ProgramEnded
{
    // The status handed to the terminate handler; every fatal case compares it with -1.
    int status;
};

// Writes `text` as UTF-8 into a file in the executable's directory. On a failed open, QVERIFY
// records the failure and returns from this helper only, so the calling test still goes on.
void writeBesideExecutable(const QString &name, const QString &text)
{
    // The same directory that cleanup clears of messages.txt, so a file written here by one data
    // row does not reach the next row.
    QFile file(QCoreApplication::applicationDirPath() + "/" + name);
    // Truncate replaces whatever an earlier row left in the file rather than appending to it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes when it leaves scope, so the text is on disk before the caller starts the
    // window.
    file.write(text.toUtf8());
}

// Index of the first request equal to `line` at or after `from`, -1 when there is none.
int indexOfRequest(const QStringList &requests, const QString &line, int from = 0)
{
    // Plain linear scan starting at `from`. Example: requests {"A","B","A"} with line "A" and from
    // 1 gives 2. Passing the last hit plus one lets callers check order without requiring the
    // lines to be adjacent.
    for (int i = from; i < requests.size(); ++i)
        if (requests.at(i) == line)
            return i;
    // Because -1 is below every real index, callers can check order with comparisons such as `on >
    // off`, and a missing line fails them.
    return -1;
}

// Builds a port record that reports both a vendor and a product identifier. The cases use these to
// make boards, cables and look-alikes that the port searches must tell apart only by those two
// numbers.
SerialPortRecord usbPort(const QString &name, quint16 vendor, quint16 product)
{
    SerialPortRecord port;
    port.portName = name;
    port.systemLocation = "/dev/" + name;
    // Both flags are set, so the identifiers count as present and are not just left at whatever
    // the record defaults to.
    port.hasVendorIdentifier = port.hasProductIdentifier = true;
    port.vendorIdentifier = vendor;
    port.productIdentifier = product;
    return port;
}

// Sets only the names and leaves the identifier fields as the record constructs them. The
// remote-cable case uses it as its port without identifiers.
SerialPortRecord plainPort(const QString &name)
{
    SerialPortRecord port;
    port.portName = name;
    port.systemLocation = "/dev/" + name;
    return port;
}

// Reduces records to names in their original order, so a search result compares directly against
// an expected QStringList and a mismatch prints readable names.
QStringList portNames(const QList<SerialPortRecord> &ports)
{
    QStringList names;
    for (const SerialPortRecord &port : ports)
        names << port.portName;
    return names;
}

} // namespace

// Needed so QList<SerialPortRecord> can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<SerialPortRecord>)

class TestStartupWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void construction_follows_the_configuration_switches_data();
    void construction_follows_the_configuration_switches();
    void startup_without_reset_logs_the_warning_and_still_restores();
    void startup_with_reset_resets_the_board_before_the_restore();
    void startup_without_reset_shows_the_dll_the_board_left_data();
    void startup_without_reset_shows_the_dll_the_board_left();
    void settings_log_keeps_its_last_100_lines();
    void status_label_shows_the_message_table_none_text_data();
    void status_label_shows_the_message_table_none_text();

    void restore_sends_what_the_configuration_asks_data();
    void restore_sends_what_the_configuration_asks();
    void restore_with_RF_auto_enable_switches_RF_on();
    void board_reset_restores_and_the_RF_button_follows_the_read_back();
    void safe_reset_switches_RF_off_when_belief_and_button_disagree();

    void identity_reply_sets_the_board_identity_data();
    void identity_reply_sets_the_board_identity();
    void board_not_recognised_or_reset_refused_ends_the_program_data();
    void board_not_recognised_or_reset_refused_ends_the_program();
    void firmware_check_warns_below_the_required_version_data();
    void firmware_check_warns_below_the_required_version();

    void notification_hides_after_its_time_and_restarts_with_a_new_one();
    void warning_banner_is_independent_of_notifications();
    void update_labels_writes_trimmed_values_and_the_board_power_rule_data();
    void update_labels_writes_trimmed_values_and_the_board_power_rule();

    void board_port_search_lists_candidates_in_system_order_data();
    void board_port_search_lists_candidates_in_system_order();
    void remote_cable_search_falls_back_to_ports_unlike_the_board_data();
    void remote_cable_search_falls_back_to_ports_unlike_the_board();
    void reopening_a_port_that_is_still_open_takes_a_second_attempt();
    void reopening_searches_for_the_board_after_any_port_error_data();
    void reopening_searches_for_the_board_after_any_port_error();

    void teardown_gives_up_RF_off_after_its_bound();
    void teardown_with_the_port_closed_opens_it_once_for_RF_off_data();
    void teardown_with_the_port_closed_opens_it_once_for_RF_off();

private:
    // A fresh window for the case, with its own fake board.
    bool startWindow(const QString &config, const QMap<QString, QString> &replies = {});
    // Owns the current case's window and fake board. startWindow replaces it and cleanup resets
    // it, so no window outlives its case.
    std::unique_ptr<BoardWindow> bw;
};

void TestStartupWindow::initTestCase()
{
    // Runs once for the whole run. Turning program termination into a thrown ProgramEnded lets a
    // fatal path be caught with try/catch, its status checked, and the next case run.
    setTerminateHandler([](int status) { throw ProgramEnded{status}; });
}

void TestStartupWindow::cleanup()
{
    // Destroying the fixture runs the window's teardown and drops its fake board before the next
    // case builds new ones.
    bw.reset();
    // Replaces any fixed port list a search case installed with an empty lister, so later cases do
    // not see that case's ports.
    setSerialPortLister({});
    // Removes the message table the status-label rows may have written, so a row whose column is
    // empty really runs without a messages.txt.
    QFile::remove(QCoreApplication::applicationDirPath() + "/messages.txt");
}

bool TestStartupWindow::startWindow(const QString &config, const QMap<QString, QString> &replies)
{
    // Assigning a new fixture destroys any earlier one first.
    bw = std::make_unique<BoardWindow>();
    // Replies are keyed by request keyword, for example "PATG", and are set before start so the
    // start-up sequence itself already receives them.
    for (auto it = replies.begin(); it != replies.end(); ++it)
        bw->board->setReply(it.key(), it.value());
    // Returns the fixture's own start result; every case wraps it in QVERIFY so a failed start
    // stops that case.
    return bw->start(config);
}

// Each row gives a configuration text, the PA type the fake board reports, widgets that must be
// shown and enabled, and widgets that must be hidden.
void TestStartupWindow::construction_follows_the_configuration_switches_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("paType"); // the board's PA type
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden"); // hidden and disabled

    // Empty configuration with PA type 0: the ALL, DLL and home menus and the normal, analog and
    // TCP buttons appear, while help, power, feedforward and amplifier stay hidden.
    QTest::newRow("defaults") << ""
                              << "0"
                              << QStringList{"menu_home_Button",
                                             "menu_ALL_Button",
                                             "menu_DLL_Button",
                                             "pushButton_ALL_enable_1",
                                             "pushButton_power_control_normal_1",
                                             "pushButton_power_control_analog_1",
                                             "pushButton_remote_command_TCP_1"}
                              << QStringList{"menu_help_Button", "menu_power_Button",
                                             "pushButton_power_control_feedforward_1",
                                             "pushButton_power_control_amplifier_1"};
    // The help switch is set to 1, yet the row still expects the help button hidden.
    QTest::newRow("help menu stays hidden whatever the configuration says")
        << "menu_help_enabled = 1\n"
        << "0" << QStringList() << QStringList{"menu_help_Button"};
    QTest::newRow("power menu switched on") << "menu_power_enabled = 1\n"
                                            << "0" << QStringList{"menu_power_Button"} << QStringList();
    // The master switch set to 0 hides all four mode buttons and their label, even though three
    // sub-switches are set to 1.
    QTest::newRow("power-control modes off hides all four whatever the sub-switches say")
        << "support_power_control_modes = 0\nsupport_AIS_mode = 1\nsupport_feedforward_control = 1\n"
           "support_amplifier_mode = 1\n"
        << "0" << QStringList()
        << QStringList{"pushButton_power_control_normal_1", "pushButton_power_control_analog_1",
                       "pushButton_power_control_feedforward_1", "pushButton_power_control_amplifier_1",
                       "label_power_control_mode_1"};
    QTest::newRow("feedforward and amplifier switched on")
        << "support_feedforward_control = 1\nsupport_amplifier_mode = 1\n"
        << "0"
        << QStringList{"pushButton_power_control_feedforward_1", "pushButton_power_control_amplifier_1"}
        << QStringList();
    QTest::newRow("ALL menu and mode button off")
        << "menu_ALL_enabled = 0\ncontrols_ALL_enabled = 0\n"
        << "0" << QStringList() << QStringList{"menu_ALL_Button", "pushButton_ALL_enable_1"};
    QTest::newRow("remote command mode not supported")
        << "support_RCM_mode = 0\n"
        << "0" << QStringList()
        << QStringList{"pushButton_remote_command_OFF_1", "pushButton_remote_command_USB_1",
                       "pushButton_remote_command_TCP_1", "RCM_label"};
    // Chain mode shows the master clock button but not the slave-end one. The check loop requires
    // only hidden, not disabled, for that slave-end button.
    QTest::newRow("chain mode on, its slave-end button still hidden")
        << "support_chain_mode = 1\n"
        << "0" << QStringList{"pushButton_clock_source_master_1"}
        << QStringList{"pushButton_clock_source_slave_end_1"};
    // The same temperature setting gives opposite results: PA type 1 hides all three labels, while
    // PA type 17 shows labels 1 and 2 and leaves label 3 unchecked.
    QTest::newRow("temperature with a PA type of 1 is hidden")
        << "read_temperature = 3\n"
        << "1" << QStringList()
        << QStringList{"label_temperature_1", "label_temperature_2", "label_temperature_3"};
    QTest::newRow("temperature with a PA type of 17 is shown")
        << "read_temperature = 3\n"
        << "17" << QStringList{"label_temperature_1", "label_temperature_2"} << QStringList();
}

void TestStartupWindow::construction_follows_the_configuration_switches()
{
    QFETCH(QString, config);
    QFETCH(QString, paType);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);

    // The row's PA type is spliced into the board's reply; the "0" rows make the reply
    // "$PATG,1,0\r\n".
    QVERIFY(startWindow(config, {{"PATG", "$PATG,1," + paType + "\r\n"}}));
    MainWindow &w = *bw->window;
    // isHidden reads each widget's own hidden flag, so these checks work without ever putting the
    // window on screen.
    for (const QString &name : shown) {
        QWidget *widget = w.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY2(!widget->isHidden() && widget->isEnabled(),
                 qPrintable(name + " should be shown and enabled"));
    }
    for (const QString &name : hidden) {
        QWidget *widget = w.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY2(widget->isHidden(), qPrintable(name + " should be hidden"));
        // Temperature labels and the slave-end button only have to be hidden; every other hidden
        // name must also be disabled.
        if (!name.startsWith("label_temperature") && name != "pushButton_clock_source_slave_end_1")
            QVERIFY2(!widget->isEnabled(), qPrintable(name + " should be disabled"));
    }
    // Always: the program's version, banners hidden, linear reading units.
    QCOMPARE(w.ui->GUI_version_label_2->text(), QString("1.4.8.1"));
    QVERIFY(w.ui->label_notification->isHidden());
    QVERIFY(w.ui->label_error_message->isHidden());
    QVERIFY(w.ui->label_DLL_frequency_lock_2->isHidden());
    QVERIFY(w.ui->pushButton_unit_S11_1->isChecked());
    // The start-up flag has to be cleared by the time start returns.
    QVERIFY(!w.bootup);
}

void TestStartupWindow::startup_without_reset_logs_the_warning_and_still_restores()
{
    // With the reset off, the log must carry the warning text and no RST may be sent, yet the
    // restore still runs. Its first request is the identity query, and it sets the frequency to
    // 2450.
    QVERIFY(startWindow("reset_on_startup = 0\n"));
    MainWindow &w = *bw->window;
    QVERIFY(w.ui->settings_plainTextEdit->toPlainText().contains(
        ">\tWarning: Reset is disabled. Settings remain unchanged.\n\tGUI may not accurately reflect the "
        "state of "
        "the SG Board!"));
    const QStringList sent = bw->board->requests();
    // requests(keyword) filters by keyword, so an empty list proves that no reset request of any
    // form was sent.
    QCOMPARE(bw->board->requests("RST"), QStringList());
    // value(0) yields an empty string when nothing was sent, so an empty request list fails the
    // comparison instead of indexing out of range.
    QCOMPARE(sent.value(0), QString("$IDN,1"));
    QVERIFY(sent.contains("$FCS,1,2450"));
    // No VER reply is set in this case, so this is the fake board's own version reply as the
    // window shows it.
    QCOMPARE(w.ui->firmware_version_label_2->text(), QString("1.6.4"));
    QCOMPARE(w.ui->pushButton_frequency_1->text(), QString("2450"));
}

void TestStartupWindow::startup_with_reset_resets_the_board_before_the_restore()
{
    QVERIFY(startWindow("reset_on_startup = 1\n"));
    const QStringList sent = bw->board->requests();
    // Version check, reset, PA type 0 (the start value), clear, status, clear; then the restore.
    const QStringList expected = {"$VER,1", "$RST,1", "$PATS,1,0", "$ERRC,1", "$ST,1", "$ERRC,1", "$IDN,1"};
    // Only the leading part of the request list is compared; the restore's later requests may be
    // anything. Note that "$ERRC,1" appears on both sides of "$ST,1".
    QCOMPARE(sent.mid(0, expected.size()), expected);
    QVERIFY(!bw->window->ui->settings_plainTextEdit->toPlainText().contains("Reset is disabled"));
}

void TestStartupWindow::startup_without_reset_shows_the_dll_the_board_left_data()
{
    // The DLL state the fake board reports when it is read back.
    QTest::addColumn<bool>("dllLeftOn"); // what the board reports of its DLL, which the restore keeps
    QTest::newRow("board left its DLL on") << true;
    QTest::newRow("board left its DLL off") << false;
}

// Without the program's reset the restore leaves the board's DLL as it is and reads it back: where the
// read-back shows the lock labels, the frequency indication runs on the readings ticks and keeps them
// live; where it does not run, the labels are hidden.
void TestStartupWindow::startup_without_reset_shows_the_dll_the_board_left()
{
    QFETCH(bool, dllLeftOn);
    // Continuous readings every 100 make the readings ticks run after start. The FCG reply gives
    // the tick something to show on the lock labels.
    QVERIFY(startWindow(
        "reset_on_startup = 0\ncontinuous_readings_enabled = 1\npolling_rate_data = 100\n",
        {{"DLEG", dllLeftOn ? "$DLEG,1,1\r\n" : "$DLEG,1,0\r\n"}, {"FCG", "$FCG,1,2441.250000\r\n"}}));
    MainWindow &w = *bw->window;
    // The restore keeps the board's DLL state and takes the read-back as the window's setting.
    QCOMPARE(w.settings.DLL_enabled, dllLeftOn);
    for (QLabel *lock : {w.ui->label_DLL_frequency_lock_1, w.ui->label_DLL_frequency_lock_2,
                         w.ui->label_DLL_frequency_lock_3})
        QCOMPARE(lock->isHidden(), !dllLeftOn);

    // Clearing the requests makes the counts below cover only the ticks that run after start-up.
    bw->board->clearRequests();
    // Four status requests show that the readings ticks are running before any label check is
    // made.
    QVERIFY(waitUntil([&] { return bw->board->requests("ST").size() >= 4; }, 5000));
    if (dllLeftOn) {
        // The reply's "2441.250000" must appear as "2441.25", without its trailing zeros.
        QVERIFY(waitUntil([&] { return w.ui->label_DLL_frequency_lock_2->text() == "2441.25"; }, 5000));
        // Two or more frequency reads after start show that the lock labels are refreshed on the
        // ticks and not only once.
        QVERIFY(bw->board->requests("FCG").size() >= 2);
    } else {
        // With the DLL off, no tick reads the frequency at all.
        QCOMPARE(bw->board->requests("FCG"), QStringList());
    }
}

void TestStartupWindow::settings_log_keeps_its_last_100_lines()
{
    QVERIFY(startWindow(""));
    QPlainTextEdit *log = bw->window->ui->settings_plainTextEdit;
    for (int i = 0; i < 150; ++i)
        log->appendPlainText(QString(">\tline %1").arg(i));
    QCOMPARE(log->blockCount(), 100);
    QVERIFY(log->toPlainText().endsWith(">\tline 149"));
}

void TestStartupWindow::status_label_shows_the_message_table_none_text_data()
{
    // Each row gives the message table's text and the status label expected after start.
    QTest::addColumn<QString>("messages"); // empty: no messages.txt
    QTest::addColumn<QString>("label");

    // No file gives "OK". A table with its own none entry puts that entry on the label, and a
    // table without one leaves the label empty.
    QTest::newRow("built-in table") << ""
                                    << "OK";
    QTest::newRow("table with its own none text") << "none = All quiet\n5 = Reset\n"
                                                  << "All quiet";
    QTest::newRow("table without none") << "5 = Reset\n"
                                        << "";
}

void TestStartupWindow::status_label_shows_the_message_table_none_text()
{
    QFETCH(QString, messages);
    QFETCH(QString, label);
    // The file is written only for non-empty rows, so the "built-in table" row starts with no file
    // at all.
    if (!messages.isEmpty())
        writeBesideExecutable("messages.txt", messages);
    QVERIFY(startWindow(""));
    QCOMPARE(bw->window->ui->label_error_2->text(), label);
}

void TestStartupWindow::restore_sends_what_the_configuration_asks_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("present"); // request lines the start-up must send, in this order
    QTest::addColumn<QStringList>("absent");  // request keywords the start-up must not send

    // The default row expects the whole sequence from defaultRestoreRequests() and none of the
    // PA-type, temperature or DVGA keywords.
    QTest::newRow("defaults") << "" << defaultRestoreRequests()
                              << QStringList{"PATS", "PTG", "FWDS", "RFLS", "FWDG", "RFLG"};
    // The values go out changed. 2.6e9 is sent as 2500, phase 725 as 5 (725 − 2·360), 0.5 W as
    // 26.9897 dBm (10·log10(500)), and a DLL delay of 12.9 as 12 in the DLCS line.
    QTest::newRow("configured values, clamped, go to the board")
        << "frequency_value = 2.6e9\nphase_value = 725\npower_watt_value = 0.5\nDLL_delay_ms = 12.9\n"
        << QStringList{"$PWRDS,1,26.9897", "$FCS,1,2500", "$PCS,1,5", "$DLCS,1,2400,2500,2400,1,0.5,12"}
        << QStringList();
    // In analog power-control mode the restore still sets the frequency but sends no dBm power at
    // all.
    QTest::newRow("analog power control sends no dBm power")
        << "power_control_mode = 1\n"
        << QStringList{"$FCS,1,2450"} << QStringList{"PWRDS"};
    // Turning a menu off drops both the setting and the read-back requests for that loop. This row
    // and the next check that for DLL and for ALL.
    QTest::newRow("no DLL menu, no DLL settings or read-back")
        << "menu_DLL_enabled = 0\n"
        << QStringList{"$FCS,1,2450"} << QStringList{"DLCS", "DLCG", "DLEG"};
    QTest::newRow("no ALL menu, no ALL settings or read-back")
        << "menu_ALL_enabled = 0\n"
        << QStringList{"$FCS,1,2450"} << QStringList{"ALCS", "ALCG", "ALEG"};
    // Temperature reading puts one PTG between the phase and power read-backs.
    QTest::newRow("temperature reading reads the temperature back once")
        << "read_temperature = 2\n"
        << QStringList{"$PCG,1", "$PTG,1", "$PWRG,1"} << QStringList();
    // The configured forward attenuation of 4.5 and the enabled reflected amplifier go out in two
    // FWDS/RFLS pairs, one before and one after the power and ALL lines, followed by the
    // read-backs.
    QTest::newRow("DVGA support with ALL off sends the configured defaults twice")
        << "support_DVGA = 1\ndefault_DVGA_attenuation_forward = "
           "4.5\ndefault_DVGA_amplifier_reflected_enabled = 1\n"
        << QStringList{"$FWDS,1,0,4.5", "$RFLS,1,1,9", "$PWRDS,1,20", "$ALCS,1,0.85,1.2,0.2",
                       "$FWDS,1,0,4.5", "$RFLS,1,1,9", "$RFLG,1",     "$FWDG,1"}
        << QStringList();
    // The reset's own PA type 0 comes first. Only after the identity and PA type are read is the
    // target 17 sent.
    QTest::newRow("target PA type differing from the board's is sent after the read")
        << "target_PA_type = 17\nreset_on_startup = 1\n"
        << QStringList{"$RST,1", "$PATS,1,0", "$IDN,1", "$PATG,1", "$PATS,1,17"} << QStringList();
    // A target of -1 suppresses every PATS, including the one the reset would otherwise send.
    QTest::newRow("target PA type -1 sends no PA type at all")
        << "target_PA_type = -1\nreset_on_startup = 1\n"
        << QStringList{"$RST,1", "$IDN,1"} << QStringList{"PATS"};
}

void TestStartupWindow::restore_sends_what_the_configuration_asks()
{
    QFETCH(QString, config);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    QVERIFY(startWindow(config));
    const QStringList sent = bw->board->requests();
    // Each expected line is searched for from just after the previous match. Rows therefore fix
    // the order of their lines, while other requests may sit between them.
    int from = 0;
    for (const QString &line : present) {
        const int at = indexOfRequest(sent, line, from);
        QVERIFY2(at >= 0, qPrintable(line + " missing or out of order in: " + sent.join(" | ")));
        from = at + 1;
    }
    for (const QString &keyword : absent)
        QVERIFY2(bw->board->requests(keyword).isEmpty(), qPrintable(keyword + " was sent"));
}

void TestStartupWindow::restore_with_RF_auto_enable_switches_RF_on()
{
    // Auto-enable is configured, and the board reports RF on when it is read back.
    QVERIFY(startWindow("target_RF_enable = 1\n", {{"ECG", "$ECG,1,1\r\n"}}));
    MainWindow &w = *bw->window;
    const QStringList sent = bw->board->requests();
    // The restore first switches RF off, then on, then reads it back. Each search starts at the
    // previous hit, so the checks below prove that order.
    const int off = indexOfRequest(sent, "$ECS,1,0");
    const int on = indexOfRequest(sent, "$ECS,1,1", off);
    const int readBack = indexOfRequest(sent, "$ECG,1", on);
    QVERIFY2(off >= 0 && on > off && readBack > on, qPrintable(sent.join(" | ")));
    QVERIFY(w.settings.RF_enabled);
    QVERIFY(w.ui->pushButton_RF_enable_1->isChecked());
    QCOMPARE(w.ui->pushButton_RF_enable_1->text(), QString("RF is ON"));
    QVERIFY(!w.ui->label_notification->isHidden());
    QCOMPARE(w.ui->label_notification->text(), QString("CAUTION: RF is auto-enabled"));
    // Without continuous readings the RF switch-on starts the readings.
    QVERIFY(w.readings_timer->isActive());
}

void TestStartupWindow::board_reset_restores_and_the_RF_button_follows_the_read_back()
{
    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // Clicking the button switches RF on through the window's own handler, so both the setting and
    // the button start out on.
    w.ui->pushButton_RF_enable_1->click();
    QVERIFY(w.settings.RF_enabled);
    QCOMPARE(w.ui->pushButton_RF_enable_1->text(), QString("RF is ON"));
    // After clearing, indices 0 and 1 below refer only to requests from the reset.
    bw->board->clearRequests();

    // The reset handler runs the restore. It must open with the identity query and switch RF off
    // straight away, and the board's read-back then sets both the setting and the button to off.
    w.SG_reset_handler();

    // The restore switched RF off on the board and read it back; the button shows what was read.
    QCOMPARE(bw->board->requests().value(0), QString("$IDN,1"));
    QCOMPARE(bw->board->requests().value(1), QString("$ECS,1,0"));
    QVERIFY(!w.settings.RF_enabled);
    QVERIFY(!w.ui->pushButton_RF_enable_1->isChecked());
    QCOMPARE(w.ui->pushButton_RF_enable_1->text(), QString("RF is OFF"));
    QCOMPARE(w.ui->label_notification->text(), QString("A reset has occured"));
}

void TestStartupWindow::safe_reset_switches_RF_off_when_belief_and_button_disagree()
{
    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // Only the setting is changed and the button still shows off. That mismatch is what the safe
    // reset has to detect.
    w.settings.RF_enabled = true; // the belief says on, the button says off
    bw->board->clearRequests();
    // Captures console output so the RF warning line can be checked.
    ConsoleCapture console;

    w.safe_reset();

    const QStringList sent = bw->board->requests();
    // The clear is searched for from the status request on, so it must be the clear that follows
    // the status. The RF-off must then come after that clear.
    const int clear = indexOfRequest(sent, "$ERRC,1", indexOfRequest(sent, "$ST,1"));
    QVERIFY2(clear >= 0 && indexOfRequest(sent, "$ECS,1,0", clear) > clear, qPrintable(sent.join(" | ")));
    QVERIFY(!w.settings.RF_enabled);
    QCOMPARE(w.ui->pushButton_RF_enable_1->text(), QString("RF is OFF"));
    QVERIFY(console.contains("RF output was left enabled following a reset procedure"));
    // Continuous readings off: the safe reset leaves the readings stopped.
    QVERIFY(!w.readings_timer->isActive());
}

void TestStartupWindow::identity_reply_sets_the_board_identity_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("identity"); // manufacturer, model, serial number

    // Pieces missing at the end of the reply become "-". Empty pieces that are present, as in the
    // last row, stay empty strings.
    QTest::newRow("five pieces") << "$IDN,1,Acme,SG-9,12345\r\n" << QStringList{"Acme", "SG-9", "12345"};
    QTest::newRow("four pieces: no serial number") << "$IDN,1,Acme,SG-9\r\n"
                                                   << QStringList{"Acme", "SG-9", "-"};
    QTest::newRow("three pieces: no model either") << "$IDN,1,Acme\r\n" << QStringList{"Acme", "-", "-"};
    QTest::newRow("keyword and channel only") << "$IDN,1\r\n" << QStringList{"-", "-", "-"};
    QTest::newRow("empty pieces are kept") << "$IDN,1,,SG-9,\r\n" << QStringList{"", "SG-9", ""};
}

void TestStartupWindow::identity_reply_sets_the_board_identity()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, identity);

    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // A queued reply answers the next identity query, the one this direct call makes, after
    // start-up has already used its own.
    bw->board->queueReply("IDN", reply);
    w.handle_SG_type();
    QCOMPARE((QStringList{w.SG_manufacturer, w.SG_board_model, w.SG_serial_number}), identity);
    // The identity labels stay hidden in every row, even when a full identity was parsed.
    QVERIFY(w.ui->SG_board_identity_label_1->isHidden());
    QVERIFY(w.ui->SG_board_identity_label_2->isHidden());
}

void TestStartupWindow::board_not_recognised_or_reset_refused_ends_the_program_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("boxTitles");

    // A wrong keyword and the right keyword in lower case both count as not recognised, so the
    // keyword match is case-sensitive. A refused reset produces two boxes in the listed order.
    QTest::newRow("identity without its keyword") << "identity"
                                                  << "IDN"
                                                  << "$XYZ,1,Acme,SG-9\r\n"
                                                  << QStringList{"Hardware not recognized!"};
    QTest::newRow("identity in lower case") << "identity"
                                            << "IDN"
                                            << "$idn,1,Acme,SG-9\r\n"
                                            << QStringList{"Hardware not recognized!"};
    QTest::newRow("reset refused") << "reset"
                                   << "RST"
                                   << "$RST,1,ERR\r\n"
                                   << QStringList{"Communication Error", "Reset failed"};
}

void TestStartupWindow::board_not_recognised_or_reset_refused_ends_the_program()
{
    QFETCH(QString, step);
    QFETCH(QString, keyword);
    QFETCH(QString, reply);
    QFETCH(QStringList, boxTitles);

    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // Boxes from start-up are dropped, so only the boxes of the failing step are compared.
    bw->boxes.clear();
    bw->board->queueReply(keyword, reply);
    // Starting from 0 means that a step which returns without terminating fails the comparison
    // with -1.
    int status = 0;
    // The throwing terminate handler leaves the step through this catch, with the status it was
    // given.
    try {
        if (step == "identity")
            w.handle_SG_type();
        else
            w.safe_reset();
    } catch (const ProgramEnded &ended) {
        status = ended.status;
    }
    QCOMPARE(status, -1);
    QStringList titles;
    for (const auto &box : bw->boxes.boxes)
        titles << box.title;
    QCOMPARE(titles, boxTitles);
    // For the identity rows the first box's text is checked as well as its title.
    if (step == "identity")
        QCOMPARE(bw->boxes.boxes.first().text,
                 QString("The signal generator board is not recognized.\nTerminating program."));
}

void TestStartupWindow::firmware_check_warns_below_the_required_version_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("current"); // empty: no warning

    QTest::newRow("1.6.3.9 is too old") << "$VER,1,0,1,6,3,9\r\n"
                                        << "1.6.3.9";
    QTest::newRow("0.9.9.9 is too old") << "$VER,1,0,0,9,9,9\r\n"
                                        << "0.9.9.9";
    QTest::newRow("1.6.4.0 is enough") << "$VER,1,0,1,6,4,0\r\n"
                                       << "";
    QTest::newRow("1.7.0.0 is enough") << "$VER,1,0,1,7,0,0\r\n"
                                       << "";
    QTest::newRow("2.0.0.0 is enough") << "$VER,1,0,2,0,0,0\r\n"
                                       << "";
}

void TestStartupWindow::firmware_check_warns_below_the_required_version()
{
    QFETCH(QString, reply);
    QFETCH(QString, current);

    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // Start-up may have left a notification up. Closing it lets the passing rows prove that the
    // check itself shows none.
    w.close_notification();
    bw->boxes.clear();
    bw->board->queueReply("VER", reply);
    // Parsing must come first, so that the version check compares the queued reply's version and
    // not the one from start-up.
    w.VER_parser();
    w.version_control();

    if (current.isEmpty()) {
        QCOMPARE(bw->boxes.boxes.size(), 0);
        QVERIFY(w.ui->label_notification->isHidden());
        return;
    }
    QCOMPARE(bw->boxes.boxes.size(), 1);
    QCOMPARE(bw->boxes.boxes.first().title, QString("Software imcompatibility"));
    QCOMPARE(
        bw->boxes.boxes.first().text,
        "The current firmware version is unsupported by this application and may result in unpredictable "
        "behaviour. Please upgrade the firmware of your Halq board to at least the recommended version.\n\n"
        "Recommended firmware: v1.6.4.0\nCurrent firmware: " +
            current + "\n\nProceed at own risk.");
    QVERIFY(!w.ui->label_notification->isHidden());
    QCOMPARE(w.ui->label_notification->text(), QString("Firmware is outdated!\nProceed at own risk."));
}

void TestStartupWindow::notification_hides_after_its_time_and_restarts_with_a_new_one()
{
    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // The second message arrives after 1000 of the first message's 1500. At 1800 the first would
    // already have run out, so a still-visible label proves the timer restarted with the full
    // 1500.
    w.show_notification("first", 1500);
    QVERIFY(!w.ui->label_notification->isHidden());
    QTest::qWait(1000);
    w.show_notification("second", 1500);
    QCOMPARE(w.ui->label_notification->text(), QString("second"));
    // The first time would have run out by now; the second message keeps its own full time.
    QTest::qWait(800);
    QVERIFY(!w.ui->label_notification->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(w.ui->label_notification->isHidden(), 5000);

    w.show_notification("default time");
    // With no time given, the timer takes the class's default interval.
    QCOMPARE(w.notification_timer->interval(), MainWindow::default_notification_time);
}

void TestStartupWindow::warning_banner_is_independent_of_notifications()
{
    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // The warning is shown first and a short notification after it. Once the notification times
    // out, the warning banner must still be up with its own text.
    w.show_warning("Reset detected.");
    w.show_notification("passing", 100);
    QTRY_VERIFY_WITH_TIMEOUT(w.ui->label_notification->isHidden(), 5000);
    QVERIFY(!w.ui->label_error_message->isHidden());
    QCOMPARE(w.ui->label_error_message->text(), QString("Reset detected."));
    w.close_warning();
    QVERIFY(w.ui->label_error_message->isHidden());
}

void TestStartupWindow::update_labels_writes_trimmed_values_and_the_board_power_rule_data()
{
    // Each row gives the keypad's last target and the expected text of the board power button and
    // of the standalone button. The word "keep" means the button is left untouched.
    QTest::addColumn<QString>("target"); // last button the keypad was opened for; empty: none
    QTest::addColumn<QString>("halqText");
    QTest::addColumn<QString>("standaloneText");

    QTest::newRow("no keypad use yet keeps both") << ""
                                                  << "keep"
                                                  << "keep";
    QTest::newRow("board power button") << "pushButton_power_Halq_dbm_1"
                                        << "-2.5"
                                        << "-";
    QTest::newRow("standalone button") << "pushButton_power_dbm_standalone_1"
                                       << "-"
                                       << "12.5";
    QTest::newRow("VGA attenuation clears both") << "pushButton_VGA_attenuation_1"
                                                 << "-"
                                                 << "-";
    QTest::newRow("sweep watt power clears both") << "pushButton_SWP_power_watt_1"
                                                  << "-"
                                                  << "-";
    QTest::newRow("phase keeps both") << "pushButton_phase_1"
                                      << "keep"
                                      << "keep";
}

void TestStartupWindow::update_labels_writes_trimmed_values_and_the_board_power_rule()
{
    QFETCH(QString, target);
    QFETCH(QString, halqText);
    QFETCH(QString, standaloneText);

    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // Both buttons are preset to "keep" so the rows can tell a rewritten button from one that was
    // left alone.
    w.ui->pushButton_power_Halq_dbm_1->setText("keep");
    w.ui->pushButton_power_dbm_standalone_1->setText("keep");
    // The target is looked up by object name. An empty row leaves no keypad target at all.
    w.target_parameter_button = target.isEmpty() ? nullptr : w.findChild<QPushButton *>(target);
    w.settings.halq_power_value = -2.5;
    w.settings.power_dbm_standalone_value = 12.5;
    // 0.001 W is shown as "0", while the frequency of 2450.125e6 below appears as "2450.125".
    w.settings.SWP_power_watt = 0.001;
    w.settings.freq_value = 2450.125e6;
    // The label keeps 12.9, whereas the restore case above sends this same delay to the board as
    // 12.
    w.settings.DLL_main_delay_value = 12.9;
    w.update_labels();

    QCOMPARE(w.ui->pushButton_power_Halq_dbm_1->text(), halqText);
    QCOMPARE(w.ui->pushButton_power_dbm_standalone_1->text(), standaloneText);
    QCOMPARE(w.ui->pushButton_SWP_power_watt_1->text(), QString("0"));
    QCOMPARE(w.ui->pushButton_frequency_1->text(), QString("2450.125"));
    QCOMPARE(w.ui->pushButton_DLL_main_delay_1->text(), QString("12.9"));
}

void TestStartupWindow::board_port_search_lists_candidates_in_system_order_data()
{
    // Each row gives the configured board port (or none), the ports the system lists, the names
    // expected back, the box title when nothing is found, and whether the multiple-boards message
    // is printed.
    QTest::addColumn<QString>("configured"); // HALQ_port_1, empty: search by USB identifiers
    QTest::addColumn<QList<SerialPortRecord>>("ports");
    QTest::addColumn<QStringList>("found"); // empty: the box and the end of the program
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<bool>("multiple");

    // Both boards share the same vendor and product identifiers. otherProduct shares only the
    // vendor, and the cable shares neither.
    const SerialPortRecord board1 = usbPort("ttyACM0", 0x1FC9, 0x0083);
    const SerialPortRecord board2 = usbPort("ttyACM1", 0x1FC9, 0x0083);
    const SerialPortRecord cable = usbPort("ttyUSB0", 0x0403, 0x6001);
    const SerialPortRecord otherProduct = usbPort("ttyACM2", 0x1FC9, 0x0084);

    // The port that matches the vendor but not the product is not a candidate; only a full
    // vendor-and-product match counts.
    QTest::newRow("one board among other ports") << "" << QList<SerialPortRecord>{cable, board1, otherProduct}
                                                 << QStringList{"ttyACM0"} << "" << false;
    // board2 is listed before board1, and the result keeps that system order rather than sorting
    // the names.
    QTest::newRow("two boards in system order") << "" << QList<SerialPortRecord>{board2, cable, board1}
                                                << QStringList{"ttyACM1", "ttyACM0"} << "" << true;
    QTest::newRow("no board") << "" << QList<SerialPortRecord>{cable, otherProduct} << QStringList()
                              << "COULD NOT AUTO-DETECT SIGNAL GENERATOR BOARD" << false;
    // When a configured port is absent, the search ends the program, even though a matching board
    // is listed.
    QTest::newRow("configured name missing, no fall back to a listed board")
        << "/nonexistent/sg-board" << QList<SerialPortRecord>{board1} << QStringList()
        << "COULD NOT DETECT DEVICE" << false;
    // A configured name that is listed is returned as it is, ahead of the matching board that sits
    // before it.
    QTest::newRow("configured name listed")
        << "ttyUSB0" << QList<SerialPortRecord>{board1, cable} << QStringList{"ttyUSB0"} << "" << false;
}

void TestStartupWindow::board_port_search_lists_candidates_in_system_order()
{
    QFETCH(QString, configured);
    QFETCH(QList<SerialPortRecord>, ports);
    QFETCH(QStringList, found);
    QFETCH(QString, boxTitle);
    QFETCH(bool, multiple);

    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // The configuration is replaced after start, so only the search below sees the row's port
    // setting.
    bw->useConfig(configured.isEmpty() ? QString() : "HALQ_port_1 = " + configured + "\n", false);
    // The lambda captures the row's list by value, so the lister stays valid after the data row is
    // gone.
    setSerialPortLister([ports] { return ports; });
    bw->boxes.clear();
    ConsoleCapture console;

    QList<SerialPortRecord> result;
    int status = 0;
    // Rows that find nothing end the program through the throwing handler, which leaves the result
    // empty and sets the status.
    try {
        result = w.get_HALQ_port();
    } catch (const ProgramEnded &ended) {
        status = ended.status;
    }

    QCOMPARE(portNames(result), found);
    QCOMPARE(console.contains("Multiple signal generator boards found"), multiple);
    if (found.isEmpty()) {
        QCOMPARE(status, -1);
        QCOMPARE(bw->boxes.boxes.size(), 1);
        QCOMPARE(bw->boxes.boxes.first().title, boxTitle);
        if (!configured.isEmpty())
            QVERIFY(bw->boxes.boxes.first().text.startsWith(
                "No device detected at specified port: " + configured +
                "\nSerial connection cannot be established."));
    } else {
        QCOMPARE(bw->boxes.boxes.size(), 0);
    }
}

void TestStartupWindow::remote_cable_search_falls_back_to_ports_unlike_the_board_data()
{
    QTest::addColumn<QList<SerialPortRecord>>("ports");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("consoleLine"); // expected summary line, empty for none

    // boardVendor shares only the board's vendor, boardProduct only its product, noIds reports no
    // identifiers, and otherCable shares only the cable's vendor.
    const SerialPortRecord board = usbPort("ttyACM0", 0x1FC9, 0x0083);
    const SerialPortRecord cable = usbPort("ttyUSB0", 0x0403, 0x6001);
    const SerialPortRecord otherCable = usbPort("ttyUSB1", 0x0403, 0x1234);
    const SerialPortRecord boardVendor = usbPort("ttyACM1", 0x1FC9, 0x9999);
    const SerialPortRecord boardProduct = usbPort("ttyACM2", 0x1234, 0x0083);
    const SerialPortRecord noIds = plainPort("ttyS0");

    // The cable is found by its full identifier match, even though otherCable shares its vendor.
    QTest::newRow("the cable") << QList<SerialPortRecord>{board, otherCable, cable} << QStringList{"ttyUSB0"}
                               << "";
    // With no cable present, the fallback keeps only ports that share neither identifier with the
    // board. Ports that share one of them are excluded.
    QTest::newRow("no cable: ports sharing no identifier with the board")
        << QList<SerialPortRecord>{board, otherCable, boardVendor, boardProduct, noIds}
        << QStringList{"ttyUSB1", "ttyS0"} << "Multiple RCM cables found";
    // Finding nothing here returns an empty list with a console line. Unlike the board search, it
    // shows no box and does not end the program.
    QTest::newRow("only the board") << QList<SerialPortRecord>{board} << QStringList()
                                    << "No RCM cables found";
}

void TestStartupWindow::remote_cable_search_falls_back_to_ports_unlike_the_board()
{
    QFETCH(QList<SerialPortRecord>, ports);
    QFETCH(QStringList, found);
    QFETCH(QString, consoleLine);

    QVERIFY(startWindow(""));
    setSerialPortLister([ports] { return ports; });
    ConsoleCapture console;
    QCOMPARE(portNames(bw->window->get_RCM_port()), found);
    if (!consoleLine.isEmpty())
        QVERIFY(console.contains(consoleLine));
    // No row of the cable search raises a message box.
    QVERIFY(bw->boxes.boxes.isEmpty());
}

void TestStartupWindow::reopening_a_port_that_is_still_open_takes_a_second_attempt()
{
    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // Start-up leaves the board port open, which is the case the reopening has to handle.
    QVERIFY(w.SG_port.isOpen());
    ConsoleCapture console;
    // Opening a port that is still open fails once and succeeds on the second of up to 100
    // attempts, reporting success only once.
    QVERIFY(w.port_open(&w.SG_port));
    QVERIFY(w.SG_port.isOpen());
    QVERIFY(console.contains("Connection attempt: 1/100"));
    QVERIFY(console.contains("Connection attempt: 2/100"));
    QVERIFY(!console.contains("Connection attempt: 3/100"));
    QCOMPARE(console.count("Connection successful."), 1);
    // The reopened port still reaches the board.
    bw->board->clearRequests();
    // A single frequency read that sends exactly one "$FCG,1" proves the reopened port still
    // carries requests.
    w.FCG_parser(true);
    QCOMPARE(bw->board->requests(), QStringList{"$FCG,1"});
}

void TestStartupWindow::reopening_searches_for_the_board_after_any_port_error_data()
{
    // What the port reports when the reopening starts: "none", "timeout" (a bounded wait ran out, as
    // at the end of the reset's clearing) or "open failed".
    QTest::addColumn<QString>("error");
    // The port still carries a device name that is gone (the board came back under another name).
    QTest::addColumn<bool>("renamed");

    QTest::newRow("no error: reopened as it is") << "none" << false;
    QTest::newRow("timeout of the reset's clearing: searched for") << "timeout" << false;
    QTest::newRow("timeout, board back under another name: found by the search") << "timeout" << true;
    QTest::newRow("failed open: searched for") << "open failed" << true;
}

void TestStartupWindow::reopening_searches_for_the_board_after_any_port_error()
{
    QFETCH(QString, error);
    QFETCH(bool, renamed);

    QVERIFY(startWindow(""));
    MainWindow &w = *bw->window;
    // The name start-up used, which the search must land back on in every row.
    const QString boardPort = w.SG_port.portName();
    // A path inside the fixture's directory that does not exist, standing for a board that
    // disappeared under its old name.
    const QString gone = bw->dir.filePath("no-such-port");
    // Starting from a clear error makes the "none" row enter port_open with no error at all.
    w.SG_port.clearError();
    if (error == "timeout") {
        // With nothing to read, a 1 ms wait runs out and leaves the port in TimeoutError.
        QVERIFY(!w.SG_port.waitForReadyRead(1));
        QCOMPARE(w.SG_port.error(), QSerialPort::TimeoutError);
    }
    w.SG_port.close();
    if (renamed)
        w.SG_port.setPortName(gone);
    if (error == "open failed") {
        // Opening the vanished name fails with an error that is neither none nor a timeout.
        QVERIFY(!w.SG_port.open(QIODevice::ReadWrite));
        QVERIFY(w.SG_port.error() != QSerialPort::NoError && w.SG_port.error() != QSerialPort::TimeoutError);
    }
    const bool searched = error != "none";
    // Checks the row's setup: the port carries an error exactly when a search is expected.
    QCOMPARE(w.SG_port.error() == QSerialPort::NoError, !searched);

    ConsoleCapture console;
    // Every row needs exactly one connection attempt, whether the port was reopened in place or
    // found again by the search.
    QVERIFY(w.port_open(&w.SG_port));
    QCOMPARE(w.SG_port.portName(), boardPort);
    QCOMPARE(console.count("Connection attempt: 1/100"), 1);
    QVERIFY(!console.contains("Connection attempt: 2/100"));
    if (searched) {
        // Before the attempt: the error by its name and text, then the port the search found.
        const QStringList lines = console.lines();
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join(" | ")));
        QVERIFY2(lines.at(0).startsWith("QSerialPort::"), qPrintable(lines.join(" | ")));
        if (error == "timeout")
            QVERIFY2(lines.at(0).startsWith("QSerialPort::TimeoutError "), qPrintable(lines.at(0)));
        int named = 1;
        while (named < lines.size() && !lines.at(named).contains(boardPort))
            ++named;
        QVERIFY2(named < lines.indexOf("Connection attempt: 1/100"), qPrintable(lines.join(" | ")));
    } else {
        QVERIFY2(console.lines().first().startsWith("Connection attempt"),
                 qPrintable(console.lines().join(" | ")));
        QVERIFY(!console.contains("QSerialPort::"));
    }
    bw->board->clearRequests();
    w.FCG_parser(true);
    QCOMPARE(bw->board->requests(), QStringList{"$FCG,1"});
}

void TestStartupWindow::teardown_gives_up_RF_off_after_its_bound()
{
    QVERIFY(startWindow(""));
    // The board always reads RF back as on, so teardown never sees it switch off and runs until
    // its bound.
    bw->board->setReply("ECG", "$ECG,1,1\r\n");
    bw->board->clearRequests();
    // Destroying the window starts the teardown this case observes.
    bw->destroyWindow();
    // RF off once at the start, whatever the window believed, then the ten rounds.
    QTRY_COMPARE(bw->board->requests("ECG").size(), 11); // the last read-back may have gone unanswered
    const QStringList offs = bw->board->requests("ECS");
    // Every one of the 11 RF requests is an off request. The final recheck shows that no twelfth
    // read-back came after the wait.
    QCOMPARE(offs.size(), 11);
    QCOMPARE(offs.count("$ECS,1,0"), 11);
    QCOMPARE(bw->board->requests("ECG").size(), 11);
}

void TestStartupWindow::teardown_with_the_port_closed_opens_it_once_for_RF_off_data()
{
    // The name the closed port carries when the window is destroyed. An empty value leaves the
    // name start-up used.
    QTest::addColumn<QString>(
        "lastKnownPort"); // the closed port's name when the window goes; empty: as it was
    QTest::newRow("under its last known name") << QString();
    // The board came back under another name: the board search (the configured port) finds it.
    QTest::newRow("last known name gone, the board search finds it") << QStringLiteral("/nonexistent/board");
}

void TestStartupWindow::teardown_with_the_port_closed_opens_it_once_for_RF_off()
{
    QFETCH(QString, lastKnownPort);
    QVERIFY(startWindow(""));
    // Closing the port before teardown forces the teardown to open it itself to switch RF off.
    bw->window->SG_port.close();
    if (!lastKnownPort.isEmpty())
        bw->window->SG_port.setPortName(lastKnownPort);
    bw->board->clearRequests();
    // The comparison below allows exactly two requests in total, so RF-off is sent only once and
    // no read-back follows it.
    bw->destroyWindow();
    // Behind a line end (the empty request), unanswered, and nothing else.
    QTRY_COMPARE(bw->board->requests(), (QStringList{"", "$ECS,1,0"}));
}

// Creates the application object the window's widgets need and runs each private slot as a case,
// with its data rows, between initTestCase and the per-case cleanup.
QTEST_MAIN(TestStartupWindow)
#include "tst_startup_window.moc"
