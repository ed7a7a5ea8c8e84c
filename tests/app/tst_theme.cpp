// The message-box rules taken from a style sheet: only rules whose every selector starts with the
// QMessageBox type, whole and in their order.
#include "theme.h"

#include <QtTest>

// Each data row pairs a style sheet with the exact text that messageBoxRules must return for it,
// and the one test slot compares the two.
class ThemeTest : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxRules_keepOnlyRulesForTheBoxes_data();
    void messageBoxRules_keepOnlyRulesForTheBoxes();
};

void ThemeTest::messageBoxRules_keepOnlyRulesForTheBoxes_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("rules");
    QTest::newRow("no rules") << ""
                              << "";
    QTest::newRow("window rules only")
        << "QLabel { color: red; }\n#menu_home_Button:disabled { color: grey; }"
        << "";
    // Kept rules come back as written in the sheet, each followed by a newline, while the QLabel
    // rule between them is dropped.
    QTest::newRow("box, its parts and states")
        << "QLabel { color: red; }\nQMessageBox { background: white; }\nQMessageBox QPushButton:pressed, "
           "QMessageBox QLabel#qt_msgbox_label { min-width: 9px; }\nQMessageBox:disabled { color: grey; }"
        << "QMessageBox { background: white; }\nQMessageBox QPushButton:pressed, QMessageBox "
           "QLabel#qt_msgbox_label { min-width: 9px; }\nQMessageBox:disabled { color: grey; }\n";
    QTest::newRow("a list that names other widgets too is left out")
        << "QMessageBox QLabel, QLabel { color: red; }"
        << "";
    // Starting with the type name is not enough: the type must end where QMessageBox ends.
    QTest::newRow("a type that only starts alike is left out") << "QMessageBoxLike { color: red; }"
                                                               << "";
    // Removing a comment keeps the spaces around it, hence the two spaces before the brace; a
    // brace inside a comment opens no rule.
    QTest::newRow("comments dropped, braces in them too")
        << "/* QMessageBox { color: red; } */\nQMessageBox /* the box */ { color: blue; }"
        << "QMessageBox  { color: blue; }\n";
    // A rule with no closing brace yields nothing, not a partial rule.
    QTest::newRow("an unclosed rule at the end is dropped") << "QMessageBox { color: blue;"
                                                            << "";
}

void ThemeTest::messageBoxRules_keepOnlyRulesForTheBoxes()
{
    QFETCH(QString, sheet);
    QFETCH(QString, rules);
    // The comparison is exact, so spacing and the trailing newline count.
    QCOMPARE(messageBoxRules(sheet), rules);
}

QTEST_GUILESS_MAIN(ThemeTest)
#include "tst_theme.moc"
