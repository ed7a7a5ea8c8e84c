// The main window controller MainWindow, and ValueButton, one row of its table of value buttons.

#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "boardsettings.h"
#include "parameterlimits.h"
#include "passthrough.h"
#include "portlist.h"
#include "readingsrule.h"
#include "trackedport.h"

#include <QButtonGroup>
#include <QListWidgetItem>
#include <QMainWindow>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <optional>

class ConfigHandler;
class Numpad;
class StatusCheck;
class QPushButton;
class ReadingSizes;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace Ui {
class MainWindow;
}
class MainWindow;

// One value button of the form and everything about the value it edits; the table of all of them is
// MainWindow::value_buttons() (mainwindow_entry.cpp). Loading the keypad, confirming, the refresh of the
// labels, the start from the configuration and the tests' member map all read it.
struct ValueButton
{
    // How update_labels shows the value.
    enum class Label {
        refreshed,          // always, with label_decimals
        with_gain_stages,   // only while ALL is on and the detector gain stages are supported
        board_power,        // only when it was the last one edited; "-" after another board power or a
                            // hides_board_powers button
        hides_board_powers, // always; once edited, the board-power buttons show "-"
    };

    QPushButton *Ui::MainWindow::*button;
    const char *value_name; // the settings member's name
    double BoardSettings::*value;
    QString unit;
    int entry_decimals; // written on the button on confirmation; the keypad's precision
    int label_decimals; // written by update_labels
    double scale;       // shown value = stored value * scale
    bool period_enable; // the keypad offers a decimal point
    bool sign_enable;   // the keypad offers a sign key
    Label label;
    WindowEdit edit;                        // the window end the limit check may move
    void (*send)(MainWindow &);             // what a confirmation sends; null: nothing
    double (ConfigHandler::*from_config)(); // where sync_to_config takes it from; null: nowhere
};

// The controller of the operator program: owns the form, the board port, the timers, the keypad editor
// and the status supervisor, keeps every operator-settable value of the board and carries all slots of
// the form. Its implementation is split into one source file per concern (mainwindow_*.cpp).
//
// Members are public so that the in-process tests can drive single operations and look at the state.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

signals:
    // Emitted by the reply checker for a reply of more than one line.
    void buffer_fillup_detected();

public slots:
    // Readings, RF switch and board status
    void get_PowerInOut();
    void get_Temperature();
    void get_IQmodVGA();
    void SG_error_handler(uint32_t *error);
    void SG_reset_handler();
    void Suppress_RF_enable();
    void on_pushButton_RF_enable_1_clicked();
    void on_pushButton_unit_power_forward_1_clicked();
    void on_pushButton_unit_power_reflected_1_clicked();
    void on_pushButton_unit_S11_1_clicked();

    // Notifications and warning banner
    void show_notification(QString message, int time);
    void show_notification(QString message);
    void close_notification();
    void show_warning(QString message);
    void close_warning();

    // Reply checker
    void buffer_fillup_handler();

    // Keypad keys
    void on_numpadButton_0_clicked();
    void on_numpadButton_1_clicked();
    void on_numpadButton_2_clicked();
    void on_numpadButton_3_clicked();
    void on_numpadButton_4_clicked();
    void on_numpadButton_5_clicked();
    void on_numpadButton_6_clicked();
    void on_numpadButton_7_clicked();
    void on_numpadButton_8_clicked();
    void on_numpadButton_9_clicked();
    void on_numpadButton_period_clicked();
    void on_numpadButton_backspace_clicked();
    void on_numpadButton_clear_all_clicked();
    void on_numpadButton_arrow_left_clicked();
    void on_numpadButton_arrow_right_clicked();
    void on_numpadButton_plus_clicked();
    void on_numpadButton_minus_clicked();
    void on_numpadButton_sign_clicked();
    void on_numpadButton_ok_clicked();

    // Parameter entry
    void numpad_value_confirmed_handler(QPushButton *button, double *num);
    void on_pushButton_frequency_1_clicked();
    void on_pushButton_phase_1_clicked();
    void on_pushButton_power_dbm_1_clicked();
    void on_pushButton_power_watt_1_clicked();
    void on_pushButton_PWM_frequency_1_clicked();
    void on_pushButton_PWM_duty_cycle_1_clicked();
    void on_pushButton_DLL_step_frequency_1_clicked();
    void on_pushButton_DLL_threshold_1_clicked();
    void on_pushButton_ALL_threshold_1_clicked();
    void on_pushButton_power_dbm_standalone_1_clicked();
    void on_pushButton_power_Halq_dbm_1_clicked();
    void on_pushButton_VGA_attenuation_1_clicked();
    void on_pushButton_IQMod_magnitude_1_clicked();
    void on_pushButton_ALL_frequency_limit_upper_1_clicked();
    void on_pushButton_ALL_frequency_limit_lower_1_clicked();
    void on_pushButton_ALL_threshold_2_clicked();
    void on_pushButton_DVGA_attenuation_forward_1_clicked();
    void on_pushButton_DVGA_attenuation_reflected_1_clicked();
    void on_pushButton_SWP_start_frequency_1_clicked();
    void on_pushButton_SWP_stop_frequency_1_clicked();
    void on_pushButton_SWP_step_frequency_1_clicked();
    void on_pushButton_SWP_power_dbm_1_clicked();
    void on_pushButton_SWP_power_watt_1_clicked();
    void on_pushButton_DLL_frequency_limit_lower_1_clicked();
    void on_pushButton_DLL_frequency_limit_upper_1_clicked();
    void on_pushButton_DLL_start_frequency_1_clicked();
    void on_pushButton_DLL_step_frequency_2_clicked();
    void on_pushButton_DLL_threshold_2_clicked();
    void on_pushButton_DLL_main_delay_1_clicked();
    void on_pushButton_power_dbm_2_clicked();
    void on_pushButton_power_watt_2_clicked();

    // Operating modes and detector gain stages
    void on_pushButton_CW_enable_1_clicked();
    void on_pushButton_PWM_enable_1_clicked();
    void on_pushButton_PWM_enable_1_clicked(bool state);
    void on_pushButton_ALL_enable_1_clicked();
    void on_pushButton_DLL_enable_1_clicked();
    void on_pushButton_DVGA_amplifier_forward_1_clicked();
    void on_pushButton_DVGA_amplifier_reflected_1_clicked();
    void on_pushButton_ALL_reference_open_clicked();
    void on_pushButton_ALL_reference_back_clicked();
    void DLL_frequency_indication();

    // Settings-page selectors
    void on_pushButton_clock_source_standalone_1_clicked();
    void on_pushButton_clock_source_master_1_clicked();
    void on_pushButton_clock_source_slave_inline_1_clicked();
    void on_pushButton_clock_source_slave_end_1_clicked();
    void on_pushButton_PWM_triggering_free_running_1_clicked();
    void on_pushButton_PWM_triggering_master_1_clicked();
    void on_pushButton_PWM_triggering_slave_1_clicked();
    void on_pushButton_power_control_normal_1_clicked();
    void on_pushButton_power_control_analog_1_clicked();
    void on_pushButton_power_control_feedforward_1_clicked();
    void on_pushButton_power_control_amplifier_1_clicked();
    void on_pushButton_external_triggering_OFF_1_clicked();
    void on_pushButton_external_triggering_ON_1_clicked();

    // Remote command mode
    void on_pushButton_remote_command_OFF_1_clicked();
    void on_pushButton_remote_command_USB_1_clicked();
    void on_pushButton_remote_command_TCP_1_clicked();
    void UART_RCM_Pass();
    void UART_RCM_Return();
    void UART_disconnected();
    void TCP_RCM_Pass();
    void TCP_RCM_Return();
    void TCP_newConnection();
    void TCP_disconnect_server();
    void TCP_client_disconnected();
    // The pass-through goes on: the board port's write side may be idle again, the remote side has
    // room for the board's output, or the relay's answer timer fired (its window has room).
    void relay_board_drained();
    void relay_remote_drained();
    void relay_resume();
    void RCM_controls_enable(bool enable);
    void serial_port_error(QSerialPort::SerialPortError error);

    // S11 sweep and plot
    void on_pushButton_SWP_execute_1_clicked();
    void on_pushButton_SWP_execute_2_clicked();
    void on_pushButton_SWP_unit_clicked();
    void on_pushButton_SWP_back_clicked();

    // Menu bar, power menu and help page
    void on_menu_home_Button_clicked();
    void on_menu_ALL_Button_clicked();
    void on_menu_settings_Button_clicked();
    void on_menu_sweep_Button_clicked();
    void on_menu_help_Button_clicked();
    void on_menu_DLL_Button_clicked();
    void on_menu_power_Button_clicked();
    void on_pushButton_shutdown_controller_1_clicked();
    void on_pushButton_reboot_controller_1_clicked();
    void on_pushButton_exit_program_1_clicked();
    void on_Exit_Yes_button_clicked();
    void on_Exit_No_button_clicked();
    void on_listWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

public:
    // Board port discovery and reopening
    QList<SerialPortRecord> get_HALQ_port();
    QList<SerialPortRecord> get_RCM_port();
    bool port_open(QSerialPort *port);

    // A fatal condition ends the program: from here on no readings tick, status poll, remote command
    // or port-error handling reaches the board, and one RF-off request goes out, unanswered (through
    // the board port opened once for it when it is closed).
    void stop_board_traffic_for_exit();

    // The teardown (after a stop request, when the last window closed, or from a wait that a stop cut
    // short): RF off first, RF read back off, ports closed; in remote command mode RF off behind what
    // the relay has in flight, drained to the board, then read back, without the leave's reset.
    // Registered as the stop teardown (terminate.h), whose single run is its one guard; true when an
    // RF-off request left the program's own buffer for the board port (through a reopened port if it
    // was closed).
    bool run_exit_teardown();
    // The teardown's read-back after its first RF-off: reads RF and, while no read-back reports it
    // off, sends RF off and reads again, a bounded number of rounds within the teardown's bound; a
    // console line when none reported it off, with the rounds really sent.
    void confirm_rf_off_in_teardown();
    // In remote command mode the teardown first stops the relay: no remote side, TCP or USB, reaches
    // the board any more, its queue is dropped, and the remote sides stop being served.
    void stop_remote_relay_for_exit();

    // Board start-up, safe reset, full restore and the refresh of every value button
    void startup_sequence();
    void safe_reset();
    void reset_restore();
    // A board reset was seen (the status word, or the program's own reset): the mode members the
    // restore compares with the configuration (ALL, DLL, clock source, PWM trigger mode) take the
    // board's power-on state, and the buttons show it.
    void takePowerOnModes();
    void sync_to_config();
    void handle_SG_type();
    void handle_config_targets();
    void run_all_gets();
    void update_labels();

    // Readings, RF switch and board status
    void change_power_reading_units(QPushButton *button);
    // Starts or stops readings_timer as the readings rule says for this occasion.
    void apply_readings_rule(ReadingsOccasion occasion);
    // The RF button shows RF_enabled (checked and "RF is ON", or unchecked and "RF is OFF") without a
    // clicked signal, painted at once (a board exchange that follows blocks the event loop). Called
    // wherever RF_enabled changes: a tap, a switch by the restore, a read-back.
    void showRfState();
    // The RF button's texts for the two states.
    static constexpr const char *RF_on_text = "RF is ON";
    static constexpr const char *RF_off_text = "RF is OFF";

    // Firmware check
    void version_control();

    // How long a notification stays on screen unless its caller gives a time (ms).
    static constexpr int default_notification_time = 8000;
    // Pause after reopening the board port when the USB side closes, before its buffers are cleared.
    static constexpr unsigned long usb_close_settle_ms = 1000;

    // Reply checker and read-back parsers
    bool serial_parser(QString status);
    // What the reply checker accepts: the reply holds ",OK\r\n".
    static bool reply_accepted(const QString &reply);
    void show_warning_popup(QString status);
    void PWM_DCG_parser();
    void PWM_DCG_PWM_trig_parser();
    void PWM_DCG_frequency_parser();
    void PWM_DCG_duty_cycle_parser();
    void DLL_DLCG_parser();
    void DLL_DLEG_parser();
    void ALL_ALCG_parser();
    void ALL_ALEG_parser();
    void FCG_parser(bool console_output_enabled);
    void PCG_parser();
    void ECG_parser(bool console_output_enabled);
    void GCG_parser(bool console_output_enabled);
    void MCG_parser(bool console_output_enabled);
    void PWRSGDG_parser();
    void PTG_parser(bool console_output_enabled);
    void PWRG_parser();
    void PWRDG_parser();
    void FWDG_parser();
    void RFLG_parser();
    void PATG_parser();
    void CSG_parser();
    void ST_parser(bool console_output_enabled);
    void VER_parser();

    // Parameter limits
    void startup_check_minmax();
    void ok_check_minmax(QPushButton *button);

    // Parameter entry: the table of value buttons, the row of one button (null for any other) and the
    // keypad opened on a button's row.
    static const QVector<ValueButton> &value_buttons();
    const ValueButton *value_button(QPushButton *button) const;
    void edit_value_button(QPushButton *button);
    void numpad_parameter_select(QPushButton *button, double *parameter, QString unit, int precision,
                                 double scale, bool period_enable, bool sign_enable);

    // Operating modes and detector gain stages
    void PWM_mode_enable(bool state);
    void ALL_mode_enable(bool state);
    void DLL_mode_enable(bool state);
    void DVGA_enable();
    // The stored detector gain stage (amplifier on or off, attenuation) of one detector to the board.
    void send_DVGA_forward();
    void send_DVGA_reflected();
    void show_PWM_settings(bool input);
    void show_DLL_settings(bool input);
    void show_ALL_settings(bool input);
    void show_autogain_controls(bool enable);
    void show_Amplifier_mode_controls(bool enable);
    void show_power_dbm_standalone_controls(bool input);
    void show_Halq_Power_controls(bool input);
    void show_GCS_controls(bool input);
    void show_MCS_controls(bool input);
    // The DLL, ALL and CW buttons, the DLL lock labels and the two loops' settings show the mode flags
    // the controller holds, without a clicked signal and without a request. Called at the end of the
    // DLL and ALL read-backs and of the CW, ALL and DLL taps.
    void showModeState();

    // Settings-page selectors
    void Chain_mode_handler();
    void PWM_triggering_mode_handler();
    void Power_control_mode_handler();
    void External_triggering_handler();
    void Analog_input_mode_enable(int state, int mode);
    void External_triggering_enable(bool state);
    // One clock-source or PWM trigger button: sends its choice unless it is already the stored one.
    void select_clock_source(int source);
    // The chain-mode buttons show clock_source, without a clicked signal; called at the end of the
    // clock-source read-back.
    void showClockSource();
    void select_PWM_trigger_mode(int mode);
    // True while PWM_triggering_mode_handler runs, so a refusal's read-back does not re-apply again.
    bool PWM_triggering_reapplying = false;
    // Power-control modes (power_control_mode) and the board's duty-cycle words.
    static constexpr int power_control_normal = 0;
    static constexpr int power_control_analog = 1;
    static constexpr int power_control_feedforward = 2;
    static constexpr int power_control_amplifier = 3;
    static constexpr int duty_cycle_continuous_wave = 100;
    static constexpr int duty_cycle_external_trigger = 0;

    // Remote command mode
    void RCM_mode_handler();
    // The settings-log line that shows where the TCP server listens.
    QString tcp_listening_line() const;
    // Releases a client socket that is neither served nor connected any more.
    void release_unserved_socket(QTcpSocket *socket);
    // Closes the oldest TCP client that is connected but not served; false when there is none.
    bool close_oldest_unserved_client();
    // No descriptor left for the next client: accepting pauses, the oldest unserved client is closed to
    // make room (its disconnect resumes accepting), or with none to close accepting resumes after a pause.
    void pause_accepting_for_a_descriptor(QTcpServer *server);
    // Resumes accepting once a descriptor is free, else tries again after a pause.
    void resume_accepting_when_a_descriptor_is_free(QTcpServer *server);
    // Cuts the TCP objects' signals to the window; the destructor calls it before the form goes.
    void release_remote_sockets();

    // S11 sweep and plot
    int SWP_run_sweep();
    void SWP_draw_plot();
    // Reads frequency (MHz), forward and reflected power (dBm) from one sweep data line; false when the
    // line is not a data line.
    static bool parse_sweep_line(const QString &line, double &frequency, double &forward, double &reflected);

    // Menu bar and power menu
    void menuButton_manager(int menuButton_ID);
    // Remembers a power-menu action and asks the operator to confirm it.
    void ask_power_action(int action, const QString &question);

    // Form and owned objects
    Ui::MainWindow *ui = nullptr;
    ConfigHandler *config = nullptr;
    Numpad *numpad = nullptr;
    StatusCheck *status_checker = nullptr;
    QTimer *readings_timer = nullptr;
    // Keeps the labels readings_timer rewrites at their laid-out size (readingsizes.h).
    ReadingSizes *reading_sizes = nullptr;
    QTimer *notification_timer = nullptr;
    QTcpServer *tcpServer = nullptr;
    QTcpSocket *tcpSocket = nullptr;
    // Earlier TCP clients still connected but no longer served, oldest first (at most a fixed number).
    QList<QPointer<QTcpSocket>> unserved_clients;
    // What the pass-through keeps between calls for the current remote session.
    PassThroughState remote_relay;
    // Set by stop_remote_relay_for_exit: the remote session is over, and leaving remote command mode
    // then drops no output of the board port (its RF-off is in it).
    bool remote_relay_stopped = false;
    TrackedSerialPort SG_port{TrackedSerialPort::Role::board};
    TrackedSerialPort RCM_port{TrackedSerialPort::Role::remote};
    QSerialPortInfo *info = nullptr;
    QString channel_select = QStringLiteral("1");
    QString ipAddress;

    // The board's settings as the controller holds them
    BoardSettings settings;
    int remote_command_mode = 0;

    // Sweep data
    QVector<double> SWP_freq_data;
    QVector<double> SWP_frw_data;
    QVector<double> SWP_rfl_data;
    QVector<double> SWP_s11_dbm_data;
    QVector<double> SWP_s11_watt_data;
    QStringList SWP_data;
    QString SWP_raw_data;
    QString SWP_mode = QStringLiteral("dbm");

    // Readings (powers in dBm)
    double PowerFRW_Value = 0;
    double PowerRFL_Value = 0;
    double Temperature_Value = 0;
    double Temperature_average = 0;
    QVector<double> Temperature_array;
    // Whether the power labels show PowerFRW_Value and PowerRFL_Value in their buttons' units, and
    // which average the temperature label shows: a tick whose readings are the same writes nothing
    // (making the texts was most of a quiet tick's own work).
    bool power_readings_drawn = false;
    std::optional<double> drawn_temperature_average;

    // Board identity and versions
    QString SG_manufacturer = QStringLiteral("-");
    QString SG_board_model = QStringLiteral("-");
    QString SG_serial_number = QStringLiteral("-");
    QString SG_firmware_version;
    int firmware_version_actual[4] = {0, 0, 0, 0};
    int firmware_version_requirement[4] = {0, 0, 0, 0};
    QString vantor_GUI_version;
    uint32_t SG_status = 0;
    bool bootup = true;

    // Help page items (inserted into no list)
    QListWidgetItem listWidgetItem_system;
    QListWidgetItem listWidgetItem_about;
    QListWidgetItem listWidgetItem_license;
    QListWidgetItem listWidgetItem_copyright;

    // Button groups
    QButtonGroup menu_buttonGroup;
    QButtonGroup chain_mode_buttonGroup;
    QButtonGroup RCM_buttonGroup;
    QButtonGroup PWM_triggering_buttonGroup;
    QButtonGroup Power_control_mode_buttonGroup;
    QButtonGroup External_triggering_buttonGroup;
    QButtonGroup controls_buttonGroup;

    // Navigation and keypad state
    int last_page_index = 0;
    int power_menu_action = 0;
    QPushButton *target_parameter_button = nullptr;
    int precision = 0;
    double scale_multiplier = 1;
};

#endif // MAINWINDOW_H
