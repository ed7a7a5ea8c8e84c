// Every read-back parser of the main window against board replies from the fuzz input, as they arrive
// over the port: the first byte picks the parser (its remainder by the number of parsers) and how the
// reply arrives (its quotient, see fuzz::Delivery: in pieces, with or without a line end, the latter
// taking the lost-reply path); the rest is the board's reply to that parser's query. The parsing of
// the replies alone is fuzz_readback's.
#include "fakeboard.h"
#include "fuzzsupport.h"
#include "mainwindow.h"
#include "windowreadbacks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    MainWindow *w = fuzz::window();
    if (!w)
        return 0;
    const QVector<WindowReadBack> &readBacks = windowReadBacks();
    const size_t count = static_cast<size_t>(readBacks.size());
    const WindowReadBack &readBack = readBacks[static_cast<int>(data[0] % count)];
    const fuzz::Delivery delivery = fuzz::deliveryFrom(static_cast<uint8_t>(data[0] / count));

    // The first answer arrives as the input says; asked again (the resend after a lost reply, a
    // parser's second query) the board answers the same text as one completed line.
    const QString reply = fuzz::inputText(data + 1, size - 1);
    const QString keyword = QString::fromLatin1(readBack.keyword);
    fuzz::board()->clearQueuedReplies();
    fuzz::board()->queueReplyPieces(keyword, fuzz::replyPieces(reply, delivery), fuzz::pieceGapMicroseconds);
    fuzz::board()->setReply(keyword, fuzz::completedReply(reply));
    try {
        if (readBack.onlyWhileAll)
            w->settings.ALL_enabled = true;
        readBack.parse(*w);
        w->update_labels();
    } catch (const fuzz::ProgramEnded &) {
    }
    fuzz::board()->setReply(QString::fromLatin1(readBack.keyword), FakeBoard::defaultReply(readBack.keyword));
    fuzz::quietBoardLine();
    return 0;
}
