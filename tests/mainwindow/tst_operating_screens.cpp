// Screenshots of the running program against sgsim, with the style sheet and logo installed beside it:
// the main page while RF is on and readings arrive, the keypad open on the frequency, and the RF button
// and the mode buttons before and after the board resets by itself. The images
// are written to the test's folder for a person to look at; the checks make sure they show the state.
#include "simwindow.h"

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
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
bool showThemed(SimWindow &sw, const QString &config)
{
    installBeside("theme.css");
    installBeside("logo.png");
    if (!sw.start(config))
        return false;
    sw.window->resize(800, 480);
    sw.window->show();
    return QTest::qWaitForWindowExposed(sw.window.get());
}

} // namespace

class OperatingScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void main_page_with_rf_on_and_keypad_on_the_frequency();
    void rf_button_before_and_after_a_board_reset();
    void mode_buttons_before_and_after_a_board_reset();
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

// DLL configured on, then the board resets by itself and comes back with DLL off: the restore sends no
// DLL request (the configuration and the controller agree), and the read-back turns the DLL button
// from its checked face to its unchecked one, CW the other way, and hides the lock labels.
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

    QVERIFY(sw.control("reset"));
    QVERIFY(waitUntil([&] { return ui->label_notification->text() == "A reset has occured"; }, 10000));
    QVERIFY(!dll->isChecked() && cw->isChecked());
    QVERIFY(!ui->label_DLL_frequency_lock_1->isVisible() && !ui->label_DLL_frequency_lock_2->isVisible());
    QTest::qWait(300);
    const QImage after = shot(window, "mode_buttons_after_board_reset.png");
    qInfo().noquote() << "Mode buttons before and after the board reset:"
                      << shotPath("mode_buttons_before_board_reset.png")
                      << shotPath("mode_buttons_after_board_reset.png");

    QVERIFY(looksDrawn(before) && looksDrawn(after));
    for (QPushButton *button : {dll, cw}) {
        const QPoint face = button->mapTo(&window, QPoint(button->width() / 8, button->height() / 4));
        QVERIFY2(before.pixel(face) != after.pixel(face), qPrintable(button->objectName()));
    }
}

QTEST_MAIN(OperatingScreensTest)
#include "tst_operating_screens.moc"
