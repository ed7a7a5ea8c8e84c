// StatusCheck, the board status supervisor.

#ifndef STATUSCHECK_H
#define STATUSCHECK_H

#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <cstdint>

class Serial;

// Supervises the board's status and error words: polls them on every readings tick, signals a
// changed error word, a board reset (error bit 5) and RF switched off by the board, then clears the
// board's error word. Also turns error words into message texts from its message table.
class StatusCheck : public QObject
{
    Q_OBJECT
public:
    StatusCheck(QSerialPort *SG_port, QString channel_select, QString messages_file,
                bool console_output_enabled);
    // Built on an object-style link, which it only stores; without a board port it sends nothing.
    StatusCheck(Serial *port, QString messages_file);

    // Message table: error bit number in decimal, "none" and "else" to their texts.
    QMap<QString, QString> error_map;
    bool console_output_enabled = false;
    QString channel_select = QStringLiteral("1");
    QSerialPort *SG_port = nullptr;
    uint32_t status = 0;
    uint32_t error = 0;
    uint32_t last_error = 0;
    bool RF_status = true;
    QStringList error_message;
    Serial *HALQ_port = nullptr;

    // One status query: on a matching reply, last_error takes error and both words are updated.
    void ST_parser();
    // One RF-state query: on a matching reply RF_status is updated; returns RF_status.
    bool ECG_parser();
    // Clears the board's error word; the reply is not looked at.
    void clear_error();
    // One supervision cycle without the change test and without the clear.
    void get_error();
    // Texts of the set bits of an error word from the message table ("none" text for 0).
    QStringList translate_SG_error(int error);
    // Texts of the set bits 0 to 27 of the member error from the built-in texts.
    QStringList translate_SG_error();

signals:
    void SG_error_signal(uint32_t *error);
    void RF_disabled_signal();
    void reset_detected_signal();

public slots:
    void poll_SG_error();

private:
    void load_error_map(const QString &messages_file);
    bool board_port_available() const;
};

#endif // STATUSCHECK_H
