// Every read-back parser of the main window against board replies from the fuzz input: the first
// byte picks the parser, the rest is the board's reply to that parser's query.
#include "fakeboard.h"
#include "fuzzsupport.h"
#include "mainwindow.h"

#include <functional>

namespace {

struct ReadBack
{
    const char *keyword;
    std::function<void(MainWindow &)> parse;
};

const ReadBack READ_BACKS[] = {
    {"DCG", [](MainWindow &w) { w.PWM_DCG_parser(); }},
    {"DCG", [](MainWindow &w) { w.PWM_DCG_PWM_trig_parser(); }},
    {"DCG", [](MainWindow &w) { w.PWM_DCG_frequency_parser(); }},
    {"DCG", [](MainWindow &w) { w.PWM_DCG_duty_cycle_parser(); }},
    {"DLCG", [](MainWindow &w) { w.DLL_DLCG_parser(); }},
    {"DLEG", [](MainWindow &w) { w.DLL_DLEG_parser(); }},
    {"ALCG", [](MainWindow &w) { w.ALL_ALCG_parser(); }},
    {"ALEG", [](MainWindow &w) { w.ALL_ALEG_parser(); }},
    {"FCG", [](MainWindow &w) { w.FCG_parser(true); }},
    {"PCG", [](MainWindow &w) { w.PCG_parser(); }},
    {"ECG", [](MainWindow &w) { w.ECG_parser(true); }},
    {"GCG", [](MainWindow &w) { w.GCG_parser(true); }},
    {"MCG", [](MainWindow &w) { w.MCG_parser(true); }},
    {"PWRSGDG", [](MainWindow &w) { w.PWRSGDG_parser(); }},
    {"PTG", [](MainWindow &w) { w.PTG_parser(true); }},
    {"PWRG", [](MainWindow &w) { w.PWRG_parser(); }},
    {"PWRDG", [](MainWindow &w) { w.PWRDG_parser(); }},
    // The gain stages are parsed only while ALL is on.
    {"FWDG", [](MainWindow &w) { w.ALL_enabled = true; w.FWDG_parser(); }},
    {"RFLG", [](MainWindow &w) { w.ALL_enabled = true; w.RFLG_parser(); }},
    {"PATG", [](MainWindow &w) { w.PATG_parser(); }},
    {"CSG", [](MainWindow &w) { w.CSG_parser(); }},
    {"ST", [](MainWindow &w) { w.ST_parser(true); }},
    {"VER", [](MainWindow &w) { w.VER_parser(); }},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    MainWindow *w = fuzz::window();
    if (!w)
        return 0;
    const ReadBack &readBack = READ_BACKS[data[0] % (sizeof READ_BACKS / sizeof READ_BACKS[0])];

    // A reply without a line end would take the lost-reply path (boxes, reconnect with one-second
    // pauses), which the fault scenarios cover; here every reply is completed.
    QString reply = fuzz::inputText(data + 1, size - 1);
    if (!reply.contains(QStringLiteral("\r\n")))
        reply += QStringLiteral("\r\n");
    fuzz::board()->setReply(QString::fromLatin1(readBack.keyword), reply);
    try {
        readBack.parse(*w);
        w->update_labels();
    } catch (const fuzz::ProgramEnded &) {
    }
    fuzz::board()->setReply(QString::fromLatin1(readBack.keyword), FakeBoard::defaultReply(readBack.keyword));
    fuzz::quietBoardLine();
    return 0;
}
