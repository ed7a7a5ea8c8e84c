// The status supervisor: message table loading, error texts, and the supervision cycle against a
// scripted board on a pseudo-terminal (which replies it gets, which signals fire, which requests go out).
#include "commands.h"
#include "consolecapture.h"
#include "fakeboard.h"
#include "serial_link.h"
#include "simulator.h"
#include "statuscheck.h"
#include "transport.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaMethod>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

namespace {

// Flattens the table to "key|text" entries, in key order.
QStringList entries(const QMap<QString, QString> &map)
{
    // QMap walks its keys in QString order, not numeric order, so "21" comes before "5" in the
    // list; the callers only check membership with contains, so this order never matters to them.
    QStringList list;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        list.append(it.key() + QLatin1Char('|') + it.value());
    return list;
}

// Records the supervisor's signals in the order they are emitted.
struct SignalLog
{
    // The lambdas capture this and have no context object, so the log must live as long as the
    // supervisor can emit. In every test here it is declared after the check in the same scope and
    // is read only before either goes away.
    explicit SignalLog(StatusCheck &check)
    {
        QObject::connect(&check, &StatusCheck::SG_error_signal, [this](uint32_t *word) {
            names.append(QStringLiteral("error"));
            // Keeps the pointer the error signal carries. The poll rows compare it with
            // &check.error, so the signal must hand out the member's address, and a reader sees
            // the word as it is when it dereferences the pointer.
            address = word;
        });
        QObject::connect(&check, &StatusCheck::reset_detected_signal,
                         [this] { names.append(QStringLiteral("reset")); });
        QObject::connect(&check, &StatusCheck::RF_disabled_signal,
                         [this] { names.append(QStringLiteral("rf")); });
    }
    // Uses the labels "error", "reset" and "rf" in emission order, so a row can assert both which
    // signals fired and their sequence, for example {"error", "reset", "rf"}.
    QStringList names;
    uint32_t *address = nullptr;
};

// Encodes the expected request texts as UTF-8 so they can be compared element by element with the
// board's recorded request lines.
QList<QByteArray> lines(const QStringList &texts)
{
    QList<QByteArray> list;
    for (const QString &text : texts)
        list.append(text.toUtf8());
    return list;
}

} // namespace

// Each test builds its own StatusCheck. The table and translation tests use an unopened
// QSerialPort, because only the constructor and translation run. The poll tests open the port on a
// scripted FakeBoard or on the simulator.
class StatusCheckTests : public QObject
{
    Q_OBJECT

private:
    // The one directory lives as long as the test object. Every tableFile call rewrites the same
    // messages.txt with Truncate, so a row never sees the content of an earlier row.
    QTemporaryDir dir;
    // The "absent" subdirectory is never created, so opening this path always fails, and the
    // supervisor falls back to its built-in table.
    QString missingFile() const { return dir.filePath(QStringLiteral("absent/messages.txt")); }
    QString tableFile(const QString &content)
    {
        // A null string selects the missing path, while an empty but non-null string such as ""
        // still writes a file of zero bytes. The "an empty file gives an empty table" row depends
        // on that difference.
        if (content.isNull())
            return missingFile();
        const QString path = dir.filePath(QStringLiteral("messages.txt"));
        QFile file(path);
        // qFatal aborts the whole run, because every later check would otherwise read a stale or
        // missing table.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write messages.txt");
        file.write(content.toUtf8());
        return path;
    }

private slots:
    void messageTableLoadsFileOrBuiltInTable_data()
    {
        QTest::addColumn<QString>("content"); // null: no file
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absentKeys");
        QTest::addColumn<QStringList>("console");

        // Keys 28 and 31 are expected to be missing, because the built-in table has texts only for
        // bits 0 to 27, plus "none" and "else", which makes 30 entries.
        QTest::newRow("no file gives the 30 built-in entries")
            << QString() << 30
            << QStringList{"none|OK",
                           "0|Unspecified error.",
                           "5|Reset detected.",
                           "21|Calibration EEPROM outdated.",
                           "27|IQ modulator lock lost.",
                           "else|Unknown error."}
            << QStringList{"28", "31"} << QStringList{"Messages File unavailable!"};
        // The file table is not merged with the built-in one, so "none", "else" and "0" all
        // disappear as soon as any file is read.
        QTest::newRow("a file replaces the whole table")
            << "5 = Board restarted\n"
            << 1 << QStringList{"5|Board restarted"} << QStringList{"none", "else", "0"} << QStringList{};
        QTest::newRow("comment in first column and after a tab are skipped")
            << "# comment\n\t# tabbed comment\n1 = x\n"
            << 1 << QStringList{"1|x"} << QStringList{} << QStringList{};
        // Only a '#' in the first column or after a tab marks a comment. With leading spaces the
        // line is rejected as a whole, and no key "  # note" is created.
        QTest::newRow("comment indented with spaces is a bad line")
            << "  # note\n1 = x\n"
            << 1 << QStringList{"1|x"} << QStringList{"  # note"} << QStringList{"line syntax incorrect: "};
        // A line with a second '=' is dropped entirely, so key "3" is absent and the table ends up
        // empty.
        QTest::newRow("two = signs are a bad line")
            << "3 = a = b\n"
            << 0 << QStringList{} << QStringList{"3"} << QStringList{"line syntax incorrect: "};
        QTest::newRow("a line without = is a bad line")
            << "garbage\n2 = y\n"
            << 1 << QStringList{"2|y"} << QStringList{"garbage"} << QStringList{"line syntax incorrect: "};
        // "3=" is accepted with an empty text. The next row relies on this: "3=" is followed later
        // by "3 = x", and the later line overwrites the earlier one, which gives 2 entries and not
        // 3.
        QTest::newRow("key with nothing after = has an empty text")
            << "3=\n"
            << 1 << QStringList{"3|"} << QStringList{} << QStringList{};
        QTest::newRow("a later line of the same key wins")
            << "3=\n4 =\n3 = x\n"
            << 2 << QStringList{"3|x", "4|"} << QStringList{} << QStringList{};
        // The tab inside "a\tb" is removed rather than turned into a space, which gives "ab". The
        // "\r" of CR LF files is stripped in the same way.
        QTest::newRow("tabs and carriage returns are removed everywhere")
            << "6 = a\tb\r\n7\t=\tc\r\n"
            << 2 << QStringList{"6|ab", "7|c"} << QStringList{} << QStringList{};
        // From " 8 = text  " only the single space on each side of '=' is removed, which leaves
        // the key " 8" and the text "text  ". So a plain "8" must not be found.
        QTest::newRow("spaces away from the = stay part of key and text")
            << " 8 = text  \n"
            << 1 << QStringList{" 8|text  "} << QStringList{"8"} << QStringList{};
        // The empty string in the absent-keys column checks that blank lines create no entry with
        // an empty key.
        QTest::newRow("empty lines are skipped")
            << "\n\n1 = a\n\n"
            << 1 << QStringList{"1|a"} << QStringList{""} << QStringList{};
        QTest::newRow("texts are read as UTF-8")
            << QStringLiteral("9 = \u00dcberhitzung 80 \u00b0C\n") << 1
            << QStringList{QStringLiteral("9|\u00dcberhitzung 80 \u00b0C")} << QStringList{} << QStringList{};
        // Here the console column names the line that must not appear. The special case in the
        // test method inverts the check for this row.
        QTest::newRow("an empty file gives an empty table")
            << "" << 0 << QStringList{} << QStringList{"none", "else"}
            << QStringList{"Messages File unavailable!"};
    }

    void messageTableLoadsFileOrBuiltInTable()
    {
        QFETCH(QString, content);
        QFETCH(int, size);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absentKeys);
        QFETCH(QStringList, console);

        const QString path = tableFile(content);
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QSerialPort port;
        // The arguments are the port, the channel "1", the table path and the console switch,
        // which is off here. The table is loaded during construction, so it can be checked at
        // once.
        StatusCheck check(&port, QStringLiteral("1"), path, false);

        QCOMPARE(check.error_map.size(), size);
        const QStringList loaded = entries(check.error_map);
        for (const QString &entry : present)
            QVERIFY2(loaded.contains(entry), qPrintable(entry + " missing from " + loaded.join(", ")));
        for (const QString &key : absentKeys)
            QVERIFY2(!check.error_map.contains(key), qPrintable(key));
        // This row's console text is a line that must be absent, because opening the empty file
        // succeeds. The generic "must appear" loop below would fail on it.
        if (QTest::currentDataTag() == QByteArray("an empty file gives an empty table")) {
            // The file opened, so neither the built-in table nor the unavailable line appears.
            QCOMPARE(consoleLinesContaining(console.first()), 0);
            return;
        }
        for (const QString &text : console)
            QVERIFY2(consoleLinesContaining(text) > 0, qPrintable(capture.lines().join("\n")));
        // Rows that expect no console output still guard against a stray syntax message from lines
        // that should have been accepted.
        if (console.isEmpty())
            QCOMPARE(consoleLinesContaining(QStringLiteral("line syntax incorrect")), 0);
    }

    void missingTableFileIsNamedOnTheConsole()
    {
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QSerialPort port;
        StatusCheck check(&port, QStringLiteral("1"), missingFile(), false);
        // The failure message must include the path that was tried, not only the "unavailable"
        // text.
        QVERIFY(consoleLinesContaining(missingFile()) > 0);
    }

    void translateGivesTheTextOfEverySetBit_data()
    {
        QTest::addColumn<QString>("content"); // null: built-in table
        QTest::addColumn<int>("word");
        QTest::addColumn<QStringList>("texts");

        // A zero word gives one text, the "none" entry, and not an empty list.
        QTest::newRow("zero word gives the none text") << QString() << 0 << QStringList{"OK"};
        // 0x21 sets bits 0 and 5, which give the texts of keys "0" and "5", listed from the lowest
        // bit upward.
        QTest::newRow("bits in ascending order")
            << QString() << 0x21 << QStringList{"Unspecified error.", "Reset detected."};
        // The column is an int, so bit 31 is passed as int(0x80000000u). Key "31" has no entry, so
        // the "else" text is used.
        QTest::newRow("bit 31 without a key takes else")
            << QString() << int(0x80000000u) << QStringList{"Unknown error."};
        // The fallback when "else" is missing is the fixed "Unknown Error", spelled differently
        // from the built-in "Unknown error.". For 0x21, bit 0 has no key in this file and bit 5
        // maps to "Board restarted".
        QTest::newRow("file without else: fixed unknown text")
            << "5 = Board restarted\n"
            << 0x21 << QStringList{"Unknown Error", "Board restarted"};
        QTest::newRow("file without none: zero word gives an empty text") << "5 = Board restarted\n"
                                                                          << 0 << QStringList{""};
        // 0x10000003 sets bits 0, 1 and 28. Bits 0 and 28 have no key and take "Other", while bit
        // 1 takes "One", in ascending bit order.
        QTest::newRow("file with else covers bits without a key")
            << "else = Other\n1 = One\n"
            << 0x10000003 << QStringList{"Other", "One", "Other"};
        // Checked by its ends below: bits 0 to 27 have their own texts, 28 to 31 take else.
        QTest::newRow("every bit set gives 32 texts") << QString() << -1 << QStringList{};
    }

    void translateGivesTheTextOfEverySetBit()
    {
        QFETCH(QString, content);
        QFETCH(int, word);
        QFETCH(QStringList, texts);

        QSerialPort port;
        StatusCheck check(&port, QStringLiteral("1"), tableFile(content), false);
        const QStringList result = check.translate_SG_error(word);
        // The word -1 sets all 32 bits. Only the first text, the last keyed text (bit 27) and the
        // four "else" texts for bits 28 to 31 are checked.
        if (word == -1) {
            QCOMPARE(result.size(), 32);
            QCOMPARE(result.at(0), QStringLiteral("Unspecified error."));
            QCOMPARE(result.at(27), QStringLiteral("IQ modulator lock lost."));
            QCOMPARE(result.mid(28),
                     (QStringList{"Unknown error.", "Unknown error.", "Unknown error.", "Unknown error."}));
            return;
        }
        QCOMPARE(result, texts);
    }

    void translateOfTheMemberUsesBuiltInTextsOfBits0To27()
    {
        QSerialPort port;
        // The file gives keys 0 and 5 their own texts, but the call without an argument is
        // expected to ignore them and use the built-in texts.
        StatusCheck check(&port, QStringLiteral("1"), tableFile("5 = Board restarted\n0 = Zero\n"), false);
        // Bits 28 to 31 are set as well, yet only the texts for bits 0 and 5 come back. The
        // argument-free overload reports nothing for bits above 27.
        check.error = 0xF0000021u;
        const QStringList expected{"Unspecified error.", "Reset detected."};
        QCOMPARE(check.translate_SG_error(), expected);
        QCOMPARE(check.error_message, expected);
        // A zero member word gives an empty list and clears error_message, unlike
        // translate_SG_error(0), which returns the "none" text.
        check.error = 0;
        QCOMPARE(check.translate_SG_error(), QStringList());
        QVERIFY(check.error_message.isEmpty());
    }

    void metaObjectListsSignalsThenSlotInOrder()
    {
        const QMetaObject &meta = StatusCheck::staticMetaObject;
        const int offset = meta.methodOffset();
        // Starting at methodOffset skips the methods inherited from QObject. Exactly four methods
        // remain, in declaration order, so adding or reordering a signal or slot in the class
        // breaks this check.
        QCOMPARE(meta.methodCount() - offset, 4);
        const QList<QPair<QByteArray, QMetaMethod::MethodType>> expected{
            {"SG_error_signal(uint32_t*)", QMetaMethod::Signal},
            {"RF_disabled_signal()", QMetaMethod::Signal},
            {"reset_detected_signal()", QMetaMethod::Signal},
            {"poll_SG_error()", QMetaMethod::Slot}};
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaMethod method = meta.method(offset + i);
            QCOMPARE(method.methodSignature(), expected.at(i).first);
            QCOMPARE(method.methodType(), expected.at(i).second);
        }
    }

    void pollCycleFollowsTheBoardReplies_data()
    {
        // lastBefore and errorBefore preset last_error and error. The rows show that a matching
        // status reply moves the old error into last_error, and that "error" fires whenever the
        // two differ after the reply.
        QTest::addColumn<uint>("lastBefore");
        QTest::addColumn<uint>("errorBefore");
        QTest::addColumn<QByteArray>("statusReply");
        QTest::addColumn<QByteArray>("rfReply");
        QTest::addColumn<uint>("status");
        QTest::addColumn<uint>("error");
        QTest::addColumn<uint>("lastError");
        QTest::addColumn<bool>("rfStatus");
        QTest::addColumn<QStringList>("signalNames");
        QTest::addColumn<QStringList>("requests");

        // The rows whose error word ends nonzero expect the RF query ($ECG) and the clear ($ERRC)
        // after the status request. A word that ends at 0 sends only the status request.
        const QStringList statusOnly{"$ST,1\n"};
        const QStringList allThree{"$ST,1\n", "$ECG,1\n", "$ERRC,1\n"};
        const QByteArray rfOn = "$ECG,1,1\r\n";

        QTest::newRow("lower-case status reply matches")
            << 0u << 0u << QByteArray("$st,1,0,20\r\n") << rfOn << 0u << 0x20u << 0u << true
            << QStringList{"error", "reset"} << allThree;
        // The reply ends with "\n\r\n", so the status line lacks its own CR LF and does not match.
        // The error stays 0x01 while last_error stays 0, so the error signal fires again.
        QTest::newRow("status line without CR LF changes nothing and repeats the last change")
            << 0u << 0x01u << QByteArray("$ST,1,0,20\n\r\n") << rfOn << 0u << 0x01u << 0u << true
            << QStringList{"error"} << allThree;
        QTest::newRow("error field that is not hexadecimal reads as 0")
            << 0u << 0u << QByteArray("$ST,1,5,zz\r\n") << rfOn << 5u << 0u << 0u << true << QStringList{}
            << statusOnly;
        QTest::newRow("0x prefix and upper-case digits are read")
            << 0u << 0u << QByteArray("$ST,1,0x1F,0X0A\r\n") << rfOn << 0x1Fu << 0x0Au << 0u << true
            << QStringList{"error"} << allThree;
        // 1FFFFFFFF needs 33 bits, so the word reads as 0. The old word 0x01 goes to last_error, 0
        // differs from 1 and the error signal fires, while 0 sends only the status request.
        QTest::newRow("error word wider than 32 bits reads as 0")
            << 0x01u << 0x01u << QByteArray("$ST,1,0,1FFFFFFFF\r\n") << rfOn << 0u << 0u << 0x01u << true
            << QStringList{"error"} << statusOnly;
        QTest::newRow("error word is the field after the last comma")
            << 0u << 0u << QByteArray("$ST,1,3,4,8\r\n") << rfOn << 0u << 0x08u << 0u << true
            << QStringList{"error"} << allThree;
        QTest::newRow("status reply is found anywhere in the text")
            << 0u << 0u << QByteArray("noise$ST,1,3,0\r\n") << rfOn << 3u << 0u << 0u << true << QStringList{}
            << statusOnly;
        // The first line fails on the space in "0 ", so the later "$St" line on channel 2 is used.
        // That gives status 3 and error 0x04.
        QTest::newRow("a status line broken by a space is passed over for a later one")
            << 0u << 0u << QByteArray("$sT,1,0 ,1\r\n$St,2,3,4\r\n") << rfOn << 3u << 0x04u << 0u << true
            << QStringList{"error"} << allThree;
        // Without the error field nothing is taken from the reply. The preset 0x01 still differs
        // from last_error 0, so the error signal fires.
        QTest::newRow("a status line without its error field does not match")
            << 0u << 0x01u << QByteArray("$ST,1,5,\r\n") << rfOn << 0u << 0x01u << 0u << true
            << QStringList{"error"} << allThree;
        // The bytes in place of the 'S' are not ASCII. As the row title says, a case-insensitive
        // match must not accept them.
        QTest::newRow("only ASCII letters count as the keyword's in another case")
            << 0u << 0u << QByteArray("$\xc5\xbfT,1,0,1\r\n") << rfOn << 0u << 0u << 0u << true
            << QStringList{} << statusOnly;
        // The first RF line has no CR LF and is skipped. The later "$ECG,1,00" is read as off,
        // which raises the RF signal after the error signal.
        QTest::newRow("an RF-state line without CR LF is passed over for a later one")
            << 0u << 0u << QByteArray("$ST,1,0,1\r\n") << QByteArray("$ECG,1,1 $ECG,1,00\r\n") << 0u << 0x01u
            << 0u << false << QStringList{"error", "rf"} << allThree;
        // The word is 1 both before and after, so no signal fires. The board is still queried and
        // cleared, because the word is nonzero.
        QTest::newRow("error word staying set queries and clears without signalling")
            << 0u << 0x01u << QByteArray("$ST,1,0,1\r\n") << rfOn << 0u << 0x01u << 0x01u << true
            << QStringList{} << allThree;
        QTest::newRow("error word going to 0 only signals the change")
            << 0x01u << 0x20u << QByteArray("$ST,1,0,0\r\n") << rfOn << 0u << 0u << 0x20u << true
            << QStringList{"error"} << statusOnly;
        QTest::newRow("board reporting RF off raises RF disabled")
            << 0u << 0u << QByteArray("$ST,1,0,1\r\n") << QByteArray("$ECG,1,0\r\n") << 0u << 0x01u << 0u
            << false << QStringList{"error", "rf"} << allThree;
        // Unlike the status keyword, "ECG" is matched case-sensitively. An unmatched RF reply
        // leaves RF_status at true.
        QTest::newRow("lower-case RF reply does not match and RF stays on")
            << 0u << 0u << QByteArray("$ST,1,0,1\r\n") << QByteArray("$ecg,1,0\r\n") << 0u << 0x01u << 0u
            << true << QStringList{"error"} << allThree;
        QTest::newRow("reset report with RF off raises all three in order")
            << 0u << 0u << QByteArray("$ST,1,0,21\r\n") << QByteArray("$ECG,1,0\r\n") << 0u << 0x21u << 0u
            << false << QStringList{"error", "reset", "rf"} << allThree;
    }

    void pollCycleFollowsTheBoardReplies()
    {
        QFETCH(uint, lastBefore);
        QFETCH(uint, errorBefore);
        QFETCH(QByteArray, statusReply);
        QFETCH(QByteArray, rfReply);
        QFETCH(uint, status);
        QFETCH(uint, error);
        QFETCH(uint, lastError);
        QFETCH(bool, rfStatus);
        QFETCH(QStringList, signalNames);
        QFETCH(QStringList, requests);

        // Commands without a scripted reply get no answer at all. The $ERRC reply set below is
        // only needed for rows that go on to clear.
        FakeBoard board(FakeBoard::Unscripted::Silent);
        board.setReply("ST", statusReply);
        board.setReply("ECG", rfReply);
        board.setReply("ERRC", "$ERRC,1,OK\r\n");
        QSerialPort port;
        serial_Setup(port, board.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));

        // Passing the missing path gives the built-in table, and the console is off, so the poll
        // prints nothing.
        StatusCheck check(&port, QStringLiteral("1"), missingFile(), false);
        check.last_error = lastBefore;
        check.error = errorBefore;
        // The log connects after construction, so it only records signals emitted by the poll.
        SignalLog log(check);

        check.poll_SG_error();

        QCOMPARE(check.status, status);
        QCOMPARE(check.error, error);
        QCOMPARE(check.last_error, lastError);
        QCOMPARE(check.RF_status, rfStatus);
        QCOMPARE(log.names, signalNames);
        // Only the error signal sets the address. Every row with signals has "error" first, so the
        // pointer is always recorded when checked.
        if (!signalNames.isEmpty())
            QCOMPARE(log.address, &check.error);
        // QTRY_COMPARE retries until the board's request record matches or the timeout passes, so
        // late recording does not fail the check.
        QTRY_COMPARE(board.requestLines(), lines(requests));
    }

    void getErrorAlwaysSignalsAndNeverClears()
    {
        FakeBoard board(FakeBoard::Unscripted::Silent);
        board.setReply("ST", "$ST,1,0,0\r\n");
        board.setReply("ECG", "$ECG,1,0\r\n");
        QSerialPort port;
        serial_Setup(port, board.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        StatusCheck check(&port, QStringLiteral("1"), missingFile(), false);
        SignalLog log(check);

        // With the reply word 0, get_error still emits the error signal, and the RF-off reply adds
        // "rf". No $ERRC is sent, so the board's word is never cleared.
        check.get_error();

        QCOMPARE(log.names, (QStringList{"error", "rf"}));
        QTRY_COMPARE(board.requestLines(), lines({"$ST,1\n", "$ECG,1\n"}));
    }

    void consoleLinesFollowTheConsoleSwitch_data()
    {
        QTest::addColumn<bool>("consoleOn");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void consoleLinesFollowTheConsoleSwitch()
    {
        QFETCH(bool, consoleOn);
        FakeBoard board(FakeBoard::Unscripted::Silent);
        board.setReply("ST", "$ST,2,1F,A\r\n");
        board.setReply("ECG", "$ECG,2,1\r\n");
        board.setReply("ERRC", "$ERRC,2,OK\r\n");
        QSerialPort port;
        serial_Setup(port, board.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        // Channel "2" must appear in every request, and consoleOn decides whether the status lines
        // are printed.
        StatusCheck check(&port, QStringLiteral("2"), missingFile(), consoleOn);

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        check.poll_SG_error();

        // The field "1F" is printed in lower case as "0x1f", and "A" as "0xa". Only the status
        // line lacks a trailing newline in the captured text.
        const QStringList expected{"SG Status: 0x1f", "SG Error: 0xa\n", "RF_enabled true\n"};
        for (const QString &line : expected)
            QCOMPARE(capture.lines().contains(line), consoleOn);
        QTRY_COMPARE(board.requestLines(), lines({"$ST,2\n", "$ECG,2\n", "$ERRC,2\n"}));
    }

    // Against the board simulator, one poll per step: which signals fire and which requests reach it.
    void signalSequenceFollowsTheErrorWord()
    {
        struct Step
        {
            QString errorWord; // set on the board before the poll; empty: leave it
            // These are the expected numbers of each signal for one poll. The spies are cleared
            // before each poll, so each count covers only that step.
            int errorSignals, resetSignals, rfSignals;
            QList<QByteArray> requests;
        };
        const QList<QByteArray> statusOnly{"$ST,1\n"};
        const QList<QByteArray> allThree{"$ST,1\n", "$ECG,1\n", "$ERRC,1\n"};
        // The board clears its error word on "$ERRC", so a word that stays is set again before its poll.
        const QList<Step> steps{{"0", 0, 0, 0, statusOnly},
                                {"1", 1, 0, 0, allThree},
                                {"1", 0, 0, 0, allThree},
                                {"20", 1, 1, 0, allThree},
                                {"", 1, 0, 0, statusOnly}};
        // These are the words seen at emission time: set to 1 in step 1, 0x20 in step 3, and 0 in
        // step 4, after the $ERRC of step 3 cleared the board. Step 2 emits nothing.
        const QList<uint32_t> signalledWords{0x01, 0x20, 0x00};

        SimulatorProcess sim;
        QVERIFY(sim.start());
        QSerialPort port;
        serial_Setup(port, sim.linkPath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        // RF is switched on first, so the $ECG replies during the steps report on and no RF signal
        // fires.
        QVERIFY(serial_setRF_enable(port, QStringLiteral("1"), true).contains(QLatin1String(",OK\r\n")));

        StatusCheck check(&port, QStringLiteral("1"), missingFile(), false);
        QSignalSpy errorSpy(&check, &StatusCheck::SG_error_signal);
        QSignalSpy resetSpy(&check, &StatusCheck::reset_detected_signal);
        QSignalSpy rfSpy(&check, &StatusCheck::RF_disabled_signal);
        QList<uint32_t> words;
        // The error signal is dereferenced at emission, which records the value of check.error at
        // that moment rather than a later value.
        connect(&check, &StatusCheck::SG_error_signal, this,
                [&words](uint32_t *word) { words.append(*word); });

        for (int i = 0; i < steps.size(); ++i) {
            const Step &step = steps.at(i);
            if (!step.errorWord.isEmpty())
                QVERIFY(sim.command(QStringLiteral("error ") + step.errorWord));
            // The number of requests is recorded before the poll, so mid(before) compares only the
            // requests of this step.
            const int before = sim.requestLines().size();
            errorSpy.clear();
            resetSpy.clear();
            rfSpy.clear();

            check.poll_SG_error();

            const QByteArray where = "step " + QByteArray::number(i);
            QVERIFY2(errorSpy.count() == step.errorSignals, where);
            QVERIFY2(resetSpy.count() == step.resetSignals, where);
            QVERIFY2(rfSpy.count() == step.rfSignals, where);
            QVERIFY2(sim.requestLines().mid(before) == step.requests, where);
        }
        QCOMPARE(words, signalledWords);

        // The board switching RF off by itself is reported while an error word is set.
        QVERIFY(sim.command(QStringLiteral("rf-off")));
        // An error word is needed, because $ECG is only sent when the polled word is nonzero.
        // Without it, the RF-off state would never be queried.
        QVERIFY(sim.command(QStringLiteral("error 1")));
        rfSpy.clear();
        check.poll_SG_error();
        QCOMPARE(rfSpy.count(), 1);
        QVERIFY(!check.RF_status);
    }

    void supervisorOnALinkObjectSendsNothing()
    {
        Serial link;
        // This constructor takes a link object and a path. The checks below show that it sets no
        // board port, channel "1", console off, and the 30-entry built-in table.
        StatusCheck check(&link, missingFile());
        QCOMPARE(check.HALQ_port, &link);
        QVERIFY(!check.SG_port);
        QCOMPARE(check.channel_select, QStringLiteral("1"));
        QVERIFY(!check.console_output_enabled);
        QCOMPARE(check.error_map.size(), 30);

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        SignalLog log(check);
        // Without a board port the poll emits nothing and only reports "no board port" on the
        // console.
        check.poll_SG_error();
        QVERIFY(log.names.isEmpty());
        QVERIFY(consoleLinesContaining(QStringLiteral("no board port")) > 0);
    }
};

// QTEST_MAIN provides main with a QCoreApplication-based event loop for QTRY and the serial port.
// The moc include is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(StatusCheckTests)
#include "tst_statuscheck.moc"
