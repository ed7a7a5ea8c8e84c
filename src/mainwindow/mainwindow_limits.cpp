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

} // namespace

// At start-up the configured power-control mode decides the duty-cycle minimum.
void MainWindow::startup_check_minmax()
{
    showNotices(*this, checkParameterLimits(settings, parameterLimitsFrom(*config),
                                            config->get_power_control_mode(), WindowEdit::all_ends));
}

// Only a window end that was just edited may move; any other button moves none.
void MainWindow::ok_check_minmax(QPushButton *button)
{
    const ValueButton *row = value_button(button);
    showNotices(*this, checkParameterLimits(settings, parameterLimitsFrom(*config),
                                            settings.power_control_mode, row ? row->edit : WindowEdit::none));
}
