// S11 sweep and plot: the two Sweep buttons, the unit toggle and Back on the graph page; runs the
// board's sweep, turns each reply line into a point and draws S11 (dB) or reflection (%) per frequency.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "conversions.h"
#include "sglink.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <qcustomplot.h>

namespace {

constexpr double hz_per_mhz = 1e6;
// Margin around the S11 curve, and the reflection scale's least upper end (%).
constexpr double s11_axis_margin = 1.1;
constexpr double reflection_axis_min_top = 100;
// A range of zero width is widened by this much on either side, so a single point stays visible.
constexpr double degenerate_range_half_width = 1;

const QString sweep_mode_log = QStringLiteral("dbm");
const QString sweep_mode_linear = QStringLiteral("watt");
const QString unit_text_log = QStringLiteral("Unit: log");
const QString unit_text_linear = QStringLiteral("Unit: linear");
const QString sweep_text_idle = QStringLiteral("Sweep");
const QString sweep_text_running = QStringLiteral("Scanning");

// One data line: keyword "$SWP" with at most one more non-digit, the channel, then frequency (MHz),
// forward and reflected power (dBm), each an ordinary decimal number with optional sign and fraction.
const QRegularExpression &sweepLinePattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\$SWP\\D?,\\d+,([-+]?\\d+(?:\\.\\d+)?),([-+]?\\d+(?:\\.\\d+)?),([-+]?\\d+(?:\\.\\d+)?)"));
    return pattern;
}

// An axis range; a zero-width one (a single point, or a flat curve at 0) is widened instead of being
// ignored by the plot, which would keep showing the previous range.
void setAxisRange(QCPAxis *axis, double lower, double upper)
{
    if (lower == upper) {
        lower -= degenerate_range_half_width;
        upper += degenerate_range_half_width;
    }
    axis->setRange(lower, upper);
}

} // namespace

bool MainWindow::parse_sweep_line(const QString &line, double &frequency, double &forward, double &reflected)
{
    const QRegularExpressionMatch match = sweepLinePattern().match(line);
    if (!match.hasMatch())
        return false;
    // Converted in place, without a copy of each number's text.
    frequency = match.capturedRef(1).toDouble();
    forward = match.capturedRef(2).toDouble();
    reflected = match.capturedRef(3).toDouble();
    return true;
}

int MainWindow::SWP_run_sweep()
{
    const double mhz = 1 / hz_per_mhz;
    // The previous reply is let go before the transfer, so that the new reply's room takes the memory
    // it held: with both alive, every long sweep took fresh memory from the system, whose page faults
    // made the transfer's CPU time grow faster than its points. Nothing reads it during the transfer.
    SWP_raw_data = QString();
    SWP_raw_data = serial_runSweep_dbm(SG_port, channel_select, settings.SWP_start_freq * mhz,
                                       settings.SWP_stop_freq * mhz, settings.SWP_step_freq * mhz,
                                       settings.SWP_power_dbm, settings.SWP_maximum_measure_points);

    if (!SWP_raw_data.contains("$SWPD,") || !SWP_raw_data.contains("OK\r\n")) {
        // An empty reply means the transfer's wait ran out, which the link has reported already.
        if (!SWP_raw_data.isEmpty())
            show_warning_popup(SWP_raw_data);
        return -1;
    }

    // The parts after the last line end and the closing "OK" line carry no point.
    SWP_data = SWP_raw_data.split("\r\n");
    SWP_data.removeLast();
    SWP_data.removeLast();
    if (SWP_data.isEmpty())
        return -1;

    // Only the lines of this reply that match become points: a line that does not match is left out
    // instead of keeping the previous sweep's point at its place, which plotted stray old points.
    QVector<double> frequencies, forwards, reflections, s11_dbm, s11_watt;
    for (int i = 0; i < SWP_data.size(); ++i) {
        qDebug() << SWP_data.at(i) << "#" << i;
        double frequency = 0, forward = 0, reflected = 0;
        if (!parse_sweep_line(SWP_data.at(i), frequency, forward, reflected))
            continue;
        frequencies << frequency;
        forwards << forward;
        reflections << reflected;
        s11_dbm << reflected - forward;
        s11_watt << convert_dbm_to_watt(reflected) / convert_dbm_to_watt(forward) * 100;
    }
    // No point at all is a failed sweep, like a reply without data lines: the old curve stays.
    if (frequencies.isEmpty())
        return -1;
    SWP_freq_data = frequencies;
    SWP_frw_data = forwards;
    SWP_rfl_data = reflections;
    SWP_s11_dbm_data = s11_dbm;
    SWP_s11_watt_data = s11_watt;
    return 0;
}

void MainWindow::SWP_draw_plot()
{
    QCustomPlot *plot = ui->SWP_plot;
    // Every drawing adds a graph; only the first one carries the data.
    plot->addGraph();

    plot->xAxis->setLabel("Frequency (MHz)");
    if (!SWP_freq_data.isEmpty())
        setAxisRange(plot->xAxis, SWP_freq_data.first(), SWP_freq_data.last());
    plot->yAxis->setNumberFormat("f");
    plot->yAxis->setNumberPrecision(2);

    if (SWP_mode == sweep_mode_log) {
        plot->graph(0)->setData(SWP_freq_data, SWP_s11_dbm_data);
        double lower = 0, upper = 0;
        if (!SWP_s11_dbm_data.isEmpty()) {
            const auto [min, max] = std::minmax_element(SWP_s11_dbm_data.cbegin(), SWP_s11_dbm_data.cend());
            lower = std::min(*min, 0.0);
            upper = std::max(*max, 0.0);
        }
        setAxisRange(plot->yAxis, lower * s11_axis_margin, upper * s11_axis_margin);
        plot->yAxis->setLabel("S11 (dB)");
    } else {
        plot->graph(0)->setData(SWP_freq_data, SWP_s11_watt_data);
        double upper = reflection_axis_min_top;
        if (!SWP_s11_watt_data.isEmpty())
            upper = std::max(*std::max_element(SWP_s11_watt_data.cbegin(), SWP_s11_watt_data.cend()), upper);
        setAxisRange(plot->yAxis, 0, upper);
        plot->yAxis->setLabel("Reflection (%)");
    }

    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectItems);
    plot->replot(QCustomPlot::rpRefreshHint);
}

void MainWindow::on_pushButton_SWP_execute_1_clicked()
{
    ui->pushButton_SWP_execute_1->setText(sweep_text_running);
    ui->pushButton_SWP_execute_2->setText(sweep_text_running);
    // The sweep plots in the unit the S11 reading shows.
    if (ui->pushButton_unit_S11_1->isChecked()) {
        SWP_mode = sweep_mode_linear;
        ui->pushButton_SWP_unit->setText(unit_text_linear);
    } else {
        SWP_mode = sweep_mode_log;
        ui->pushButton_SWP_unit->setText(unit_text_log);
    }

    if (SWP_run_sweep() == 0) {
        SWP_draw_plot();
        ui->pushButton_SWP_execute_1->setText(sweep_text_idle);
        ui->pushButton_SWP_execute_2->setText(sweep_text_idle);
        ui->pushButton_SWP_execute_2->setChecked(false);
        if (settings.RF_enabled)
            ui->pushButton_RF_enable_1->click();
        ui->stackedWidget_3->setCurrentWidget(ui->Sweep_graph_page);
        return;
    }

    qDebug() << "bad data";
    show_notification("Invalid sweep data", default_notification_time);
    ui->pushButton_SWP_execute_1->setChecked(false);
    ui->pushButton_SWP_execute_1->setText(sweep_text_idle);
    ui->pushButton_SWP_execute_2->setChecked(false);
    ui->pushButton_SWP_execute_2->setText(sweep_text_idle);
}

void MainWindow::on_pushButton_SWP_execute_2_clicked()
{
    ui->pushButton_SWP_execute_2->setText(sweep_text_running);
    if (SWP_run_sweep() == 0) {
        SWP_draw_plot();
        ui->pushButton_SWP_execute_2->setText(sweep_text_idle);
        ui->pushButton_SWP_execute_2->setChecked(false);
        return;
    }
    // The graph page keeps the previous curve and the button shows the sweep as still running.
    qDebug() << "bad data";
}

void MainWindow::on_pushButton_SWP_unit_clicked()
{
    if (SWP_mode == sweep_mode_log) {
        SWP_mode = sweep_mode_linear;
        ui->pushButton_SWP_unit->setText(unit_text_linear);
    } else {
        SWP_mode = sweep_mode_log;
        ui->pushButton_SWP_unit->setText(unit_text_log);
    }
    SWP_draw_plot();
}

void MainWindow::on_pushButton_SWP_back_clicked()
{
    ui->pushButton_SWP_execute_1->setChecked(false);
    ui->stackedWidget->setCurrentWidget(ui->sweep_controls_page);
    ui->stackedWidget_2->setCurrentWidget(ui->logo_page);
    ui->stackedWidget_3->setCurrentWidget(ui->Main_page);
}
