// Screenshots of the running program against sgsim, with the style sheet and logo installed beside it:
// the main page while RF is on and readings arrive, and the keypad open on the frequency. The images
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

QImage shot(MainWindow &window, const QString &name)
{
    const QImage image = window.grab().toImage();
    image.save(QCoreApplication::applicationDirPath() + "/" + name);
    return image;
}

} // namespace

class OperatingScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void main_page_with_rf_on_and_keypad_on_the_frequency();
};

void OperatingScreensTest::main_page_with_rf_on_and_keypad_on_the_frequency()
{
    installBeside("theme.css");
    installBeside("logo.png");
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start("continuous_readings_enabled = 1\npolling_rate_data = 100\nread_temperature = 3\n"
                     "target_PA_type = -1\n"));
    MainWindow &window = *sw.window;
    Ui::MainWindow *ui = window.ui;
    window.resize(800, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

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

QTEST_MAIN(OperatingScreensTest)
#include "tst_operating_screens.moc"
