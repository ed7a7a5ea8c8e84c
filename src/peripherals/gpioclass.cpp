// GPIOClass: export, unexport, direction and value of one GPIO line through its files, its number checked.

#include "gpioclass.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

namespace {

// True for a non-empty text of ASCII decimal digits only (no sign, space or line end).
bool isDecimalDigits(const QString &text)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    return digits.match(text).hasMatch();
}

} // namespace

QString GPIOClass::defaultRootDirectory()
{
    return QStringLiteral("/sys/class/gpio");
}

GPIOClass::GPIOClass(QString gnum, QString rootDirectory)
    : gpionum(std::move(gnum)), rootDirectory(std::move(rootDirectory))
{
    // A failed export leaves an object whose later operations fail the same way.
    export_GPIO();
}

GPIOClass::~GPIOClass()
{
    unexport_GPIO();
}

bool GPIOClass::export_GPIO()
{
    if (!lineNumberAccepted())
        return false;
    return writeFile(rootDirectory + QStringLiteral("/export"), gpionum);
}

bool GPIOClass::unexport_GPIO()
{
    if (!lineNumberAccepted())
        return false;
    return writeFile(rootDirectory + QStringLiteral("/unexport"), gpionum);
}

bool GPIOClass::setDirection(QString direction)
{
    if (!lineNumberAccepted())
        return false;
    return writeFile(lineFilePath(QStringLiteral("direction")), direction);
}

int GPIOClass::readValue()
{
    if (!lineNumberAccepted())
        return -1;

    QFile file(lineFilePath(QStringLiteral("value")));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "GPIOClass:" << file.fileName() << file.errorString();
        return -1;
    }
    const QString text = QString::fromUtf8(file.readAll()).remove(QLatin1Char('\n'));

    // Digits that do not fit an int are refused too, rather than read as 0.
    bool converted = false;
    const int value = isDecimalDigits(text) ? text.toInt(&converted) : -1;
    if (!converted) {
        qDebug().noquote() << "GPIOClass:" << file.fileName() << "holds no line value:" << text;
        return -1;
    }
    return value;
}

bool GPIOClass::lineNumberAccepted() const
{
    if (isDecimalDigits(gpionum))
        return true;
    // The number becomes part of file paths: "../" or "/" in it could reach files outside the root.
    qDebug().noquote() << "GPIOClass: refused line number" << gpionum << "- decimal digits only";
    return false;
}

QString GPIOClass::lineFilePath(const QString &name) const
{
    return rootDirectory + QStringLiteral("/gpio") + gpionum + QLatin1Char('/') + name;
}

bool GPIOClass::writeFile(const QString &path, const QString &text) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "GPIOClass:" << path << file.errorString();
        return false;
    }
    // The kernel refuses a request (line busy, invalid number or direction) on the write, not the open.
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qDebug().noquote() << "GPIOClass:" << path << file.errorString();
        return false;
    }
    return true;
}
