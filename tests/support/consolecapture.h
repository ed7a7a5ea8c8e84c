#ifndef CONSOLECAPTURE_H
#define CONSOLECAPTURE_H

#include <QString>
#include <QStringList>

// Collects every message of Qt's message stream (the program's console lines) from its construction
// until its destruction, and still passes each one on to the handler that was there before (the test
// framework's). Captures may nest: every live capture sees every line. Messages of the test framework
// itself (warnings) reach it too, so match lines, not counts of everything. Safe to feed from any
// thread.
//
//   ConsoleCapture console;
//   link.open();
//   QVERIFY(console.hasLine("Connection successful."));
//   QVERIFY(console.contains("Connection Established"));
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    QStringList lines() const;
    void clear();

    // Lines that hold text anywhere.
    bool contains(const QString &text) const { return count(text) > 0; }
    int count(const QString &text) const;
    int countStartingWith(const QString &prefix) const;
    // Lines equal to line.
    bool hasLine(const QString &line) const { return lines().contains(line); }
    int lineCount(const QString &line) const { return lines().count(line); }
    // Index of the first line equal to line at or after from, -1 when none.
    int indexOf(const QString &line, int from = 0) const { return lines().indexOf(line, from); }

private:
    QStringList captured;
};

// How many lines of the innermost live capture hold text anywhere (0 without one).
int consoleLinesContaining(const QString &text);

#endif // CONSOLECAPTURE_H
