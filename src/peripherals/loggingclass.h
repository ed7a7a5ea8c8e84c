// LoggingClass, the CSV data logger.

#ifndef LOGGINGCLASS_H
#define LOGGINGCLASS_H

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Records named values once per second into numbered CSV files (<base name>_<N>.csv) in a log
// directory, one row per tick: the run time in whole seconds, then the current value of every column.
// Each row is appended, flushed and closed, so a crash loses at most the row being written. When free
// space runs low, the oldest numbered file of the base name is deleted, one per tick.
class LoggingClass : public QObject
{
    Q_OBJECT
public:
    // Bytes available to the program on the file system that holds the directory; negative: unknown.
    using FreeSpaceQuery = std::function<qint64(const QString &directory)>;

    LoggingClass(QString directory, QString filename, QStringList columns);
    ~LoggingClass() override;

    bool setData(int column_index, QString Data);
    bool setData(QString column_name, QString Data);
    void enable_datalogging(bool enable);

    // Replaces the free-space figure (by default the storage query on the directory's file system).
    void setFreeSpaceQuery(FreeSpaceQuery query);

signals:
    void signal_datalogging_enable(bool enable);
    void signal_datalogging_storage_sufficient(bool storage_sufficient);
    void signal_datalogging_log_deleted(bool succes, QString filename);

private slots:
    bool dataLogger();

private:
    bool storage_available();
    bool storage_full();
    bool free_up_storage();
    QString generate_filepath();
    bool createFile();
    QString getRunTime();
    bool writeColumns();
    bool writeData();

    qint64 bytesAvailable();
    QRegularExpression fileNumberPattern() const;
    bool appendLine(const QString &line);

    QElapsedTimer elapsedTimer;
    QTimer *logTimer = nullptr;
    QFile *logfile = nullptr;
    QString directory;
    QString filename;
    bool firstRun = true;
    QStringList data_columns;
    QMap<unsigned int, QString> dataMap;
    FreeSpaceQuery freeSpaceQuery;
};

#endif // LOGGINGCLASS_H
