// Reading theme.css beside the executable, and picking out the rules whose selectors all name QMessageBox.

#include "theme.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

QString readTheme()
{
    QFile theme(QCoreApplication::applicationDirPath() + QStringLiteral("/theme.css"));
    if (!theme.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(theme.readAll());
}

QString messageBoxRules(const QString &styleSheet)
{
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The type itself, optionally followed by a pseudo-state, an object name or a descendant.
    static const QRegularExpression messageBoxSelector(QStringLiteral("^QMessageBox(?![\\w-])"));

    QString sheet = styleSheet;
    sheet.remove(comment);
    QString rules;
    int from = 0;
    // Qt style sheets have no nested blocks: every rule is "selectors { declarations }".
    for (;;) {
        const int open = sheet.indexOf(QLatin1Char('{'), from);
        const int close = open < 0 ? -1 : sheet.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            break;
        const QStringList selectors = sheet.mid(from, open - from).split(QLatin1Char(','));
        bool onlyBoxes = true;
        for (const QString &selector : selectors)
            onlyBoxes = onlyBoxes && messageBoxSelector.match(selector.trimmed()).hasMatch();
        if (onlyBoxes)
            rules += sheet.mid(from, close + 1 - from).trimmed() + QLatin1Char('\n');
        from = close + 1;
    }
    return rules;
}
