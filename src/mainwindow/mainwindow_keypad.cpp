// The nineteen keys of the keypad page: each forwards its tap to the keypad editor.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "numpad.h"

void MainWindow::on_numpadButton_0_clicked()
{
    numpad->press_0();
}

void MainWindow::on_numpadButton_1_clicked()
{
    numpad->press_1();
}

void MainWindow::on_numpadButton_2_clicked()
{
    numpad->press_2();
}

void MainWindow::on_numpadButton_3_clicked()
{
    numpad->press_3();
}

void MainWindow::on_numpadButton_4_clicked()
{
    numpad->press_4();
}

void MainWindow::on_numpadButton_5_clicked()
{
    numpad->press_5();
}

void MainWindow::on_numpadButton_6_clicked()
{
    numpad->press_6();
}

void MainWindow::on_numpadButton_7_clicked()
{
    numpad->press_7();
}

void MainWindow::on_numpadButton_8_clicked()
{
    numpad->press_8();
}

void MainWindow::on_numpadButton_9_clicked()
{
    numpad->press_9();
}

void MainWindow::on_numpadButton_period_clicked()
{
    numpad->press_period();
}

void MainWindow::on_numpadButton_backspace_clicked()
{
    numpad->press_delete();
}

void MainWindow::on_numpadButton_clear_all_clicked()
{
    numpad->press_delete_all();
}

void MainWindow::on_numpadButton_arrow_left_clicked()
{
    numpad->press_indicator_left();
}

void MainWindow::on_numpadButton_arrow_right_clicked()
{
    numpad->press_indicator_right();
}

void MainWindow::on_numpadButton_plus_clicked()
{
    numpad->press_plus();
}

void MainWindow::on_numpadButton_minus_clicked()
{
    numpad->press_minus();
}

void MainWindow::on_numpadButton_sign_clicked()
{
    numpad->press_sign();
}

// The confirmation handler runs inside press_confirm_input, so the keypad stays on screen while it
// talks to the board; the logo page comes back afterwards, also when nothing was loaded.
void MainWindow::on_numpadButton_ok_clicked()
{
    numpad->press_confirm_input();
    ui->stackedWidget_2->setCurrentWidget(ui->logo_page);
}
