// The style sheet beside the executable and the message-box rules taken out of it.

#ifndef THEME_H
#define THEME_H

#include <QString>

// The style sheet theme.css beside the executable; an empty text when it cannot be read (no style).
QString readTheme();

// The rules of a style sheet whose selectors all start with the QMessageBox type, in their order.
// The program's message boxes have no parent, so the window's own style sheet never reaches them;
// these rules are applied to the whole application instead, where they match nothing but the boxes.
QString messageBoxRules(const QString &styleSheet);

#endif // THEME_H
