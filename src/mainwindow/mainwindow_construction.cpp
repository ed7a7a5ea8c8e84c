// Main window construction and teardown: member start values, form, button groups, configuration
// switches, board port, board start-up, owned objects, connections, style and the readings timer.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "notice.h"
#include "numpad.h"
#include "readback.h"
#include "readingsizes.h"
#include "sglink.h"
#include "statuscheck.h"
#include "terminate.h"
#include "theme.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

// The destructor's RF-off rounds after its first RF-off end here, so a board that keeps reporting RF on
// cannot hold the exit.
constexpr int teardown_rf_off_rounds = 10;
// The teardown's board exchanges wait for replies this long in all (terminate.h).
constexpr int teardown_bound_ms = TEARDOWN_BOUND_MS;
// In remote command mode the teardown writes its RF-off behind what the relay has in flight (at most
// its window, well under 0.1 s at 115200 baud) and waits for the board port to drain before it reads RF
// back, so a board that reads slowly still gets the RF-off; that wait takes the teardown's own bound
// (our choice), and the read-back gets what is left of it.
constexpr int teardown_rf_off_out_wait_ms = teardown_bound_ms;

// Visibility and enabled state both follow the configuration switch.
void applySwitch(QWidget *widget, bool on)
{
    widget->setVisible(on);
    widget->setEnabled(on);
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // The configuration reader and the board link raise their notices through this handler, which
    // shows them as modal message boxes without a parent. Installed first, before anything can reach
    // them (the configuration is read and the board port searched further down), and left installed:
    // it holds nothing of the window, and the teardown's exchanges may still raise one.
    setNoticeHandler([](NoticeKind kind, const QString &title, const QString &text) {
        if (kind == NoticeKind::Critical)
            QMessageBox::critical(nullptr, title, text);
        else
            QMessageBox::warning(nullptr, title, text);
    });

    // The style sheet beside the executable (a missing file gives no style) goes on the window before
    // the form is built: every widget is then polished once, with it. Set after the form, as the last
    // steps of the construction, it would polish every widget a second time (the form's pages are
    // polished while they are built); the sheet reaches the same widgets either way. The pages not shown
    // at start are polished with the rest at the first show: the stacked widgets take their size from
    // every page, so a page polished later could change the laid-out window.
    setStyleSheet(readTheme());
    // The form; this also binds the on_<object>_<signal> slots by name.
    ui->setupUi(this);

    // The reading labels keep the size their layout gives them once the window is shown, so a new
    // reading repaints its label without relaying out the window (readingsizes.h). What DLL mode's
    // tick rewrites (the frequency button and the lock label) stays live: the frequency button shows
    // what the operator types, of any length, and relays out the page on a new frequency anyway.
    reading_sizes = new ReadingSizes(
        {ui->label_power_forward, ui->label_power_reflected, ui->label_s11_value, ui->label_temperature_2},
        this);

    // Program version and the oldest board firmware it supports.
    const int requirement[4] = {1, 6, 4, 0};
    std::copy(std::begin(requirement), std::end(requirement), firmware_version_requirement);
    vantor_GUI_version = QStringLiteral("1.4.8.1");
    qDebug() << "Vantor GUI " << vantor_GUI_version;
    ui->GUI_version_label_2->setText(vantor_GUI_version);

    // Exclusive button groups, ids assigned automatically.
    const QList<QPair<QButtonGroup *, QList<QAbstractButton *>>> groups = {
        {&menu_buttonGroup,
         {ui->menu_home_Button, ui->menu_ALL_Button, ui->menu_DLL_Button, ui->menu_sweep_Button,
          ui->menu_settings_Button, ui->menu_help_Button, ui->menu_power_Button}},
        {&chain_mode_buttonGroup,
         {ui->pushButton_clock_source_standalone_1, ui->pushButton_clock_source_master_1,
          ui->pushButton_clock_source_slave_inline_1, ui->pushButton_clock_source_slave_end_1}},
        {&RCM_buttonGroup,
         {ui->pushButton_remote_command_OFF_1, ui->pushButton_remote_command_USB_1,
          ui->pushButton_remote_command_TCP_1}},
        {&PWM_triggering_buttonGroup,
         {ui->pushButton_PWM_triggering_free_running_1, ui->pushButton_PWM_triggering_master_1,
          ui->pushButton_PWM_triggering_slave_1}},
        {&Power_control_mode_buttonGroup,
         {ui->pushButton_power_control_normal_1, ui->pushButton_power_control_analog_1,
          ui->pushButton_power_control_feedforward_1, ui->pushButton_power_control_amplifier_1}},
        {&External_triggering_buttonGroup,
         {ui->pushButton_external_triggering_OFF_1, ui->pushButton_external_triggering_ON_1}},
    };
    for (const auto &group : groups) {
        for (QAbstractButton *button : group.second)
            group.first->addButton(button);
        group.first->setExclusive(true);
    }

    // The settings log keeps its last 100 lines.
    ui->settings_plainTextEdit->setMaximumBlockCount(100);

    // Linear reading units and the home page; neither needs the configuration.
    ui->pushButton_unit_S11_1->click();
    ui->menu_home_Button->click();

    // Lock labels, banners, the help menu and the chain-mode slave-end button start hidden.
    ui->label_DLL_frequency_lock_1->hide();
    ui->label_DLL_frequency_lock_2->hide();
    ui->label_DLL_frequency_lock_3->hide();
    ui->label_notification->hide();
    ui->label_error_message->hide();
    ui->menu_help_Button->hide();
    ui->menu_help_Button->setEnabled(false);
    ui->pushButton_clock_source_slave_end_1->hide();

    // Timers, then the configuration.
    notification_timer = new QTimer(this);
    readings_timer = new QTimer(this);
    config = new ConfigHandler(QCoreApplication::applicationDirPath() + "/config.txt");

    // Optional controls by their configuration switches.
    const bool pwm_triggering = config->get_support_PWM_triggering();
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_PWM_triggering_free_running_1),
                       static_cast<QWidget *>(ui->pushButton_PWM_triggering_master_1),
                       static_cast<QWidget *>(ui->pushButton_PWM_triggering_slave_1),
                       static_cast<QWidget *>(ui->PWM_triggering_label)})
        applySwitch(w, pwm_triggering);

    const bool chain_mode = config->get_support_chain_mode();
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_clock_source_standalone_1),
                       static_cast<QWidget *>(ui->pushButton_clock_source_master_1),
                       static_cast<QWidget *>(ui->pushButton_clock_source_slave_inline_1),
                       static_cast<QWidget *>(ui->label_clock_source_1)})
        applySwitch(w, chain_mode);

    const bool rcm_mode = config->get_support_RCM_mode();
    for (QWidget *w :
         {static_cast<QWidget *>(ui->pushButton_remote_command_OFF_1),
          static_cast<QWidget *>(ui->pushButton_remote_command_USB_1),
          static_cast<QWidget *>(ui->pushButton_remote_command_TCP_1), static_cast<QWidget *>(ui->RCM_label)})
        applySwitch(w, rcm_mode);

    const bool power_control = config->get_support_power_control_modes();
    applySwitch(ui->pushButton_power_control_normal_1, power_control);
    applySwitch(ui->label_power_control_mode_1, power_control);
    applySwitch(ui->pushButton_power_control_analog_1, power_control && config->get_support_AIS_mode());
    applySwitch(ui->pushButton_power_control_feedforward_1,
                power_control && config->get_support_feedforward_control());
    applySwitch(ui->pushButton_power_control_amplifier_1,
                power_control && config->get_support_amplifier_mode());

    const bool ext_triggering = config->get_support_ext_triggering_mode();
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_external_triggering_OFF_1),
                       static_cast<QWidget *>(ui->pushButton_external_triggering_ON_1),
                       static_cast<QWidget *>(ui->External_triggering_label)})
        applySwitch(w, ext_triggering);

    applySwitch(ui->menu_power_Button, config->get_menu_power_enabled());
    applySwitch(ui->menu_settings_Button, config->get_menu_settings_enabled());
    applySwitch(ui->menu_sweep_Button, config->get_menu_sweep_enabled());
    applySwitch(ui->menu_home_Button, config->get_menu_home_enabled());
    applySwitch(ui->menu_DLL_Button, config->get_menu_DLL_enabled());
    applySwitch(ui->pushButton_CW_enable_1, config->get_controls_CW_enabled());
    applySwitch(ui->pushButton_PWM_enable_1, config->get_controls_PWM_enabled());
    applySwitch(ui->pushButton_DLL_enable_1, config->get_controls_DLL_enabled());

    // Board channel; the RF-off request for the ends where no exchange can run is built for it now.
    channel_select = config->get_channel_select();
    armLastGaspRfOff(channel_select);

    // A fatal exit from here on (lost reply, reply of two lines, reset refused, board not recognised)
    // stops every board request and writes one RF-off request before its box waits for the operator,
    // so a board that stopped answering properly is not left radiating. The power menu's exit (status
    // 0) has already read RF back as off.
    setBeforeExitHook([this](int status) {
        if (status != 0)
            stop_board_traffic_for_exit();
    });
    // A stop noticed inside a blocking wait (a reconnect, a reopening, leaving remote mode) runs the
    // same teardown as the window's close, then ends the program with the stop's status.
    setStopTeardown([this] { return run_exit_teardown(); });

    // Made before the board start-up: a reply of several lines during the start-up must end the
    // program as it does later, not pass unnoticed because nothing is connected yet.
    connect(this, SIGNAL(buffer_fillup_detected()), this, SLOT(buffer_fillup_handler()));

    // Board port, then the board start-up.
    const QList<SerialPortRecord> ports = get_HALQ_port();
    serial_Setup(SG_port, ports.first().portName);
    if (!SG_port.open(QIODevice::ReadWrite)) {
        qDebug() << "\nSerial Setup -> Error opening port: " << SG_port.errorString();
        qDebug() << ">Check if serial port isn't engaged";
        exitAfterFatalNotices([this] {
            showNotice(NoticeKind::Critical, "SERIAL CONNECTION ERROR",
                       "Application could not connect to the signal generator board.\nSerial port error: " +
                           SG_port.errorString());
            qDebug() << "The serial connection could not be established. Terminating program.";
        });
    }
    qDebug() << "Serial Setup -> Connection Established";
    connect(&SG_port, &QSerialPort::errorOccurred, this, &MainWindow::serial_port_error);
    startup_sequence();

    // Remote command mode objects; neither listens yet.
    tcpServer = new QTcpServer(this);
    tcpSocket = new QTcpSocket(this);

    // These two follow their switches only after the board start-up.
    applySwitch(ui->menu_ALL_Button, config->get_menu_ALL_enabled());
    applySwitch(ui->pushButton_ALL_enable_1, config->get_controls_ALL_enabled());

    // Keypad editor: 5 integer digits, 4 decimals.
    numpad = new Numpad(5, 4, ui->numpadLabel_display, ui->numpadLabel_unit, ui->numpadButton_period,
                        ui->numpadButton_sign);
    connect(numpad, &Numpad::value_confirmed_signal, this, &MainWindow::numpad_value_confirmed_handler);

    // Status supervisor on the board port.
    status_checker =
        new StatusCheck(&SG_port, channel_select, QCoreApplication::applicationDirPath() + "/messages.txt",
                        config->get_console_output_enabled());

    // Readings timer and status supervisor signals.
    connect(readings_timer, &QTimer::timeout, status_checker, &StatusCheck::poll_SG_error);
    if (config->get_read_power())
        connect(readings_timer, &QTimer::timeout, this, &MainWindow::get_PowerInOut);
    connect(status_checker, &StatusCheck::SG_error_signal, this, &MainWindow::SG_error_handler);
    connect(status_checker, &StatusCheck::reset_detected_signal, this, &MainWindow::SG_reset_handler);
    connect(status_checker, &StatusCheck::RF_disabled_signal, this, &MainWindow::Suppress_RF_enable);

    // Status label: the message table's text for an error word of zero.
    ui->label_error_2->setText(status_checker->error_map.value("none"));

    // The temperature reading is decided once, from the PA type the start-up left.
    if (config->get_read_temperature() > 0 && settings.PA_type != 0 && settings.PA_type != 1) {
        connect(readings_timer, SIGNAL(timeout()), this, SLOT(get_Temperature()));
    } else {
        ui->label_temperature_1->hide();
        ui->label_temperature_2->hide();
        ui->label_temperature_3->hide();
    }

    // The logo beside the executable (the window's style sheet was set before the form).
    ui->logo_label->setStyleSheet("image: url(" + QCoreApplication::applicationDirPath() +
                                  "/logo.png);\nimage-position: top;\n");

    // The configured remote command mode, then the readings unless a remote mode is on.
    RCM_mode_handler();
    apply_readings_rule(ReadingsOccasion::construction_done);

    // Construction is over: later safe resets restart the readings.
    bootup = false;
}

void MainWindow::stop_board_traffic_for_exit()
{
    // Signals blocked rather than connections cut: whatever connected them (readings, status poll,
    // remote relay in either direction, new TCP clients, port errors), none of them runs any more.
    readings_timer->stop();
    readings_timer->blockSignals(true);
    SG_port.blockSignals(true);
    RCM_port.blockSignals(true);
    for (QTcpServer *server : findChildren<QTcpServer *>())
        server->blockSignals(true);
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->blockSignals(true);
    // In remote command mode a client's line may be partly on the wire: RF off goes behind a line end.
    if (SG_port.isOpen() && remote_command_mode > 0)
        serial_setRF_off_behind_line_end(SG_port, channel_select, SG_WRITE_WAIT_MS);
    else if (SG_port.isOpen())
        serial_setRF_off_unanswered(SG_port, channel_select);
    else
        serial_setRF_off_through_closed_port(SG_port, channel_select);
}

void MainWindow::stop_remote_relay_for_exit()
{
    disconnect(&SG_port, &QSerialPort::readyRead, this, &MainWindow::TCP_RCM_Return);
    disconnect(&SG_port, &QSerialPort::readyRead, this, &MainWindow::UART_RCM_Return);
    disconnect(&SG_port, &QSerialPort::bytesWritten, this, &MainWindow::relay_board_drained);
    disconnect(&RCM_port, &QSerialPort::readyRead, this, &MainWindow::UART_RCM_Pass);
    disconnect(&RCM_port, &QSerialPort::bytesWritten, this, &MainWindow::relay_remote_drained);
    disconnect(&remote_relay.answerTimer, &QTimer::timeout, this, &MainWindow::relay_resume);
    // Clients keep their disconnect handling (its console line), but pass nothing on; no new client
    // is accepted.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
        disconnect(socket, &QTcpSocket::readyRead, this, &MainWindow::TCP_RCM_Pass);
        disconnect(socket, &QTcpSocket::bytesWritten, this, &MainWindow::relay_remote_drained);
    }
    for (QTcpServer *server : findChildren<QTcpServer *>())
        server->blockSignals(true);
    // The relay's queue (whole lines that never started) is dropped and the served remote's unfinished
    // line with it, before the RF-off is written; what is in flight stays to go out.
    stopRelay(remote_relay);
    endRemoteSession(SG_port, remote_relay);
    remote_relay_stopped = true;
    if (tcpServer && tcpServer->isListening()) {
        tcpServer->close();
        qDebug() << "TCP Remote Command Mode DISABLED";
    }
    if (RCM_port.isOpen()) {
        RCM_port.close();
        qDebug() << "USB Remote Command Mode DISABLED";
    }
}

bool MainWindow::run_exit_teardown()
{
    // Runs once per window through src/app's stop teardown (runStopTeardown), whoever asks first: the
    // entry point, a wait that a stop cut short, or the destructor. No box waits for an operator from
    // here on (notices go to the console) and the board exchanges stop waiting for replies once the
    // bound is used up, so the teardown ends whatever the board does.
    const TeardownScope teardown(teardown_bound_ms);
    readings_timer->stop();
    bool rf_off_written = false;
    // Whether a failed RF-off is tried once more through the port reopened for it.
    bool retry_through_closed_port = true;
    if (remote_command_mode > 0) {
        // Remote command mode: the relay stops first, and RF off goes behind a line end (a client's
        // line may be on the wire) behind what is in flight, only written; once the port has drained,
        // RF is read back as in the normal teardown, the board's answers to the client's lines in
        // flight discarded (a teardown reply counts only when it answers its request). Remote mode is
        // not left through its reset (RF off is what the board needs, and the next start resets it).
        stop_remote_relay_for_exit();
        if (SG_port.isOpen()) {
            serial_setRF_off_behind_line_end(SG_port, channel_select, 0);
            rf_off_written = drainBoardPortBeforeClose(SG_port, teardown_rf_off_out_wait_ms);
            if (rf_off_written)
                confirm_rf_off_in_teardown();
        }
    } else if (SG_port.isOpen()) {
        // RF off first, whatever the controller believes; the rounds below confirm it. An exchange: a
        // stop cut short the wait for the reply under way, so nothing is pending here and the drain in
        // front of it returns at once; that reply, arriving late, is discarded as not RF off's.
        serial_setRF_enable(SG_port, channel_select, false);
        if (SG_port.isOpen() && !portReportsFault(SG_port))
            confirm_rf_off_in_teardown();
        // Written only once it has left the program's own buffer, which the close would discard.
        rf_off_written = drainBoardPortBeforeClose(SG_port, SG_WRITE_WAIT_MS);
    }
    // A port that works but did not take it in time: closing and reopening it would cut the line in
    // flight and end it as a command of its own, and a board that reads nothing takes no more from a
    // reopened port.
    if (!rf_off_written && SG_port.isOpen() && !portReportsFault(SG_port))
        retry_through_closed_port = false;
    // A port that is closed (a reconnect's pause, a read error, an abandoned reopening) or failed under
    // the first RF-off gets one reopening for it.
    if (!rf_off_written && retry_through_closed_port) {
        SG_port.close();
        rf_off_written = serial_setRF_off_through_closed_port(SG_port, channel_select);
    }
    SG_port.close();
    RCM_port.close();
    setBeforeExitHook(nullptr);
    // Remote clients still connected are closed with the window's children, after the form is gone.
    release_remote_sockets();
    return rf_off_written;
}

void MainWindow::confirm_rf_off_in_teardown()
{
    // The teardown's RF-off was the first round. The board's reply counts only when it is the
    // read-back's ("$ECG"), and the line below says what really happened: no read-back said off.
    int rounds = 1;
    const auto reportedOff = [this] {
        const auto r = parseECGReply(serial_getRF_status(SG_port, channel_select, true));
        if (!r)
            return false;
        settings.RF_enabled = *r;
        showRfState();
        qDebug() << "RF_enabled" << settings.RF_enabled;
        return !*r;
    };
    bool off = reportedOff();
    while (!off && rounds <= teardown_rf_off_rounds && !teardownWaitsOver() && SG_port.isOpen()) {
        serial_setRF_enable(SG_port, channel_select, false);
        ++rounds;
        off = reportedOff();
    }
    if (off)
        return;
    // Named by the first of the loop's limits that ended it: a board that answers OK and stays on uses
    // up the rounds within milliseconds, a silent one the teardown's time.
    if (rounds > teardown_rf_off_rounds)
        qDebug() << "RF not reported off after" << rounds
                 << "switch-off rounds (the round limit); closing the board port anyway";
    else if (teardownWaitsOver())
        qDebug() << "RF not reported off after" << rounds
                 << "switch-off rounds within the teardown's time; closing the board port anyway";
    else
        qDebug() << "RF not reported off after" << rounds << "switch-off rounds: the board port closed";
}

MainWindow::~MainWindow()
{
    // The stop teardown this window registered, unless it ran already.
    runStopTeardown();
    setStopTeardown(nullptr);
    // The keypad editor and the supervisor point into the form and the board port, so they go first.
    delete numpad;
    delete status_checker;
    delete config;
    delete ui;
}
