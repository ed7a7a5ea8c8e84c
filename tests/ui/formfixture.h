#ifndef FORMFIXTURE_H
#define FORMFIXTURE_H

#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QString>

// The form built into a bare main window, the way the main window controller builds it. Lives in a static
// library of its own so that the tests reach the form and its images the way rf-control does: through a
// static library that links rfc_ui.
class FormWindow
{
public:
    FormWindow();
    explicit FormWindow(const QString &presetObjectName);

    QMainWindow window;
    Ui_MainWindow ui;
};

// The executable folder of this build (where theme.css and logo.png are copied), from RFC_BIN_DIR.
QString runtimeDir();

// Applies theme.css and the logo style from the executable folder as the controller does at start.
// Returns an empty text, or what went wrong.
QString applyRuntimeLook(FormWindow &form);

#endif
