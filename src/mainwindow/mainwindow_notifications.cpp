// The notification banner (a passing message), the warning banner (the board's current errors) and the
// check that warns when the board's firmware is older than the program requires.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "conversions.h"
#include "notice.h"

#include <QTimer>

void MainWindow::show_notification(QString message, int time)
{
    notification_timer->setSingleShot(true);
    connect(notification_timer, &QTimer::timeout, this, &MainWindow::close_notification,
            Qt::UniqueConnection);
    ui->label_notification->setText(message);
    ui->label_notification->show();
    // A running timer starts over, so every message gets its full time.
    notification_timer->start(time);
}

void MainWindow::show_notification(QString message)
{
    show_notification(message, default_notification_time);
}

void MainWindow::close_notification()
{
    ui->label_notification->hide();
}

void MainWindow::show_warning(QString message)
{
    ui->label_error_message->setText(message);
    ui->label_error_message->show();
}

void MainWindow::close_warning()
{
    ui->label_error_message->hide();
}

void MainWindow::version_control()
{
    if (isVersionCompatible(firmware_version_actual, firmware_version_requirement))
        return;

    QStringList required;
    for (int part : firmware_version_requirement)
        required << QString::number(part);

    const QString text =
        "The current firmware version is unsupported by this application and may result in "
        "unpredictable behaviour. Please upgrade the firmware of your Halq board to at least the "
        "recommended version.\n\nRecommended firmware: v" +
        required.join(".") + "\nCurrent firmware: " + SG_firmware_version + "\n\nProceed at own risk.";
    showNotice(NoticeKind::Warning, "Software imcompatibility", text);

    show_notification("Firmware is outdated!\nProceed at own risk.", default_notification_time);
}
