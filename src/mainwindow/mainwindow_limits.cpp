// Parameter limits as the window applies them: the configured ranges, the board settings and the
// notices the check returns (see parameterlimits.h for the rules).

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "parameterlimits.h"

namespace {

void showNotices(MainWindow &w, const QStringList &notices)
{
    for (const QString &notice : notices)
        w.show_notification(notice, MainWindow::default_notification_time);
}

// The window end a confirmed button edits; any other button moves no window end.
WindowEdit windowEditOf(const MainWindow &w, QPushButton *button)
{
    const struct
    {
        QPushButton *button;
        WindowEdit edit;
    } ends[] = {
        {w.ui->pushButton_DLL_frequency_limit_lower_1, WindowEdit::DLL_lower},
        {w.ui->pushButton_DLL_frequency_limit_upper_1, WindowEdit::DLL_upper},
        {w.ui->pushButton_ALL_frequency_limit_lower_1, WindowEdit::ALL_lower},
        {w.ui->pushButton_ALL_frequency_limit_upper_1, WindowEdit::ALL_upper},
        {w.ui->pushButton_SWP_start_frequency_1, WindowEdit::SWP_start},
        {w.ui->pushButton_SWP_stop_frequency_1, WindowEdit::SWP_stop},
    };
    for (const auto &end : ends)
        if (end.button == button)
            return end.edit;
    return WindowEdit::none;
}

} // namespace

// At start-up the configured power-control mode decides the duty-cycle minimum.
void MainWindow::startup_check_minmax()
{
    showNotices(*this, checkParameterLimits(settings, parameterLimitsFrom(*config),
                                            config->get_power_control_mode(), WindowEdit::all_ends));
}

void MainWindow::ok_check_minmax(QPushButton *button)
{
    showNotices(*this, checkParameterLimits(settings, parameterLimitsFrom(*config),
                                            settings.power_control_mode, windowEditOf(*this, button)));
}
