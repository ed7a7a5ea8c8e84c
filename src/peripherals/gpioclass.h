// GPIOClass, the driver of one GPIO line.

#ifndef GPIOCLASS_H
#define GPIOCLASS_H

#include <QObject>
#include <QString>

// Drives one GPIO line through the kernel's GPIO file interface: exports the line on creation,
// unexports it on destruction, sets its direction and reads its value. Failures give false or -1 and
// one console line; nothing is raised or shown.
class GPIOClass : public QObject
{
    Q_OBJECT
public:
    // Root of the kernel's GPIO file interface; another directory laid out the same way may stand in.
    static QString defaultRootDirectory();

    // gnum is the line number as decimal text; it is used verbatim in the file paths, so anything but
    // ASCII decimal digits is refused and every operation on such a line fails.
    explicit GPIOClass(QString gnum, QString rootDirectory = defaultRootDirectory());
    ~GPIOClass() override;

    bool export_GPIO();
    bool unexport_GPIO();
    bool setDirection(QString direction);
    int readValue();

private:
    bool lineNumberAccepted() const;
    QString lineFilePath(const QString &name) const;
    bool writeFile(const QString &path, const QString &text) const;

    QString gpionum;
    QString rootDirectory;
};

#endif // GPIOCLASS_H
