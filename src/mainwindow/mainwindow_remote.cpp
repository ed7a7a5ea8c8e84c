// Remote command mode: hands the board over to a remote controller on a second USB serial port or on
// the most recently connected client of a TCP server, passing text unframed both ways.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "sglink.h"
#include "stopwait.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int remote_mode_off = 0;
constexpr int remote_mode_usb = 1;
constexpr int remote_mode_tcp = 2;

constexpr quint16 tcp_remote_port = 9001;
// Connections held at once, the served client included: beyond it the oldest unserved one is closed,
// so clients that connect and never leave cannot use up the descriptors.
constexpr int tcp_clients_held_max = 16;
// When a connection cannot be accepted (no descriptors left), accepting pauses for this long, or
// until a client socket closes, instead of retrying at once in a busy loop.
constexpr int tcp_accept_retry_ms = 1000;

// Whether the process could open one more descriptor now: a duplicate of standard input (always open)
// is made and closed at once. Another failure than a shortage counts as free (accepting goes on).
bool descriptorFree()
{
    const int spare = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (spare < 0)
        return errno != EMFILE && errno != ENFILE;
    ::close(spare);
    return true;
}

// The part of a peer address after its last ":", so an IPv4-mapped IPv6 address shows as dotted IPv4.
QString addressTail(const QString &address)
{
    return address.mid(address.lastIndexOf(':') + 1);
}

} // namespace

void MainWindow::RCM_mode_handler()
{
    if (!config->get_support_RCM_mode())
        return;
    switch (config->get_remote_command_mode()) {
    case remote_mode_usb:
        ui->menu_settings_Button->click();
        ui->pushButton_remote_command_USB_1->click();
        break;
    case remote_mode_tcp:
        ui->menu_settings_Button->click();
        ui->pushButton_remote_command_TCP_1->click();
        break;
    default:
        ui->pushButton_remote_command_OFF_1->click();
        break;
    }
}

// ---- Entering and leaving ----------------------------------------------------------------------

void MainWindow::on_pushButton_remote_command_USB_1_clicked()
{
    if (remote_command_mode == remote_mode_usb)
        return;
    apply_readings_rule(ReadingsOccasion::remote_entering);

    QString name = config->get_input_port();
    if (name.isEmpty()) {
        const QList<SerialPortRecord> cables = get_RCM_port();
        if (!cables.isEmpty())
            name = cables.first().portName;
    }
    serial_Setup(RCM_port, name);
    const bool remote_open = RCM_port.open(QIODevice::ReadWrite);

    if (remote_open && SG_port.isOpen()) {
        remote_command_mode = remote_mode_usb;
        RCM_controls_enable(false);
        TCP_disconnect_server();
        connect(&RCM_port, &QSerialPort::readyRead, this, &MainWindow::UART_RCM_Pass, Qt::UniqueConnection);
        connect(&RCM_port, &QSerialPort::errorOccurred, this, &MainWindow::serial_port_error,
                Qt::UniqueConnection);
        connect(&SG_port, &QSerialPort::readyRead, this, &MainWindow::UART_RCM_Return, Qt::UniqueConnection);
        // Back-pressure both ways: both serial ports keep their 63-byte read buffers, the relay's window
        // waits for the board's answers (or their bound, on its timer), and the board's output paused
        // for a full share resumes when the remote side has written.
        remote_relay.clear();
        connect(&remote_relay.answerTimer, &QTimer::timeout, this, &MainWindow::relay_resume,
                Qt::UniqueConnection);
        connect(&SG_port, &QSerialPort::bytesWritten, this, &MainWindow::relay_board_drained,
                Qt::UniqueConnection);
        connect(&RCM_port, &QSerialPort::bytesWritten, this, &MainWindow::relay_remote_drained,
                Qt::UniqueConnection);
        ui->settings_plainTextEdit->appendPlainText(
            QString(">\tUSB connection opened. Device is listening to %1.").arg(RCM_port.portName()));
        return;
    }

    ui->settings_plainTextEdit->appendPlainText(
        QString(">\tError - unable to open the USB connection:\n\t%1").arg(RCM_port.errorString()));
    // A remote port that opened while the board port is closed is closed again, so a later attempt
    // does not fail only because it is still open.
    if (remote_open)
        RCM_port.close();
    ui->pushButton_remote_command_OFF_1->click();
    apply_readings_rule(ReadingsOccasion::remote_entry_failed);
}

void MainWindow::on_pushButton_remote_command_TCP_1_clicked()
{
    if (remote_command_mode == remote_mode_tcp || !SG_port.isOpen())
        return;
    apply_readings_rule(ReadingsOccasion::remote_entering);
    remote_command_mode = remote_mode_tcp;
    RCM_controls_enable(false);
    UART_disconnected();
    // The board's output waits in the board port's 63-byte read buffer while the served client does
    // not take it.

    // A fresh server and an unconnected socket for every entry. The previous ones are released once
    // unused; clients accepted earlier belong to the window and stay connected.
    QTcpServer *previous_server = tcpServer;
    QTcpSocket *previous_socket = tcpSocket;
    tcpServer = new QTcpServer(this);
    tcpSocket = new QTcpSocket(this);
    if (previous_server) {
        previous_server->close();
        previous_server->deleteLater();
    }
    release_unserved_socket(previous_socket);

    if (!tcpServer->listen(QHostAddress::Any, tcp_remote_port)) {
        const QString error = tcpServer->errorString();
        ui->settings_plainTextEdit->appendPlainText(">\tError - unable to start tcpServer:\n\t" + error);
        ui->pushButton_remote_command_OFF_1->click();
        qDebug().noquote() << "Error: Unable to start tcpServer: " + error;
        apply_readings_rule(ReadingsOccasion::remote_entry_failed);
        return;
    }
    connect(tcpServer, &QTcpServer::newConnection, this, &MainWindow::TCP_newConnection);
    connect(&remote_relay.answerTimer, &QTimer::timeout, this, &MainWindow::relay_resume,
            Qt::UniqueConnection);
    // Out of descriptors: the server has paused accepting. The oldest unserved client is closed to
    // make room (its disconnect resumes accepting, see TCP_client_disconnected); with none left to
    // close, accepting resumes after a pause, so the waiting connection is never retried in a busy loop.
    QTcpServer *server = tcpServer;
    connect(server, &QTcpServer::acceptError, this, [this, server] {
        qDebug().noquote() << "TCP server cannot accept a connection:" << server->errorString();
        pause_accepting_for_a_descriptor(server);
    });

    // Show the first address other than the IPv4 loopback that has an IPv4 form.
    bool found = false;
    const QHostAddress loopback(QHostAddress::LocalHost);
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address != loopback && address.toIPv4Address() != 0) {
            ipAddress = address.toString();
            found = true;
            break;
        }
    }
    if (!found && ipAddress.isEmpty())
        ipAddress = loopback.toString();

    ui->settings_plainTextEdit->appendPlainText(tcp_listening_line());
    qDebug().noquote() << "TCP remote command mode ENABLED\nIP:" + ipAddress +
                              "\nport: " + QString::number(tcpServer->serverPort());
}

void MainWindow::on_pushButton_remote_command_OFF_1_clicked()
{
    if (remote_command_mode == remote_mode_off)
        return;
    remote_command_mode = remote_mode_off;
    RCM_controls_enable(true);
    TCP_disconnect_server();
    UART_disconnected();
    // The board may still be working through the remote's last requests: their replies must not be
    // taken for those of the reset's (or the operator's) requests that follow.
    waitForQuietBoard(SG_port);
    // A stop while remote mode was being left (its waits end early then) leads to the teardown now,
    // RF off first, instead of to the reset.
    endProgramIfStopRequested();
    // The power menu's confirmed exit: the board gets nothing but RF off and its read-back now, so
    // neither the reset nor the restore (which may switch RF on) is tried.
    if (boardWritesStopped()) {
        qDebug() << "Remote command mode left without the board's reset: the program is ending";
        return;
    }

    if (config->get_reset_on_startup()) {
        // Only in the teardown, past its bound, can the reopening give up and return.
        if (!port_open(&SG_port))
            return;
        safe_reset();
        if (!SG_port.isOpen())
            return;
        reset_restore();
        ui->settings_plainTextEdit->appendPlainText(">\tSystem has been reset to defaults.");
        if (config->get_target_RF_enable())
            ui->settings_plainTextEdit->appendPlainText(">\tCaution: RF is auto-enabled");
    } else {
        ui->settings_plainTextEdit->appendPlainText(">\tWarning: Reset is disabled. Settings remain "
                                                    "unchanged.\n\tGUI does not accurately reflect the "
                                                    "state of the SG Board!");
        // The settings stay unread, but the remote side may have left RF on: its state is read back,
        // so the RF button shows the board and RF that is on has its readings running.
        ECG_parser(config->get_console_output_enabled());
        apply_readings_rule(ReadingsOccasion::remote_left_unreset);
    }
}

void MainWindow::TCP_disconnect_server()
{
    disconnect(&SG_port, &QSerialPort::readyRead, this, &MainWindow::TCP_RCM_Return);
    disconnect(&SG_port, &QSerialPort::bytesWritten, this, &MainWindow::relay_board_drained);
    disconnect(&remote_relay.answerTimer, &QTimer::timeout, this, &MainWindow::relay_resume);
    const bool listening = tcpServer && tcpServer->isListening();
    const bool socket_open = tcpSocket && tcpSocket->isOpen();
    if (listening || socket_open) {
        ui->settings_plainTextEdit->appendPlainText(">\tTCP Server has stopped listening for connections.");
        if (tcpServer)
            tcpServer->close();
        if (tcpSocket)
            tcpSocket->close();
        qDebug() << "TCP Remote Command Mode DISABLED";
    }
    // The board port's close drops what it held to write: the relay's queue and window go with it.
    remote_relay.clear();
    SG_port.close();
    SG_port.open(QIODevice::ReadWrite);
}

void MainWindow::UART_disconnected()
{
    disconnect(&RCM_port, &QSerialPort::readyRead, this, &MainWindow::UART_RCM_Pass);
    disconnect(&SG_port, &QSerialPort::readyRead, this, &MainWindow::UART_RCM_Return);
    disconnect(&SG_port, &QSerialPort::bytesWritten, this, &MainWindow::relay_board_drained);
    disconnect(&RCM_port, &QSerialPort::bytesWritten, this, &MainWindow::relay_remote_drained);
    disconnect(&remote_relay.answerTimer, &QTimer::timeout, this, &MainWindow::relay_resume);
    if (RCM_port.isOpen()) {
        if (!remote_relay_stopped)
            endRemoteSession(SG_port, remote_relay);
        RCM_port.close();
        ui->settings_plainTextEdit->appendPlainText(">\tUSB connection closed.");
    }
    remote_relay.clear();
    SG_port.close();
    SG_port.open(QIODevice::ReadWrite);
    sleepUnlessStopRequested(int(usb_close_settle_ms));
    // Once the teardown has stopped the relay, the board port's output holds the teardown's RF-off:
    // only the input is cleared.
    SG_port.clear(remote_relay_stopped ? QSerialPort::Input : QSerialPort::AllDirections);
    qDebug() << "USB Remote Command Mode DISABLED";
}

void MainWindow::RCM_controls_enable(bool enable)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->menu_home_Button, ui->menu_ALL_Button, ui->menu_DLL_Button, ui->menu_help_Button,
             ui->menu_settings_Button, ui->menu_power_Button, ui->menu_sweep_Button})
        w->setEnabled(enable);

    if (config->get_support_chain_mode()) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 ui->pushButton_clock_source_standalone_1, ui->pushButton_clock_source_master_1,
                 ui->pushButton_clock_source_slave_inline_1, ui->pushButton_clock_source_slave_end_1,
                 ui->label_clock_source_1})
            w->setEnabled(enable);
    }
    if (config->get_support_PWM_triggering()) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 ui->pushButton_PWM_triggering_free_running_1, ui->pushButton_PWM_triggering_master_1,
                 ui->pushButton_PWM_triggering_slave_1, ui->PWM_triggering_label})
            w->setEnabled(enable);
    }
    if (config->get_support_power_control_modes()) {
        ui->pushButton_power_control_normal_1->setEnabled(enable);
        ui->pushButton_power_control_analog_1->setEnabled(enable && config->get_support_AIS_mode());
        ui->pushButton_power_control_feedforward_1->setEnabled(enable &&
                                                               config->get_support_feedforward_control());
        ui->pushButton_power_control_amplifier_1->setEnabled(enable && config->get_support_amplifier_mode());
        ui->label_power_control_mode_1->setEnabled(enable);
    }
    if (config->get_support_ext_triggering_mode()) {
        for (QWidget *w : std::initializer_list<QWidget *>{ui->pushButton_external_triggering_OFF_1,
                                                           ui->pushButton_external_triggering_ON_1,
                                                           ui->External_triggering_label})
            w->setEnabled(enable);
    }
}

// A serial port whose other end went away (remote cable pulled, board gone) reports read errors
// without end and keeps the GUI thread busy, also while a modal box waits for the operator; it is
// closed instead, and the operator told. A closed port keeps its error, so the pass-through reopens
// the board port when remote text arrives, and a request on it takes the lost-reply path.
void MainWindow::serial_port_error(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    auto *port = qobject_cast<QSerialPort *>(sender());
    if (!port)
        return;
    // Closed from the event loop: the port's own read notifier (or a blocking wait) reported it. A port
    // reopened meanwhile has its error cleared and stays open.
    QTimer::singleShot(0, this, [this, port] {
        if (!port->isOpen() ||
            (port->error() != QSerialPort::ReadError && port->error() != QSerialPort::ResourceError))
            return;
        const QString reason = port->errorString();
        // The remote side is gone: its unfinished line is not fed on.
        if (port == &RCM_port && !remote_relay_stopped)
            endRemoteSession(SG_port, remote_relay);
        port->close();
        const QString which =
            port == &RCM_port ? QStringLiteral("Remote USB port") : QStringLiteral("Board port");
        ui->settings_plainTextEdit->appendPlainText(
            QString(">\tError - %1 %2 closed:\n\t%3").arg(which, port->portName(), reason));
        qDebug() << which << port->portName() << "closed after error:" << reason;
    });
}

// ---- TCP clients -------------------------------------------------------------------------------

void MainWindow::TCP_newConnection()
{
    QTcpSocket *client = tcpServer->nextPendingConnection();
    if (!client)
        return;
    // The window owns accepted clients, so an unused server can be released without closing them.
    client->setParent(this);
    // What a client sends waits in a bounded buffer, then in the kernel: TCP slows the sender.
    client->setReadBufferSize(RELAY_HOLD_BYTES);
    // No Nagle delay on the board's short replies: they go out as soon as they are written.
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QTcpSocket *previous = tcpSocket;
    tcpSocket = client;
    // The served client changes: the previous one's unfinished line and its queued lines are dropped, so
    // the new one's text starts a line of its own and waits behind no more than the window; whole lines
    // it sent and the board port took go out as they are.
    endRemoteSession(SG_port, remote_relay, RemoteSessionEnd::replaced);

    if (client->state() == QAbstractSocket::ConnectedState) {
        const QString address = client->peerAddress().toString();
        qDebug().noquote() << "New connection established.\n" + address;
        ui->settings_plainTextEdit->appendPlainText(
            QString(">\tNew connection established with [%1].").arg(addressTail(address)));
    }
    connect(client, &QTcpSocket::disconnected, this, &MainWindow::TCP_client_disconnected);
    connect(client, &QTcpSocket::readyRead, this, &MainWindow::TCP_RCM_Pass);
    connect(client, &QTcpSocket::bytesWritten, this, &MainWindow::relay_remote_drained);
    // One board-port connection serves whichever client is current; a copy per client would make every
    // board reply run the return path once per client ever accepted.
    connect(&SG_port, &QSerialPort::readyRead, this, &MainWindow::TCP_RCM_Return, Qt::UniqueConnection);
    connect(&SG_port, &QSerialPort::bytesWritten, this, &MainWindow::relay_board_drained,
            Qt::UniqueConnection);

    // Earlier clients stay connected, unserved, up to the cap; beyond it the oldest is closed (its
    // disconnect is logged and it is released like any other).
    if (previous && previous != client && previous->state() == QAbstractSocket::ConnectedState)
        unserved_clients.append(previous);
    while (unserved_clients.size() > tcp_clients_held_max - 1 && close_oldest_unserved_client()) {
    }
    release_unserved_socket(previous);
    // Qt's server says it ran out of descriptors (acceptError) only until its first accept that finds no
    // connection waiting, whose "try again" it keeps from then on: a later shortage would have it retry
    // the accept in a busy loop. So the window looks for itself after each client it takes.
    if (!descriptorFree()) {
        qDebug().noquote() << "TCP server: no descriptor left for another client, accepting paused";
        pause_accepting_for_a_descriptor(tcpServer);
    }
}

void MainWindow::pause_accepting_for_a_descriptor(QTcpServer *server)
{
    server->pauseAccepting();
    if (close_oldest_unserved_client())
        return;
    QTimer::singleShot(tcp_accept_retry_ms, server,
                       [this, server] { resume_accepting_when_a_descriptor_is_free(server); });
}

void MainWindow::resume_accepting_when_a_descriptor_is_free(QTcpServer *server)
{
    if (!server->isListening())
        return;
    if (descriptorFree()) {
        server->resumeAccepting();
        return;
    }
    server->pauseAccepting();
    QTimer::singleShot(tcp_accept_retry_ms, server,
                       [this, server] { resume_accepting_when_a_descriptor_is_free(server); });
}

bool MainWindow::close_oldest_unserved_client()
{
    while (!unserved_clients.isEmpty()) {
        const QPointer<QTcpSocket> oldest = unserved_clients.takeFirst();
        if (oldest && oldest->state() == QAbstractSocket::ConnectedState) {
            oldest->abort();
            return true;
        }
    }
    return false;
}

void MainWindow::TCP_client_disconnected()
{
    // The log names the client that went, which need not be the served one.
    auto *gone = qobject_cast<QTcpSocket *>(sender());
    if (!gone)
        gone = tcpSocket;
    const QString address = addressTail(gone->peerAddress().toString());
    if (gone == tcpSocket) {
        // What the gone client sent and the relay has not taken is dropped: the text still held in its
        // socket and its unfinished line. Whole lines the board port took go out as they are.
        if (gone->isOpen())
            gone->readAll();
        if (!remote_relay_stopped)
            endRemoteSession(SG_port, remote_relay);
    }
    unserved_clients.removeAll(gone);
    qDebug() << "Client disconnected from the server.";
    if (tcpServer && tcpServer->isListening()) {
        ui->settings_plainTextEdit->appendPlainText(QString(">\tClient [%1] has disconnected.").arg(address));
        ui->settings_plainTextEdit->appendPlainText(tcp_listening_line());
        // A descriptor may be free again: accepting resumes if it had paused for lack of one.
        resume_accepting_when_a_descriptor_is_free(tcpServer);
    } else {
        ui->settings_plainTextEdit->appendPlainText(
            QString(">\tClient [%1] has been disconnected.").arg(address));
    }

    // An earlier client that is no longer served is released once it has gone.
    if (gone != tcpSocket)
        gone->deleteLater();
}

QString MainWindow::tcp_listening_line() const
{
    return QString(">\tTCP Server is listening for connections at:\n\tIP:\t\t%1\n\tPort:\t%2")
        .arg(ipAddress)
        .arg(tcpServer ? tcpServer->serverPort() : 0);
}

void MainWindow::release_unserved_socket(QTcpSocket *socket)
{
    // Still-connected earlier clients stay; they are released when they disconnect.
    if (socket && socket != tcpSocket && socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void MainWindow::release_remote_sockets()
{
    // The window's slots must not run for sockets that close while the window itself is going away.
    for (QObject *object : findChildren<QAbstractSocket *>())
        object->disconnect(this);
    if (tcpServer)
        tcpServer->disconnect(this);
}

// ---- Pass-through ------------------------------------------------------------------------------

void MainWindow::UART_RCM_Pass()
{
    serial_RCM_Transmit(RCM_port, SG_port, remote_relay);
}

// The board port's readyRead: what it holds and what else waits on it, a bounded pass (see
// serial_RCM_Receive).
void MainWindow::UART_RCM_Return()
{
    serial_RCM_Receive(RCM_port, SG_port, remote_relay, BoardOutput::waiting);
}

void MainWindow::TCP_RCM_Pass()
{
    serial_RCM_Transmit(*tcpSocket, SG_port, remote_relay);
}

void MainWindow::TCP_RCM_Return()
{
    serial_RCM_Receive(*tcpSocket, SG_port, remote_relay, BoardOutput::waiting);
    // The board's output goes to the client now, not on the socket's next write notification (one
    // event-loop turn less per pass). flush() does not block, and does nothing on a socket that has
    // gone. Serial ports are not flushed so: QSerialPort takes a refused write (EAGAIN on a full pty)
    // for a resource error, and the port would be closed.
    tcpSocket->flush();
}

// The board port's write report: its write side may fall idle, so the next lines may be written to
// it at once (see boardPortWritten). Queued lines wait for the port's buffer to empty, so the relay goes
// on from here once it has; otherwise from the board's answers and its answer timer.
void MainWindow::relay_board_drained()
{
    boardPortWritten(SG_port, remote_relay);
    if (SG_port.bytesToWrite() == 0)
        relay_resume();
}

// The answer timer: handed lines whose bound is up count as answered, and the served remote's queued
// lines and waiting text go on.
void MainWindow::relay_resume()
{
    if (remote_command_mode == remote_mode_tcp && tcpSocket)
        serial_RCM_Resume(*tcpSocket, SG_port, remote_relay);
    else if (remote_command_mode == remote_mode_usb && RCM_port.isOpen())
        serial_RCM_Resume(RCM_port, SG_port, remote_relay);
}

// Likewise the board's output once the remote side has room again: only what the board port holds
// read, since this is no readyRead of the board port (its own read notification may still be due in
// this event-loop turn, and must find the rest).
void MainWindow::relay_remote_drained()
{
    if (SG_port.bytesAvailable() == 0)
        return;
    if (sender() == tcpSocket && remote_command_mode == remote_mode_tcp) {
        serial_RCM_Receive(*tcpSocket, SG_port, remote_relay, BoardOutput::buffered);
        tcpSocket->flush();
    } else if (sender() == &RCM_port && remote_command_mode == remote_mode_usb) {
        serial_RCM_Receive(RCM_port, SG_port, remote_relay, BoardOutput::buffered);
    }
}
