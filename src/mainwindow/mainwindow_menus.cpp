// Menu bar, power menu and help page: page selection per menu button, the power menu's shutdown,
// reboot and exit with their confirmation, and the help list's text browser.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "sglink.h"
#include "stopwait.h"
#include "terminate.h"

#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QProcess>

namespace {

// Menu button ids of menuButton_manager.
constexpr int menu_id_home = 1;
constexpr int menu_id_ALL = 2;
constexpr int menu_id_settings = 3;
constexpr int menu_id_sweep = 4;
constexpr int menu_id_help = 5;
constexpr int menu_id_DLL = 6;

// Pending power-menu actions.
constexpr int power_action_shutdown = 1;
constexpr int power_action_reboot = 2;
constexpr int power_action_exit = 3;

// Confirming asks the board at most this many times to switch RF off; a board that still reports RF on
// cancels the action, since ending the controller would leave RF running unattended.
constexpr int power_menu_rf_off_rounds = 10;

// Operating-system commands, program and arguments apart (no shell).
const QString privilege_program = QStringLiteral("sudo");
const QStringList shutdown_arguments = {QStringLiteral("poweroff"), QStringLiteral("-f")};
const QStringList reboot_arguments = {QStringLiteral("reboot"), QStringLiteral("-f")};

} // namespace

void MainWindow::on_menu_home_Button_clicked()
{
    menuButton_manager(menu_id_home);
}

void MainWindow::on_menu_ALL_Button_clicked()
{
    menuButton_manager(menu_id_ALL);
}

void MainWindow::on_menu_settings_Button_clicked()
{
    menuButton_manager(menu_id_settings);
}

void MainWindow::on_menu_sweep_Button_clicked()
{
    menuButton_manager(menu_id_sweep);
}

void MainWindow::on_menu_help_Button_clicked()
{
    menuButton_manager(menu_id_help);
}

void MainWindow::on_menu_DLL_Button_clicked()
{
    menuButton_manager(menu_id_DLL);
}

void MainWindow::menuButton_manager(int menuButton_ID)
{
    // The Sweep button and its accent line beside the RF button belong to the sweep menu alone.
    const bool sweep_menu = menuButton_ID == menu_id_sweep;
    ui->pushButton_SWP_execute_1->setVisible(sweep_menu);
    ui->velkline_2->setVisible(sweep_menu);

    // A parameter page under the main page; showing the logo page closes the keypad unconfirmed.
    const auto showParameterPage = [this](QWidget *page) {
        ui->stackedWidget->setCurrentWidget(page);
        ui->stackedWidget_2->setCurrentWidget(ui->logo_page);
        ui->stackedWidget_3->setCurrentWidget(ui->Main_page);
    };
    const auto switchRFOff = [this] {
        if (settings.RF_enabled)
            ui->pushButton_RF_enable_1->click();
    };

    switch (menuButton_ID) {
    case menu_id_home:
        showParameterPage(ui->home_controls_page);
        break;
    case menu_id_ALL:
        showParameterPage(ui->ALL_controls_page);
        break;
    case menu_id_settings:
        ui->stackedWidget_3->setCurrentWidget(ui->Settings_page);
        switchRFOff();
        break;
    case menu_id_sweep:
        // A checked Sweep button means a sweep result exists.
        if (ui->pushButton_SWP_execute_1->isChecked()) {
            ui->stackedWidget_3->setCurrentWidget(ui->Sweep_graph_page);
            switchRFOff();
        } else {
            showParameterPage(ui->sweep_controls_page);
        }
        break;
    case menu_id_help:
        ui->stackedWidget_3->setCurrentWidget(ui->Help_page);
        break;
    case menu_id_DLL:
        showParameterPage(ui->DLL_controls_page);
        break;
    default:
        break;
    }
}

// ---- Power menu ---------------------------------------------------------------------------------

void MainWindow::on_menu_power_Button_clicked()
{
    if (settings.RF_enabled)
        ui->pushButton_RF_enable_1->click();
    ui->stackedWidget_3->setCurrentWidget(ui->power_menu_page);
    // No returns here, to the power menu itself.
    last_page_index = ui->stackedWidget_3->currentIndex();
}

void MainWindow::on_pushButton_shutdown_controller_1_clicked()
{
    ask_power_action(power_action_shutdown, "Are you sure you want to shut down?");
}

void MainWindow::on_pushButton_reboot_controller_1_clicked()
{
    ask_power_action(power_action_reboot, "Are you sure you want to reboot?");
}

void MainWindow::on_pushButton_exit_program_1_clicked()
{
    ask_power_action(power_action_exit, "Are you sure you want to exit the program?");
}

void MainWindow::ask_power_action(int action, const QString &question)
{
    power_menu_action = action;
    ui->power_menu_confirm_label->setText(question);
    ui->stackedWidget_3->setCurrentWidget(ui->power_menu_confirm_page);
}

void MainWindow::on_Exit_Yes_button_clicked()
{
    // From the tap on the board gets only RF off and its read-back, as after a stop request (the
    // board write gate): leaving remote command mode then does not reset or restore the board, so no
    // restore can switch RF on before the exit's RF off.
    setExitConfirmed(true);
    if (remote_command_mode > 0)
        ui->pushButton_remote_command_OFF_1->click();

    ECG_parser(true);
    for (int round = 0; settings.RF_enabled && round < power_menu_rf_off_rounds; ++round) {
        serial_setRF_enable(SG_port, channel_select, false);
        ECG_parser(true);
    }
    if (settings.RF_enabled) {
        qDebug() << "RF still reported on after" << power_menu_rf_off_rounds
                 << "switch-off attempts; power menu action cancelled";
        QMessageBox box(QMessageBox::Warning, "RF still on",
                        QString("The board still reports RF on after %1 attempts to switch it off.\n"
                                "The action was cancelled.")
                            .arg(power_menu_rf_off_rounds),
                        QMessageBox::Ok);
        box.exec();
        ui->stackedWidget_3->setCurrentIndex(last_page_index);
        setExitConfirmed(false);
        return;
    }

    switch (power_menu_action) {
    case power_action_shutdown:
        QProcess::startDetached(privilege_program, shutdown_arguments);
        break;
    case power_action_reboot:
        QProcess::startDetached(privilege_program, reboot_arguments);
        break;
    case power_action_exit:
        break;
    default:
        setExitConfirmed(false);
        return;
    }
    // Ends here: no return to the event loop and no destructor, whose own RF-off would only repeat.
    terminateProgram(0);
}

void MainWindow::on_Exit_No_button_clicked()
{
    ui->stackedWidget_3->setCurrentIndex(last_page_index);
}

// ---- Help page ----------------------------------------------------------------------------------

void MainWindow::on_listWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    Q_UNUSED(previous)
    if (current == &listWidgetItem_system) {
        ui->textBrowser->setText("Vantor GUI version:\n" + vantor_GUI_version + "\n" + "\n" +
                                 "Zarn firmware version:\n" + SG_firmware_version + "\n" + "\n" +
                                 "Zarn manufacturer:\n" + SG_manufacturer + "\n" + "\n" + "Zarn model:\n" +
                                 SG_board_model + "\n" + "\n" + "Zarn serial number:\n" + SG_serial_number +
                                 "\n" + "\n" + "PA type:\n" + QString::number(settings.PA_type));
        return;
    }

    QString document;
    if (current == &listWidgetItem_license)
        document = ":/copyrights/GNU_GPLv3_License.html";
    else if (current == &listWidgetItem_about)
        document = ":/copyrights/about.html";
    else if (current == &listWidgetItem_copyright)
        document = ":/copyrights/Tavrel_copyright.html";

    QFile file(document);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        ui->textBrowser->setHtml(QString::fromUtf8(file.readAll()));
    else
        ui->textBrowser->clear();
}
