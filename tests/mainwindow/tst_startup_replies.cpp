// The reply checker and the read-back parsers, in process against a fake board whose replies each case
// chooses: which replies are accepted, which boxes they raise, which setting is read back, and what
// every parser stores for matching and non-matching replies.

#include "boardwindow.h"
#include "mainwindow.h"
#include "members.h"
#include "ui_mainwindow.h"
#include "windowreadbacks.h"

#include <QSignalSpy>
#include <QtTest>

// The test functions share the one window in `bw`, started once in initTestCase, so settings,
// button states and board replies carry over from row to row; only the board's request log and the
// recorded boxes are cleared before each row.
class TestStartupReplies : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test function, so the window and its config are built a single time
    // for the whole run.
    void initTestCase();
    // Runs before every row of every data-driven test, so each row sees only the requests and
    // boxes that its own call produced.
    void init();

    void serial_parser_judges_reply_and_reads_back_the_tagged_setting_data();
    void serial_parser_judges_reply_and_reads_back_the_tagged_setting();
    void serial_parser_treats_a_reply_of_two_lines_as_a_buffer_fill_up_data();
    void serial_parser_treats_a_reply_of_two_lines_as_a_buffer_fill_up();
    void serial_parser_refreshes_the_value_buttons();

    void parser_stores_only_what_a_matching_reply_holds_data();
    void parser_stores_only_what_a_matching_reply_holds();
    void detector_read_back_sends_nothing_without_DVGA_support();
    void console_flag_decides_the_parser_line();

private:
    // The shared window under test, its fake board and the recorder of the boxes it raises; every
    // slot below reaches them through this one field.
    BoardWindow bw;
};

// QObject::disconnect returns false when no such connection exists, so the QVERIFY also fails if
// the window stops making this connection at start-up.
void TestStartupReplies::initTestCase()
{
    // DVGA support on, so the detector read-backs send their queries.
    QVERIFY(bw.start("support_DVGA = 1\n"));
    // The fill-up handler ends the program; here it is unhooked and the signal counted instead.
    QVERIFY(QObject::disconnect(bw.window.get(), SIGNAL(buffer_fillup_detected()), bw.window.get(),
                                SLOT(buffer_fillup_handler())));
}

void TestStartupReplies::init()
{
    bw.board->clearRequests();
    bw.boxes.clear();
}

// Each row feeds one reply to serial_parser and states whether it is accepted, which boxes appear
// in order, which read-back query goes out first, and whether the console reports an unknown
// command.
void TestStartupReplies::serial_parser_judges_reply_and_reads_back_the_tagged_setting_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("boxTitles");
    QTest::addColumn<QString>("readBack"); // first request sent afterwards, empty for none
    QTest::addColumn<bool>("unknownCommand");

    const QStringList error = {"Communication Error"};
    // An accepted reply raises no box and sends no read-back; a trailing empty line does not
    // change that.
    QTest::newRow("ok line") << "$FCS,1,OK\r\n" << true << QStringList() << "" << false;
    QTest::newRow("ok line then an empty line") << "$FCS,1,OK\r\n\r\n"
                                                << true << QStringList() << "" << false;
    // Without any known tag the reply is rejected with one box and reported as an unknown command,
    // and nothing is read back because no setting can be named.
    QTest::newRow("empty reply") << "" << false << error << "" << true;
    QTest::newRow("no known tag") << "$XYZ,1,ERR\r\n" << false << error << "" << true;
    // The tag alone decides which setting to read back, so an OK reply missing its "\r\n" is still
    // rejected but triggers the FCS read-back query.
    QTest::newRow("ok without line end") << "$FCS,1,OK" << false << error << "$FCG,1" << false;

    // Maps each set command to the query that reads its setting back after a refusal; the three
    // duty-cycle set commands DCS, DCFS and DCTS all share the "$DCG,1" query.
    const QList<QPair<QString, QString>> tags = {
        {"ECS", "$ECG,1"},   {"FCS", "$FCG,1"},     {"PCS", "$PCG,1"},         {"ALCS", "$ALCG,1"},
        {"ALES", "$ALEG,1"}, {"DLCS", "$DLCG,1"},   {"DLES", "$DLEG,1"},       {"DCS", "$DCG,1"},
        {"DCFS", "$DCG,1"},  {"DCTS", "$DCG,1"},    {"FWDS", "$FWDG,1"},       {"RFLS", "$RFLG,1"},
        {"PWRS", "$PWRG,1"}, {"PWRDS", "$PWRDG,1"}, {"PATS", "$PATG,1"},       {"CSS", "$CSG,1"},
        {"GCS", "$GCG,1"},   {"MCS", "$MCG,1"},     {"PWRSGDS", "$PWRSGDG,1"},
    };
    // One row per tag, named for example "FCS refused" with the reply "$FCS,1,ERR\r\n" and the
    // read-back "$FCG,1".
    for (const auto &tag : tags)
        QTest::newRow(qPrintable(tag.first + " refused")) << "$" + tag.first + ",1,ERR\r\n"
                                                          << false << error << tag.second << false;

    // These three commands have no read-back; a refusal adds a second box naming the failed step
    // after the common error box.
    QTest::newRow("RST refused") << "$RST,1,ERR\r\n"
                                 << false << QStringList{"Communication Error", "Reset failed"} << ""
                                 << false;
    QTest::newRow("AGES refused") << "$AGES,1,ERR\r\n"
                                  << false << QStringList{"Communication Error", "Autogain set failed"} << ""
                                  << false;
    QTest::newRow("AIS refused") << "$AIS,1,ERR\r\n"
                                 << false << QStringList{"Communication Error", "Analog input enable failed"}
                                 << "" << false;
    // The reply names FCS before ECS, yet the read-back is "$ECG,1": the checker walks its own tag
    // list and stops at the first tag found anywhere in the reply, and ECS comes before FCS there.
    QTest::newRow("first tag in table order decides") << "$FCS,1,ERR $ECS,1,ERR\r\n"
                                                      << false << error << "$ECG,1" << false;
    // The reply has no channel field and no line end, yet the DCTS tag is still recognised and its
    // setting read back.
    QTest::newRow("trigger mode refused by the link")
        << "$DCTS,Function not supported yet." << false << error << "$DCG,1" << false;
}

// Calls serial_parser once per row with the console captured, then checks the return value, the
// box titles in order, the text of the first box, the first request sent and the console message.
void TestStartupReplies::serial_parser_judges_reply_and_reads_back_the_tagged_setting()
{
    QFETCH(QString, reply);
    QFETCH(bool, accepted);
    QFETCH(QStringList, boxTitles);
    QFETCH(QString, readBack);
    QFETCH(bool, unknownCommand);

    // The spy is set up before the call so that it counts any fill-up signal the call emits; this
    // test expects none, since every row here is a single line.
    QSignalSpy fillUp(bw.window.get(), &MainWindow::buffer_fillup_detected);
    ConsoleCapture console;
    QCOMPARE(bw.window->serial_parser(reply), accepted);

    QStringList titles;
    for (const auto &box : bw.boxes.boxes)
        titles << box.title;
    QCOMPARE(titles, boxTitles);
    // Every rejected row lists at least one box title, so first() always has a box to read here.
    if (!accepted)
        QCOMPARE(bw.boxes.boxes.first().text, "Function returned Error:\n" + reply);

    // The request log was emptied in init, so it holds only what this serial_parser call sent.
    const QStringList sent = bw.board->requests();
    if (readBack.isEmpty())
        QVERIFY2(sent.isEmpty(), qPrintable(sent.join(" | ")));
    else
        QVERIFY2(!sent.isEmpty() && sent.first() == readBack, qPrintable(sent.join(" | ")));
    QCOMPARE(console.contains("Unknown Command"), unknownCommand);
    QCOMPARE(fillUp.count(), 0);
}

// A reply is split at each "\r\n"; two or more non-empty pieces count as a buffer fill-up and emit
// the signal once.
void TestStartupReplies::serial_parser_treats_a_reply_of_two_lines_as_a_buffer_fill_up_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("fillUps");

    QTest::newRow("error line then ok line") << "$FCS,1,ERR\r\n$FCS,1,OK\r\n" << 1;
    QTest::newRow("two ok lines") << "$FCS,1,OK\r\n$PCS,1,OK\r\n" << 1;
    // Splitting at "\r\n" gives the pieces "", "$FCS,1,OK", "" and "", so only one piece is
    // non-empty and no fill-up is signalled.
    QTest::newRow("empty pieces do not count") << "\r\n$FCS,1,OK\r\n\r\n" << 0;
    // Only the pair "\r\n" splits, so the single "\n" inside this reply leaves it as one line.
    QTest::newRow("a lone line feed does not split") << "$FCS,1\n,OK\r\n" << 0;
}

// The return value is ignored here; only the signal count is checked, and because its handler was
// unhooked in initTestCase, a fill-up does not end the test run.
void TestStartupReplies::serial_parser_treats_a_reply_of_two_lines_as_a_buffer_fill_up()
{
    QFETCH(QString, reply);
    QFETCH(int, fillUps);

    QSignalSpy fillUp(bw.window.get(), &MainWindow::buffer_fillup_detected);
    bw.window->serial_parser(reply);
    QCOMPARE(fillUp.count(), fillUps);
}

// Accepting a reply rewrites the value buttons from the stored members: 2412.5e6 Hz shows as
// "2412.5" MHz and a phase of 90 as "90".
void TestStartupReplies::serial_parser_refreshes_the_value_buttons()
{
    MainWindow &w = *bw.window;
    w.settings.freq_value = 2412.5e6;
    w.settings.phase_value = 90;
    QVERIFY(w.serial_parser("$FCS,1,OK\r\n"));
    QCOMPARE(w.ui->pushButton_frequency_1->text(), QString("2412.5"));
    QCOMPARE(w.ui->pushButton_phase_1->text(), QString("90"));
}

// `parser` names a read-back looked up by findWindowReadBack; `preset` members are written before
// the parse and `expected` members are compared after it, and a preset value that comes back
// unchanged shows that the reply was refused.
void TestStartupReplies::parser_stores_only_what_a_matching_reply_holds_data()
{
    QTest::addColumn<QString>("parser");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<QVariantMap>("expected");

    using M = QVariantMap;
    // Frequency: MHz on the wire, Hz in the member; the decimal point is literal.
    QTest::newRow("FCG with decimals") << "FCG"
                                       << "$FCG,1,2450.000000\r\n"
                                       << M{{"freq_value", 1e9}} << M{{"freq_value", 2.45e9}};
    // 2412.125 MHz on the wire is stored as 2412.125e6 Hz.
    QTest::newRow("FCG fraction") << "FCG"
                                  << "$FCG,1,2412.125\r\n"
                                  << M{{"freq_value", 1e9}} << M{{"freq_value", 2412.125e6}};
    // Without a decimal point the value is not taken, so the preset 1e9 stays in place.
    QTest::newRow("FCG whole number is no real") << "FCG"
                                                 << "$FCG,1,2450\r\n"
                                                 << M{{"freq_value", 1e9}} << M{{"freq_value", 1e9}};
    // The keyword is searched for anywhere in the reply, so leading junk does not stop the match.
    QTest::newRow("FCG found after junk") << "FCG"
                                          << "junk$FCG,1,2400.5\r\n"
                                          << M{{"freq_value", 1e9}} << M{{"freq_value", 2400.5e6}};
    // A lower-case keyword and an ERR reply both leave the preset frequency untouched.
    QTest::newRow("FCG keyword is case-sensitive") << "FCG"
                                                   << "$fcg,1,2450.0\r\n"
                                                   << M{{"freq_value", 1e9}} << M{{"freq_value", 1e9}};
    QTest::newRow("FCG error reply") << "FCG"
                                     << "$FCG,1,ERR\r\n"
                                     << M{{"freq_value", 1e9}} << M{{"freq_value", 1e9}};

    QTest::newRow("PCG") << "PCG"
                         << "$PCG,1,45.5\r\n"
                         << M{{"phase_value", 1.0}} << M{{"phase_value", 45.5}};
    // The phase needs a decimal point just like the frequency: "45" keeps the preset 1.0.
    QTest::newRow("PCG no decimals") << "PCG"
                                     << "$PCG,1,45\r\n"
                                     << M{{"phase_value", 1.0}} << M{{"phase_value", 1.0}};
    QTest::newRow("ECG on") << "ECG"
                            << "$ECG,1,1\r\n"
                            << M{{"RF_enabled", false}} << M{{"RF_enabled", true}};
    QTest::newRow("ECG off") << "ECG"
                             << "$ECG,1,0\r\n"
                             << M{{"RF_enabled", true}} << M{{"RF_enabled", false}};
    // A non-numeric enable flag is ignored, so RF_enabled keeps its preset true.
    QTest::newRow("ECG not a number") << "ECG"
                                      << "$ECG,1,x\r\n"
                                      << M{{"RF_enabled", true}} << M{{"RF_enabled", true}};
    // The one value fills two members: 12.75 goes to the VGA member and its whole part, 12, to the
    // analog-input member.
    QTest::newRow("GCG whole part to the analog-input member")
        << "GCG"
        << "$GCG,1,12.75\r\n"
        << M{{"VGA_attenuation_value", 0.0}, {"AIS_attenuation_value", 0}}
        << M{{"VGA_attenuation_value", 12.75}, {"AIS_attenuation_value", 12}};
    QTest::newRow("MCG") << "MCG"
                         << "$MCG,1,55.5\r\n"
                         << M{{"magnitude_value", 0.0}} << M{{"magnitude_value", 55.5}};
    // A negative value is read like any other.
    QTest::newRow("PWRSGDG negative") << "PWRSGDG"
                                      << "$PWRSGDG,1,-3.5\r\n"
                                      << M{{"halq_power_value", 0.0}} << M{{"halq_power_value", -3.5}};

    QTest::newRow("PTG") << "PTG"
                         << "$PTG,1,41.5\r\n"
                         << M{{"Temperature_Value", 0.0}} << M{{"Temperature_Value", 41.5}};
    // An error reply, or one with too few fields, keeps the preset temperature 7.0.
    QTest::newRow("PTG error") << "PTG"
                               << "$PTG,1,ERR\r\n"
                               << M{{"Temperature_Value", 7.0}} << M{{"Temperature_Value", 7.0}};
    QTest::newRow("PTG too short") << "PTG"
                                   << "$PTG,1\r\n"
                                   << M{{"Temperature_Value", 7.0}} << M{{"Temperature_Value", 7.0}};

    // Power set point: the other unit is derived (W to 6 decimals of dBm, dBm to 1 decimal of W).
    QTest::newRow("PWRG") << "PWRG"
                          << "$PWRG,1,0.250\r\n"
                          << M{{"PA_type", 0}, {"power_dbm_standalone_value", 0.0}}
                          << M{{"power_watt_value", 0.25},
                               {"power_dbm_value", 23.9794},
                               {"power_dbm_standalone_value", 0.0}};
    // With PA type 1 the derived dBm, 10·log10(250 mW) = 23.9794, is stored in the standalone
    // member rather than staying at 0.0.
    QTest::newRow("PWRG standalone with PA type 1")
        << "PWRG"
        << "$PWRG,1,0.250\r\n"
        << M{{"PA_type", 1}, {"power_dbm_standalone_value", 0.0}}
        << M{{"power_watt_value", 0.25}, {"power_dbm_standalone_value", 23.9794}};
    // 30 dBm is 1000 mW, so 1.0 W.
    QTest::newRow("PWRDG") << "PWRDG"
                           << "$PWRDG,1,30.00\r\n"
                           << M{{"PA_type", 0}} << M{{"power_dbm_value", 30.0}, {"power_watt_value", 1.0}};
    // -10 dBm is 0.0001 W, which is 0.0 at one decimal.
    QTest::newRow("PWRDG negative set point")
        << "PWRDG"
        << "$PWRDG,1,-10.00\r\n"
        << M{{"PA_type", 0}, {"power_dbm_value", 20.0}, {"power_watt_value", 0.1}}
        << M{{"power_dbm_value", -10.0}, {"power_watt_value", 0.0}};
    // 16 dBm is about 0.0398 W, which is 0.0 at one decimal.
    QTest::newRow("PWRDG below 0.05 W gives 0 W")
        << "PWRDG"
        << "$PWRDG,1,16.00\r\n"
        << M{{"PA_type", 0}} << M{{"power_dbm_value", 16.0}, {"power_watt_value", 0.0}};
    // With PA type 1 the dBm value goes to the standalone member.
    QTest::newRow("PWRDG standalone with PA type 1")
        << "PWRDG"
        << "$PWRDG,1,12.5\r\n"
        << M{{"PA_type", 1}, {"power_dbm_standalone_value", 0.0}} << M{{"power_dbm_standalone_value", 12.5}};
    QTest::newRow("PWRDG error") << "PWRDG"
                                 << "$PWRDG,1,ERR\r\n"
                                 << M{{"power_dbm_value", 20.0}} << M{{"power_dbm_value", 20.0}};

    // The reply's flag 1 and attenuation 6.0 are stored only while ALL is enabled; the next row
    // shows that with ALL off the presets stay as they were.
    QTest::newRow("FWDG with ALL on")
        << "FWDG"
        << "$FWDG,1,1,6.0\r\n"
        << M{{"ALL_enabled", true},
             {"DVGA_amplifier_forward_enabled", false},
             {"DVGA_attenuation_forward", 9.0}}
        << M{{"DVGA_amplifier_forward_enabled", true}, {"DVGA_attenuation_forward", 6.0}};
    QTest::newRow("FWDG with ALL off")
        << "FWDG"
        << "$FWDG,1,1,6.0\r\n"
        << M{{"ALL_enabled", false},
             {"DVGA_amplifier_forward_enabled", false},
             {"DVGA_attenuation_forward", 9.0}}
        << M{{"DVGA_amplifier_forward_enabled", false}, {"DVGA_attenuation_forward", 9.0}};
    QTest::newRow("RFLG with ALL on")
        << "RFLG"
        << "$RFLG,1,1,12.5\r\n"
        << M{{"ALL_enabled", true},
             {"DVGA_amplifier_reflected_enabled", false},
             {"DVGA_attenuation_reflected", 9.0}}
        << M{{"DVGA_amplifier_reflected_enabled", true}, {"DVGA_attenuation_reflected", 12.5}};

    QTest::newRow("PATG") << "PATG"
                          << "$PATG,1,17\r\n"
                          << M{{"PA_type", 0}} << M{{"PA_type", 17}};
    QTest::newRow("CSG") << "CSG"
                         << "$CSG,1,3\r\n"
                         << M{{"clock_source", 0}} << M{{"clock_source", 3}};

    // Status: case-insensitive, hexadecimal, optional 0x.
    QTest::newRow("ST lower case") << "ST"
                                   << "$st,1,0,1f\r\n"
                                   << M{{"SG_status", 0u}} << M{{"SG_status", 31u}};
    QTest::newRow("ST with 0x") << "ST"
                                << "$ST,1,0,0x20\r\n"
                                << M{{"SG_status", 0u}} << M{{"SG_status", 32u}};
    // Unlike the other refused replies, a status that is not hexadecimal overwrites the preset 7
    // with 0.
    QTest::newRow("ST not hexadecimal") << "ST"
                                        << "$ST,1,5,zz\r\n"
                                        << M{{"SG_status", 7u}} << M{{"SG_status", 0u}};
    // A space before the line end stops the match, so the preset 7 is kept.
    QTest::newRow("ST without line end") << "ST"
                                         << "$ST,1,0,20 \r\n"
                                         << M{{"SG_status", 7u}} << M{{"SG_status", 7u}};

    QTest::newRow("VER fourth number 0") << "VER"
                                         << "$VER,1,0,1,6,4,0\r\n"
                                         << M{} << M{{"SG_firmware_version", "1.6.4"}};
    QTest::newRow("VER fourth number 2") << "VER"
                                         << "$VER,1,0,1,6,4,2\r\n"
                                         << M{} << M{{"SG_firmware_version", "1.6.4.2"}};
    // Replies with too few fields are not refused: the stored version is a slice of the reply
    // text, such as "RR" from "ERR".
    QTest::newRow("VER error reply keeps its middle") << "VER"
                                                      << "$VER,1,ERR\r\n"
                                                      << M{} << M{{"SG_firmware_version", "RR"}};
    QTest::newRow("VER too short is read like a failed reply") << "VER"
                                                               << "$VER,1,0,1,6\r\n"
                                                               << M{} << M{{"SG_firmware_version", ",1,6"}};

    QTest::newRow("DLCG") << "DLCG"
                          << "$DLCG,1,2410.5,2490.0,2420.0,2.5,1.25,12\r\n"
                          << M{}
                          << M{{"DLL_freqLimit_DOWN_value", 2410.5}, {"DLL_freqLimit_UP_value", 2490.0},
                               {"DLL_freq_start_value", 2420.0},     {"DLL_freq_step_value", 2.5},
                               {"DLL_threshold_value", 1.25},        {"DLL_main_delay_value", 12.0}};
    // Whole numbers are refused for the whole reply, so the preset lower limit 2400.0 stays even
    // though 2410 was sent.
    QTest::newRow("DLCG whole numbers")
        << "DLCG"
        << "$DLCG,1,2410,2490,2420,2,1,12\r\n"
        << M{{"DLL_freqLimit_DOWN_value", 2400.0}} << M{{"DLL_freqLimit_DOWN_value", 2400.0}};
    QTest::newRow("DLEG") << "DLEG"
                          << "$DLEG,1,1\r\n"
                          << M{{"DLL_enabled", false}} << M{{"DLL_enabled", true}};
    QTest::newRow("ALCG") << "ALCG"
                          << "$ALCG,1,0.90,1.10,0.30\r\n"
                          << M{}
                          << M{{"ALL_freqLimit_DOWN_value", 0.9},
                               {"ALL_freqLimit_UP_value", 1.1},
                               {"ALL_threshold_value", 0.3}};
    QTest::newRow("ALEG") << "ALEG"
                          << "$ALEG,1,1\r\n"
                          << M{{"ALL_enabled", false}} << M{{"ALL_enabled", true}};

    // The same DCG reply is read by several named read-backs, each storing its own fields; here
    // they are the frequency, the correction factor and the delay.
    QTest::newRow("DCG frequency settings")
        << "DCG frequency"
        << "$DCG,1,2000,3,1,4,5,6,7,12.5,100\r\n"
        << M{} << M{{"PWM_freq_value", 2000.0}, {"PWM_correction_factor", 3.0}, {"PWM_delay", 12.5}};
    // Fields four to seven of the reply are the slave port, slave pin, master port and master pin.
    QTest::newRow("DCG trigger wiring")
        << "DCG trigger"
        << "$DCG,1,1000,0,1,4,5,6,7,0.0,100\r\n"
        << M{}
        << M{{"PWM_slave_port", 4}, {"PWM_slave_pin", 5}, {"PWM_master_port", 6}, {"PWM_master_pin", 7}};
    // A delay of "12" with no decimal point refuses the whole reply, so the preset frequency
    // 1000.0 stays instead of becoming 2000.
    QTest::newRow("DCG delay without decimals")
        << "DCG frequency"
        << "$DCG,1,2000,3,1,4,5,6,7,12,100\r\n"
        << M{{"PWM_freq_value", 1000.0}} << M{{"PWM_freq_value", 1000.0}};
    // The duty cycle picks the mode: 35 turns PWM on, 100 turns it off with external triggering
    // off, and 0 leaves PWM off and turns external triggering on.
    QTest::newRow("DCG duty cycle 35 turns PWM on")
        << "DCG duty cycle"
        << "$DCG,1,1000,0,1,0,0,0,0,0.0,35\r\n"
        << M{{"PWM_enabled", false}} << M{{"PWM_enabled", true}, {"PWM_duty_cycle_value", 35.0}};
    QTest::newRow("DCG duty cycle 100 turns PWM off")
        << "DCG duty cycle"
        << "$DCG,1,1000,0,1,0,0,0,0,0.0,100\r\n"
        << M{{"PWM_enabled", true}} << M{{"PWM_enabled", false}, {"ext_trig_mode", 0}};
    QTest::newRow("DCG duty cycle 0 turns external triggering on")
        << "DCG duty cycle"
        << "$DCG,1,1000,0,1,0,0,0,0,0.0,0\r\n"
        << M{{"PWM_enabled", false}} << M{{"PWM_enabled", false}, {"ext_trig_mode", 1}};
    QTest::newRow("DCG all settings, duty cycle 35") << "DCG all"
                                                     << "$DCG,1,1500,2,1,4,5,6,7,3.5,35\r\n"
                                                     << M{{"PWM_enabled", false}}
                                                     << M{{"PWM_freq_value", 1500.0},
                                                          {"PWM_delay", 3.5},
                                                          {"PWM_duty_cycle_value", 35.0},
                                                          {"PWM_enabled", true}};
}

// Each row resets the mode, presets members, queues its reply for the read-back's keyword, runs
// the parser, and checks both the query it sent and the members it stored.
void TestStartupReplies::parser_stores_only_what_a_matching_reply_holds()
{
    QFETCH(QString, parser);
    QFETCH(QString, reply);
    QFETCH(QVariantMap, preset);
    QFETCH(QVariantMap, expected);

    MainWindow &w = *bw.window;
    // Start each case from plain continuous-wave mode with external triggering off.
    if (w.settings.PWM_enabled || w.ui->pushButton_PWM_enable_1->isChecked()) {
        // The check state is set before the click handler is called, so the button and
        // settings.PWM_enabled agree afterwards.
        w.ui->pushButton_PWM_enable_1->setChecked(false);
        w.on_pushButton_PWM_enable_1_clicked(false);
    }
    if (w.settings.ext_trig_mode != 0) {
        w.ui->pushButton_external_triggering_OFF_1->setChecked(true);
        w.on_pushButton_external_triggering_OFF_1_clicked();
    }
    // Cleared after the mode reset so that the first logged request is the parser's own query.
    bw.board->clearRequests();

    presetMembers(w, preset);
    const WindowReadBack *readBack = findWindowReadBack(qPrintable(parser));
    // An unknown parser name yields null and fails the row with that name.
    QVERIFY2(readBack, qPrintable(parser));
    const QString keyword = QString::fromLatin1(readBack->keyword);
    // Queued before the parse so that the parser's query receives this row's reply.
    bw.board->queueReply(keyword, reply);
    readBack->parse(w);

    const QStringList sent = bw.board->requests();
    QVERIFY2(!sent.isEmpty() && sent.first() == "$" + keyword + ",1", qPrintable(sent.join(" | ")));
    compareMembers(w, expected);
}

// Both detector read-backs run with DVGA support off and ALL on; then the reply, the config and
// ALL are put back before any check, so a failed check cannot leave the shared window changed for
// later tests.
void TestStartupReplies::detector_read_back_sends_nothing_without_DVGA_support()
{
    bw.useConfig("support_DVGA = 0\n");
    MainWindow &w = *bw.window;
    w.settings.ALL_enabled = true;
    w.settings.DVGA_attenuation_forward = 9;
    // This reply would set the forward attenuation to 6.0 if it were ever requested and parsed.
    bw.board->setReply("FWDG", "$FWDG,1,1,6.0\r\n");
    w.FWDG_parser();
    w.RFLG_parser();
    bw.board->setReply("FWDG", FakeBoard::defaultReply("FWDG"));
    bw.useConfig("support_DVGA = 1\n");
    w.settings.ALL_enabled = false;

    // No query went out, and the attenuation kept its preset 9 rather than the 6.0 offered by the
    // reply.
    QCOMPARE(bw.board->requests(), QStringList());
    QCOMPARE(w.settings.DVGA_attenuation_forward, 9.0);
}

// Each parser prints the member it reads only when its flag is true; the first capture lives in
// its own block so that it ends before the second one starts.
void TestStartupReplies::console_flag_decides_the_parser_line()
{
    MainWindow &w = *bw.window;
    {
        ConsoleCapture console;
        w.FCG_parser(false);
        w.ECG_parser(false);
        QVERIFY(!console.contains("freq_value"));
        QVERIFY(!console.contains("RF_enabled"));
    }
    ConsoleCapture console;
    w.FCG_parser(true);
    w.ECG_parser(true);
    QVERIFY(console.contains("freq_value"));
    QVERIFY(console.contains("RF_enabled"));
}

// QTEST_MAIN creates the application object that the window and the signal spies need, then runs
// every private slot in declaration order.
QTEST_MAIN(TestStartupReplies)
#include "tst_startup_replies.moc"
