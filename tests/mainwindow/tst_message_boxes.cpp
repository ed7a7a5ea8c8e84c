// The program's message boxes on the touch screen: the real MainWindow against sgsim with an old
// firmware, so the start-up shows its firmware warning (the longest text of the program's boxes), with
// the theme's message-box rules applied to the application as rf-control's entry point applies them.
// The box is measured and photographed (message_box_firmware.png beside the test) before it is
// acknowledged; it must draw a frame of its own, as there is no window manager on the kiosk.
#include "mainwindow.h"
#include "simulator.h"
#include "theme.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The target's screen; the box must fit it whole, with room left for a window manager's title bar.
const QSize targetScreen(800, 480);
const int titleBarAllowance = 40;

// What the box looked like while it waited for the operator.
struct SeenBox
{
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttonTexts;
    QSize buttonSize;
    int textPixelSize = 0;
    int buttonTextPixelSize = 0;
    bool modal = false;
    QRect geometry;
    QRect screen;
    bool pictureSaved = false;
    // Whether each edge of the picture differs from the box's face just inside it: the box draws a
    // frame of its own (the kiosk has no window manager to draw one).
    bool framed = false;
};

bool hasFrame(const QImage &picture)
{
    if (picture.width() < 20 || picture.height() < 20)
        return false;
    const int w = picture.width(), h = picture.height();
    const QRgb face = picture.pixel(8, h / 2);
    return picture.pixel(0, h / 2) != face && picture.pixel(w - 1, h / 2) != face &&
           picture.pixel(w / 2, 0) != face && picture.pixel(w / 2, h - 1) != face &&
           picture.pixel(w - 9, h / 2 - 30) == face;
}

} // namespace

class MessageBoxesTest : public QObject
{
    Q_OBJECT
private slots:
    void firmwareWarning_isTouchSizedAndCentred();
};

void MessageBoxesTest::firmwareWarning_isTouchSizedAndCentred()
{
    const QString here = QCoreApplication::applicationDirPath();
    QFile::remove(here + "/theme.css");
    QVERIFY(QFile::copy(qEnvironmentVariable("RFC_BIN_DIR") + "/theme.css", here + "/theme.css"));
    const QString rules = messageBoxRules(readTheme());
    QVERIFY2(rules.contains("QMessageBox QPushButton"), qPrintable(rules));
    qApp->setStyleSheet(rules);

    SimulatorProcess board({"--firmware", "1.5.0.0"});
    QVERIFY(board.start());
    QFile config(here + "/config.txt");
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(
        ("fullscreen_enabled = 0\ncontinuous_readings_enabled = 0\nHALQ_port_1 = " + board.linkPath() + "\n")
            .toUtf8());
    config.close();

    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("rfcSeen").toBool())
            return;
        box->setProperty("rfcSeen", true);
        if (seen.seen) { // a later box: only the first is measured
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->done(0);
            return;
        }
        seen.seen = true;
        // Let the box finish its layout and be drawn once before measuring it (the wait's own event
        // loop runs this timer again: the flag above keeps that call out).
        QTest::qWait(50);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            seen.buttonTexts << b->text();
        QAbstractButton *ok = box->buttons().value(0);
        seen.buttonSize = ok ? ok->size() : QSize();
        seen.buttonTextPixelSize = ok ? QFontInfo(ok->font()).pixelSize() : 0;
        if (auto *label = box->findChild<QLabel *>("qt_msgbox_label"))
            seen.textPixelSize = QFontInfo(label->font()).pixelSize();
        seen.modal = box->isModal();
        seen.geometry = box->frameGeometry();
        seen.screen = box->screen()->availableGeometry();
        const QImage picture = box->grab().toImage();
        seen.pictureSaved = picture.save(here + "/message_box_firmware.png");
        seen.framed = hasFrame(picture);
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->done(0);
    });
    poll.start();
    auto window = std::make_unique<MainWindow>();
    poll.stop();

    QVERIFY2(seen.seen, "no message box appeared during the start-up");
    // Only the look changes: title, icon, the one OK button and the modality are the program's own.
    QCOMPARE(seen.title, QStringLiteral("Software imcompatibility"));
    QVERIFY(seen.text.startsWith("The current firmware version is unsupported"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttonTexts, QStringList{"OK"});
    QVERIFY(seen.modal);

    // Touch-sized: an OK button of at least 120 x 48, text no smaller than the form's labels.
    QVERIFY2(
        seen.buttonSize.width() >= 120 && seen.buttonSize.height() >= 48,
        qPrintable(QString("OK button %1 x %2").arg(seen.buttonSize.width()).arg(seen.buttonSize.height())));
    Ui::MainWindow *ui = window->ui;
    int largestLabel = 0;
    for (QLabel *label : {ui->freq_label, ui->pwr_watt_label, ui->label_error_1,
                          ui->forward_power_title_label, ui->RCM_label, ui->label_power_control_mode_1})
        largestLabel = qMax(largestLabel, QFontInfo(label->font()).pixelSize());
    QVERIFY2(
        seen.textPixelSize >= largestLabel,
        qPrintable(
            QString("box text %1 px, form labels up to %2 px").arg(seen.textPixelSize).arg(largestLabel)));
    QVERIFY(seen.buttonTextPixelSize >= largestLabel);

    // Whole on the target's screen, centred on the screen it is shown on.
    QVERIFY2(seen.geometry.width() <= targetScreen.width() &&
                 seen.geometry.height() <= targetScreen.height() - titleBarAllowance,
             qPrintable(QString("box %1 x %2").arg(seen.geometry.width()).arg(seen.geometry.height())));
    QVERIFY2(qAbs(seen.geometry.center().x() - seen.screen.center().x()) <= 1 &&
                 qAbs(seen.geometry.center().y() - seen.screen.center().y()) <= 1,
             qPrintable(QString("box at %1,%2 size %3 x %4 on a screen of %5 x %6")
                            .arg(seen.geometry.x())
                            .arg(seen.geometry.y())
                            .arg(seen.geometry.width())
                            .arg(seen.geometry.height())
                            .arg(seen.screen.width())
                            .arg(seen.screen.height())));
    QVERIFY(seen.pictureSaved);
    QVERIFY2(seen.framed, "the box has no frame of its own");
}

QTEST_MAIN(MessageBoxesTest)
#include "tst_message_boxes.moc"
