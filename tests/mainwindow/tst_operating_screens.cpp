// Screenshots of the running program against sgsim, with the style sheet and logo installed beside it:
// the main page while RF is on and readings arrive, the keypad open on the frequency, and the RF button
// and the mode buttons before and after the board resets by itself; and, against a fake board that
// answers late, the RF button as the screen shows it before the packet-loss box opens. The images
// are written to the test's folder for a person to look at; the checks make sure they show the state.
#include "boardwindow.h"
#include "simwindow.h"

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

namespace {

void installBeside(const QString &name)
{
    const QString target = QCoreApplication::applicationDirPath() + "/" + name;
    QFile::remove(target);
    QFile::copy(qEnvironmentVariable("RFC_BIN_DIR") + "/" + name, target);
}

// More than a handful of colours: the page was really drawn.
bool looksDrawn(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

QString shotPath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + "/" + name;
}

QImage shot(MainWindow &window, const QString &name)
{
    const QImage image = window.grab().toImage();
    image.save(shotPath(name));
    return image;
}

// The window's themed main page at its size, with RF and readings as the given configuration runs them.
template <typename Harness> bool showThemed(Harness &harness, const QString &config)
{
    installBeside("theme.css");
    installBeside("logo.png");
    if (!harness.start(config))
        return false;
    harness.window->resize(800, 480);
    harness.window->show();
    return QTest::qWaitForWindowExposed(harness.window.get());
}

// What the screen holds of the window: what was last painted, not a fresh rendering as grab() makes.
// Safe from another thread while the window's thread blocks in a board exchange.
QImage onScreen(WId window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage();
}

// A tap as the touch screen gives it: press and release, with the paints the button makes itself.
void touch(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class OperatingScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void main_page_with_rf_on_and_keypad_on_the_frequency();
    void rf_button_before_and_after_a_board_reset();
    void mode_buttons_before_and_after_a_board_reset();
    void rf_button_before_the_late_reply_box_data();
    void rf_button_before_the_late_reply_box();
};

void OperatingScreensTest::main_page_with_rf_on_and_keypad_on_the_frequency()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(showThemed(sw, "continuous_readings_enabled = 1\npolling_rate_data = 100\nread_temperature = 3\n"
                           "target_PA_type = -1\n"));
    MainWindow &window = *sw.window;
    Ui::MainWindow *ui = window.ui;

    sw.tap(ui->pushButton_power_dbm_1);
    sw.keys("4 0 OK");
    sw.tap(ui->pushButton_RF_enable_1);
    QCOMPARE(ui->pushButton_RF_enable_1->text(), QStringLiteral("RF is ON"));
    // 40 dBm forward is 10 W; the reflection is above the threshold, so it shows as a percentage.
    QVERIFY(waitUntil([&] { return ui->label_power_forward->text().startsWith("10."); }, 5000));
    QVERIFY(waitUntil([&] { return ui->label_s11_value->text() != "-"; }, 5000));
    QTest::qWait(500);
    QVERIFY(looksDrawn(shot(window, "main_page_rf_on.png")));

    sw.tap(ui->pushButton_frequency_1);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->numpad_page);
    QCOMPARE(ui->numpadLabel_unit->text(), QStringLiteral("MHz"));
    QVERIFY(looksDrawn(shot(window, "keypad_frequency.png")));
}

// RF on, then the board resets by itself: the restore switches RF off and reads it back, and the RF
// button turns from its checked face "RF is ON" to its unchecked face "RF is OFF".
void OperatingScreensTest::rf_button_before_and_after_a_board_reset()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(showThemed(sw, "continuous_readings_enabled = 1\npolling_rate_data = 100\n"));
    MainWindow &window = *sw.window;
    QPushButton *rf = window.ui->pushButton_RF_enable_1;
    sw.tap(rf);
    QCOMPARE(rf->text(), QStringLiteral("RF is ON"));
    QTest::qWait(300);
    const QImage before = shot(window, "rf_button_before_board_reset.png");

    QVERIFY(sw.control("reset"));
    QVERIFY(waitUntil([&] { return window.ui->label_notification->text() == "A reset has occured"; }, 10000));
    QVERIFY(!rf->isChecked());
    QCOMPARE(rf->text(), QStringLiteral("RF is OFF"));
    QTest::qWait(300);
    const QImage after = shot(window, "rf_button_after_board_reset.png");
    qInfo().noquote() << "RF button before and after the board reset:"
                      << shotPath("rf_button_before_board_reset.png")
                      << shotPath("rf_button_after_board_reset.png");

    QVERIFY(looksDrawn(before) && looksDrawn(after));
    // A point of the button's face away from its text: the checked and unchecked faces differ.
    const QPoint face = rf->mapTo(&window, QPoint(rf->width() / 8, rf->height() / 4));
    QVERIFY(before.pixel(face) != after.pixel(face));
}

// DLL configured on, then the board resets by itself and comes back with every mode off: the first
// reset's restore already sends the configured DLL again, so the DLL and CW buttons show the faces they
// had before the reset, and the lock labels show. A CW tap afterwards turns both faces over, so the
// faces compared are the ones that tell DLL on from off.
void OperatingScreensTest::mode_buttons_before_and_after_a_board_reset()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(showThemed(sw, "continuous_readings_enabled = 1\npolling_rate_data = 100\nDLL_enabled = 1\n"));
    MainWindow &window = *sw.window;
    Ui::MainWindow *ui = window.ui;
    QPushButton *dll = ui->pushButton_DLL_enable_1;
    QPushButton *cw = ui->pushButton_CW_enable_1;
    QVERIFY(dll->isChecked() && !cw->isChecked() && ui->label_DLL_frequency_lock_1->isVisible());
    QTest::qWait(300);
    const QImage before = shot(window, "mode_buttons_before_board_reset.png");

    const int mark = sw.requestCount();
    QVERIFY(sw.control("reset"));
    QVERIFY(waitUntil([&] { return ui->label_notification->text() == "A reset has occured"; }, 10000));
    QVERIFY(sw.requestsSince(mark).contains("$DLES,1,1"));
    QVERIFY(dll->isChecked() && !cw->isChecked());
    QVERIFY(ui->label_DLL_frequency_lock_1->isVisible() && ui->label_DLL_frequency_lock_2->isVisible());
    QTest::qWait(300);
    const QImage after = shot(window, "mode_buttons_after_board_reset.png");

    sw.tap(cw);
    QVERIFY(!dll->isChecked() && cw->isChecked());
    QTest::qWait(300);
    const QImage cwTapped = shot(window, "mode_buttons_after_cw_tap.png");
    qInfo().noquote() << "Mode buttons before and after the board reset, and after a CW tap:"
                      << shotPath("mode_buttons_before_board_reset.png")
                      << shotPath("mode_buttons_after_board_reset.png")
                      << shotPath("mode_buttons_after_cw_tap.png");

    QVERIFY(looksDrawn(before) && looksDrawn(after) && looksDrawn(cwTapped));
    for (QPushButton *button : {dll, cw}) {
        const QPoint face = button->mapTo(&window, QPoint(button->width() / 8, button->height() / 4));
        QVERIFY2(before.pixel(face) == after.pixel(face), qPrintable(button->objectName()));
        QVERIFY2(after.pixel(face) != cwTapped.pixel(face), qPrintable(button->objectName()));
    }
}

void OperatingScreensTest::rf_button_before_the_late_reply_box_data()
{
    QTest::addColumn<bool>("startOn"); // RF on before the tap whose reply is late
    QTest::newRow("RF off, the RF-on reply late") << false;
    QTest::newRow("RF on, the RF-off reply late") << true;
}

// The tap's reply comes 1500 ms late: the program blocks about a second before "Packet Loss Detected!"
// opens. Taken from the screen when the request reaches the board (the program is blocked then), the RF
// button shows the state held before the tap, face and text alike, pixel for pixel as it shows that
// state settled; after the resend's reply it shows the state the board confirmed.
void OperatingScreensTest::rf_button_before_the_late_reply_box()
{
    QFETCH(bool, startOn);
    BoardWindow bw;
    QVERIFY(showThemed(bw, QString()));
    MainWindow &window = *bw.window;
    QPushButton *rf = window.ui->pushButton_RF_enable_1;
    const WId wid = window.winId();
    const QRect face(rf->mapTo(&window, QPoint(0, 0)), rf->size());

    // Each settled face after an operator's tap, so focus and the rest look as after the late one.
    touch(rf);
    QTest::qWait(200);
    const QImage settledOn = onScreen(wid).copy(face);
    touch(rf);
    QTest::qWait(200);
    const QImage settledOff = onScreen(wid).copy(face);
    if (startOn) {
        touch(rf);
        QTest::qWait(200);
    }
    QCOMPARE(window.settings.RF_enabled, startOn);
    QVERIFY(settledOn != settledOff);

    const QString request = startOn ? "$ECS,1,0" : "$ECS,1,1";
    QMutex shotMutex;
    QImage beforeBox;
    bw.board->onRequest([&](const QString &line) {
        QMutexLocker lock(&shotMutex);
        if (line == request && beforeBox.isNull())
            beforeBox = onScreen(wid).copy(face);
    });
    bool boxSeen = false;
    bw.boxes.whileOpen = [&](const ModalBoxAcknowledger::Box &box) {
        boxSeen = boxSeen || box.title == "Packet Loss Detected!";
    };
    bw.board->queueReplyPieces("ECS", {QByteArray(), "$ECS,1,OK\r\n"}, 1500 * 1000);
    touch(rf);
    bw.board->onRequest(nullptr);
    QVERIFY(boxSeen);
    QCOMPARE(window.settings.RF_enabled, !startOn);
    QTest::qWait(200);
    const QImage afterReply = onScreen(wid).copy(face);

    const QString side = startOn ? "rf_on" : "rf_off";
    beforeBox.save(shotPath("rf_button_before_late_box_" + side + ".png"));
    afterReply.save(shotPath("rf_button_after_late_reply_" + side + ".png"));
    QVERIFY(!beforeBox.isNull());
    QVERIFY2(beforeBox == (startOn ? settledOn : settledOff), "before the box: not the held state");
    QVERIFY2(afterReply == (startOn ? settledOff : settledOn), "after the reply: not the confirmed state");
}

QTEST_MAIN(OperatingScreensTest)
#include "tst_operating_screens.moc"
