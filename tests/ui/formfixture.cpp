/*
 * Builds a bare window from the generated form and, on request, dresses it with the style sheet
 * and logo found in RFC_BIN_DIR. applyRuntimeLook returns the first missing piece as a message, or
 * an empty string on success.
 */
#include "formfixture.h"

#include <QFile>
#include <QProcessEnvironment>

FormWindow::FormWindow()
{
    ui.setupUi(&window);
}

FormWindow::FormWindow(const QString &presetObjectName)
{
    // The uic-generated setupUi only sets a name when none is set, so the preset name is kept.
    window.setObjectName(presetObjectName);
    ui.setupUi(&window);
}

QString runtimeDir()
{
    return QProcessEnvironment::systemEnvironment().value("RFC_BIN_DIR");
}

QString applyRuntimeLook(FormWindow &form)
{
    const QString dir = runtimeDir();
    if (dir.isEmpty())
        return "RFC_BIN_DIR is not set";
    QFile theme(dir + "/theme.css");
    if (!theme.open(QIODevice::ReadOnly))
        return "cannot open " + theme.fileName() + ": " + theme.errorString();
    // All checks come before any style change, so a failure leaves the form untouched.
    if (!QFile::exists(dir + "/logo.png"))
        return "no logo.png in " + dir;
    form.window.setStyleSheet(QString::fromUtf8(theme.readAll()));
    form.ui.logo_label->setStyleSheet("image: url(" + dir + "/logo.png);\nimage-position: top;\n");
    return QString();
}
