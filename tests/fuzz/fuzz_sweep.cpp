// The S11 sweep on arbitrary board replies: the fuzz input is the sweep transfer, which the board
// always closes with the "$SWPD" OK line so the transfer ends at once; then the points are parsed
// and plotted in both units.
#include "fakeboard.h"
#include "fuzzsupport.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <qcustomplot.h>

namespace {
const QString SWEEP_KEYWORD = QStringLiteral("SWPD");
const QString SWEEP_END = QStringLiteral("\r\n$SWPD,1,OK\r\n");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MainWindow *w = fuzz::window();
    if (!w)
        return 0;
    fuzz::board()->setReply(SWEEP_KEYWORD, fuzz::inputText(data, size) + SWEEP_END);
    try {
        if (w->SWP_run_sweep() == 0) {
            for (const char *mode : {"dbm", "watt"}) {
                w->SWP_mode = QString::fromLatin1(mode);
                w->SWP_draw_plot();
            }
        }
    } catch (const fuzz::ProgramEnded &) {
    }
    // Every drawing adds an empty graph by design; dropped here so each input starts from the plot of
    // a fresh window instead of one with thousands of graphs.
    w->ui->SWP_plot->clearGraphs();
    fuzz::quietBoardLine();
    return 0;
}
