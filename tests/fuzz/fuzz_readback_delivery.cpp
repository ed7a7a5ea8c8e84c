// Every read-back parser of the main window against board replies from the fuzz input, as they arrive
// over the port: the first byte picks the parser (its remainder by the number of parsers) and how the
// reply arrives (its quotient, see fuzz::Delivery: in pieces, with or without a line end, the latter
// taking the lost-reply path); the rest is the board's reply to that parser's query. The parsing of
// the replies alone is fuzz_readback's.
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
    {"FWDG",
     [](MainWindow &w) {
         w.settings.ALL_enabled = true;
         w.FWDG_parser();
     }},
    {"RFLG",
     [](MainWindow &w) {
         w.settings.ALL_enabled = true;
         w.RFLG_parser();
     }},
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
    constexpr size_t count = sizeof READ_BACKS / sizeof READ_BACKS[0];
    const ReadBack &readBack = READ_BACKS[data[0] % count];
    const fuzz::Delivery delivery = fuzz::deliveryFrom(static_cast<uint8_t>(data[0] / count));

    // The first answer arrives as the input says; asked again (the resend after a lost reply, a
    // parser's second query) the board answers the same text as one completed line.
    const QString reply = fuzz::inputText(data + 1, size - 1);
    const QString keyword = QString::fromLatin1(readBack.keyword);
    fuzz::board()->clearQueuedReplies();
    fuzz::board()->queueReplyPieces(keyword, fuzz::replyPieces(reply, delivery), fuzz::pieceGapMicroseconds);
    fuzz::board()->setReply(keyword, fuzz::completedReply(reply));
    try {
        readBack.parse(*w);
        w->update_labels();
    } catch (const fuzz::ProgramEnded &) {
    }
    fuzz::board()->setReply(QString::fromLatin1(readBack.keyword), FakeBoard::defaultReply(readBack.keyword));
    fuzz::quietBoardLine();
    return 0;
}
