// LoggingClass: a CSV row a second in numbered log files; the oldest deleted when free space runs low.

#include "loggingclass.h"

#include <QDebug>
#include <QDir>
#include <QStorageInfo>

#include <limits>

namespace {

constexpr int kTickIntervalMs = 1000;
// Above this much free space the storage counts as sufficient.
constexpr qint64 kStorageSufficientBytes = 200LL * 1024 * 1024;
// At or below this much free space the oldest log file is deleted, one per tick.
constexpr qint64 kStorageFullBytes = 50LL * 1024 * 1024;
// Number tried when no old log file matches; no such file normally exists, so the deletion fails.
constexpr qint64 kNoOldLogNumber = std::numeric_limits<int>::max();

const QString kCsvSuffix = QStringLiteral(".csv");
const QString kNotSetMessage = QStringLiteral("LoggingClass: could not set data");

} // namespace

LoggingClass::LoggingClass(QString directory, QString filename, QStringList columns)
    : directory(std::move(directory)), filename(std::move(filename)), data_columns(std::move(columns)),
      freeSpaceQuery([](const QString &dir) { return QStorageInfo(dir).bytesAvailable(); })
{
    for (int i = 0; i < data_columns.size(); ++i)
        dataMap.insert(static_cast<unsigned int>(i), QStringLiteral("0"));

    logTimer = new QTimer();
    // Precise: a coarse timer may fire early, which would repeat a whole second in the run time column.
    logTimer->setTimerType(Qt::PreciseTimer);
    connect(logTimer, &QTimer::timeout, this, &LoggingClass::dataLogger);
}

LoggingClass::~LoggingClass()
{
    logTimer->stop();
    delete logTimer;
    if (logfile != nullptr)
        logfile->close();
    delete logfile;
}

void LoggingClass::setFreeSpaceQuery(FreeSpaceQuery query)
{
    freeSpaceQuery = std::move(query);
}

bool LoggingClass::setData(int column_index, QString Data)
{
    if (column_index < 0 || column_index >= data_columns.size()) {
        qDebug().noquote() << kNotSetMessage << "- no column with index" << column_index;
        return false;
    }
    dataMap.insert(static_cast<unsigned int>(column_index), Data);
    return true;
}

bool LoggingClass::setData(QString column_name, QString Data)
{
    const int index = data_columns.indexOf(column_name);
    if (index < 0) {
        qDebug().noquote() << kNotSetMessage << column_name;
        return false;
    }
    dataMap.insert(static_cast<unsigned int>(index), Data);
    return true;
}

void LoggingClass::enable_datalogging(bool enable)
{
    if (!enable) {
        logTimer->stop();
        emit signal_datalogging_enable(false);
        return;
    }

    firstRun = true;
    elapsedTimer.restart();
    // The failed tick has already switched logging off and said so; the owner hears false twice.
    if (!dataLogger()) {
        emit signal_datalogging_enable(false);
        return;
    }
    logTimer->start(kTickIntervalMs);
    emit signal_datalogging_enable(true);
}

bool LoggingClass::dataLogger()
{
    if (!storage_available() && storage_full())
        free_up_storage();

    if (firstRun) {
        if (!createFile()) {
            enable_datalogging(false);
            return false;
        }
        firstRun = false;
        return true;
    }

    if (!writeData()) {
        enable_datalogging(false);
        return false;
    }
    return true;
}

qint64 LoggingClass::bytesAvailable()
{
    const qint64 bytes = freeSpaceQuery(directory);
    if (bytes < 0)
        qDebug().noquote() << "LoggingClass: free space unknown for" << directory;
    return bytes;
}

bool LoggingClass::storage_available()
{
    // Unknown free space cannot be called sufficient.
    const bool sufficient = bytesAvailable() > kStorageSufficientBytes;
    emit signal_datalogging_storage_sufficient(sufficient);
    return sufficient;
}

bool LoggingClass::storage_full()
{
    // Unknown free space is not taken as full: old logs are deleted only on a measured shortage.
    const qint64 bytes = bytesAvailable();
    return bytes >= 0 && bytes <= kStorageFullBytes;
}

QRegularExpression LoggingClass::fileNumberPattern() const
{
    // The base name is escaped so that characters such as "." or "+" in it match only themselves; the
    // pattern is searched anywhere in a name, so otherrun_4.csv also holds number 4 for base name run.
    return QRegularExpression(QRegularExpression::escape(filename) + QStringLiteral("_(\\d+).csv"));
}

bool LoggingClass::free_up_storage()
{
    qDebug() << "Attempting to free up storage";

    const QRegularExpression pattern = fileNumberPattern();
    const QString prefix = filename + QLatin1Char('_');
    qint64 lowest = kNoOldLogNumber;
    QString oldest = prefix + QString::number(kNoOldLogNumber) + kCsvSuffix;
    const QStringList entries = QDir(directory).entryList(QDir::Files);
    for (const QString &entry : entries) {
        // Only files whose names begin with the base name and "_" and end in ".csv" are candidates.
        if (!entry.startsWith(prefix) || !entry.endsWith(kCsvSuffix))
            continue;
        const QRegularExpressionMatch match = pattern.match(entry);
        bool converted = false;
        const qint64 number = match.hasMatch() ? match.captured(1).toLongLong(&converted) : 0;
        // The chosen entry itself is deleted, so a name like run_03.csv cannot leave a stale target.
        if (converted && number < lowest) {
            lowest = number;
            oldest = entry;
        }
    }

    const QString path = directory + QLatin1Char('/') + oldest;
    const bool deleted = QFile::remove(path);
    emit signal_datalogging_log_deleted(deleted, path);
    if (deleted)
        qDebug().noquote() << "Deleted old log: " + path;
    else
        qDebug().noquote() << "Could not delete file" << path;
    return deleted;
}

QString LoggingClass::generate_filepath()
{
    const QRegularExpression pattern = fileNumberPattern();
    qint64 highest = 0;
    const QStringList entries = QDir(directory).entryList({QStringLiteral("*.csv")}, QDir::Files);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = pattern.match(entry);
        bool converted = false;
        const qint64 number = match.hasMatch() ? match.captured(1).toLongLong(&converted) : 0;
        if (converted && number > highest)
            highest = number;
    }

    const QString path = directory + QLatin1Char('/') + filename + QLatin1Char('_') +
                         QString::number(highest + 1) + kCsvSuffix;
    qDebug().noquote() << "LoggingClass: new log file" << path;
    return path;
}

bool LoggingClass::createFile()
{
    delete logfile;
    logfile = new QFile(generate_filepath());
    return writeColumns();
}

QString LoggingClass::getRunTime()
{
    return QString::number(elapsedTimer.elapsed() / 1000);
}

bool LoggingClass::writeColumns()
{
    return appendLine(QStringLiteral("Runtime,") + data_columns.join(QLatin1Char(',')));
}

bool LoggingClass::writeData()
{
    QStringList values;
    for (int i = 0; i < data_columns.size(); ++i)
        values.append(dataMap.value(static_cast<unsigned int>(i)));
    return appendLine(getRunTime() + QLatin1Char(',') + values.join(QLatin1Char(',')));
}

bool LoggingClass::appendLine(const QString &line)
{
    if (logfile == nullptr)
        return false;
    if (!logfile->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text)) {
        qDebug().noquote() << "LoggingClass:" << logfile->fileName() << logfile->errorString();
        return false;
    }
    // A full disk shows on the write or the flush; it must stop logging rather than lose rows unseen.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    const bool written = logfile->write(bytes) == bytes.size() && logfile->flush();
    if (!written)
        qDebug().noquote() << "LoggingClass:" << logfile->fileName() << logfile->errorString();
    logfile->close();
    return written;
}
