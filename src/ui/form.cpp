// Compiles the generated form once inside its own library, so a fault in mainwindow.ui shows up here.
#include "ui_mainwindow.h"
