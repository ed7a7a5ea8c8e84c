// The main window's read-back parsers, one row each: the window tests and the fuzz targets drive the
// same list, so a parser added to the window is added here once.
#pragma once

#include <QVector>

class MainWindow;

struct WindowReadBack
{
    const char *name;    // the row's name in test data ("DCG frequency")
    const char *keyword; // the query the parser sends, without "$" and channel ("DCG")
    void (*parse)(MainWindow &);
    bool onlyWhileAll; // parsed only while the ALL loop is on (the gain stages)
};

// Every read-back parser, in a fixed order (the fuzz corpora pick a row by its index).
const QVector<WindowReadBack> &windowReadBacks();

// The row named `name`; nullptr when there is none.
const WindowReadBack *findWindowReadBack(const char *name);
