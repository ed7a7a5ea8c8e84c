// The reading labels keep their laid-out size (readingsizes.h) so a new reading repaints only its label.
// The running program against sgsim, with the style sheet and logo beside it, shown at 800 x 480: every
// page must look the same, pixel for pixel, with the sizes kept and with the labels live as the form
// made them (also after a unit switch, with the DLL lock shown and after the window was resized); the
// widest text each label can show must fit its kept size; and while RF is on and readings change, no
// layout request may reach any widget of the window.
#include "simwindow.h"

#include "mainwindow.h"
#include "readingsizes.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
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

const QString tickingConfig = QStringLiteral("continuous_readings_enabled = 1\npolling_rate_data = 50\n"
                                             "read_temperature = 3\ntarget_PA_type = 2\n");

// The first pixel where two pictures differ, for the failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QString("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QString("first difference at %1,%2").arg(x).arg(y);
    return QString();
}

// Counts the layout requests delivered to any widget of one window.
class LayoutRequestCounter : public QObject
{
public:
    explicit LayoutRequestCounter(QWidget *window) : window(window) { qApp->installEventFilter(this); }
    ~LayoutRequestCounter() override { qApp->removeEventFilter(this); }
    int count = 0;
    QStringList receivers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window) {
            ++count;
            receivers.append(watched->objectName());
        }
        return false;
    }

private:
    QWidget *window;
};

class ShownProgram
{
public:
    bool start(const QString &extra = QString())
    {
        installBeside("theme.css");
        installBeside("logo.png");
        if (!sw.start(tickingConfig + extra))
            return false;
        window = sw.window.get();
        ui = window->ui;
        window->resize(800, 480);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }
    // RF on at 40 dBm (10 W): the reflection is above the threshold, so every power label shows a number.
    bool switchRfOn()
    {
        sw.tap(ui->pushButton_power_dbm_1);
        sw.keys("4 0 OK");
        sw.tap(ui->pushButton_RF_enable_1);
        return waitUntil([&] { return ui->label_s11_value->text() != "-"; }, 5000);
    }
    QList<QLabel *> keptLabels() const
    {
        return {ui->label_power_forward, ui->label_power_reflected, ui->label_s11_value,
                ui->label_temperature_2};
    }
    // The window once every layout request of the last change has been handled.
    QImage picture()
    {
        QTest::qWait(50);
        return window->grab().toImage();
    }
    // Pictures the window with the sizes kept, with the labels live as the form made them, and kept
    // again (taking the sizes again must give the same picture); what differs, or nothing. The live
    // picture is made from outside: the keeper is taken off the labels' pages, the labels get the size
    // bounds of a freshly built form back, and the layouts run by themselves; put back, the keeper
    // takes the sizes again at the page's next layout run.
    QString keptVersusLive(const QString &state)
    {
        const QImage kept = picture();
        QMainWindow formWindow;
        Ui::MainWindow form;
        form.setupUi(&formWindow);
        const QList<QLabel *> formLabels = {form.label_power_forward, form.label_power_reflected,
                                            form.label_s11_value, form.label_temperature_2};
        const QList<QLabel *> labels = keptLabels();
        for (int i = 0; i < labels.size(); ++i) {
            labels[i]->parentWidget()->removeEventFilter(window->reading_sizes);
            labels[i]->setMinimumSize(formLabels[i]->minimumSize());
            labels[i]->setMaximumSize(formLabels[i]->maximumSize());
            // Every label computes its size hint afresh (QLabel widens a kept hint to its minimum).
            labels[i]->setIndent(labels[i]->indent());
        }
        const QImage live = picture();
        for (QLabel *label : labels) {
            label->parentWidget()->installEventFilter(window->reading_sizes);
            QCoreApplication::postEvent(label->parentWidget(), new QEvent(QEvent::LayoutRequest));
        }
        const QImage keptAgain = picture();
        QString error;
        if (kept != live)
            error = state + ": kept and live differ, " + firstDifference(kept, live);
        else if (kept != keptAgain)
            error = state + ": kept again differs, " + firstDifference(kept, keptAgain);
        if (!error.isEmpty()) {
            const QString base =
                QCoreApplication::applicationDirPath() + "/" + QString(state).replace(' ', '_');
            kept.save(base + "_kept.png");
            live.save(base + "_live.png");
            keptAgain.save(base + "_kept_again.png");
        }
        return error;
    }
    SimWindow sw{SimWindow::Base::Operating};
    MainWindow *window = nullptr;
    Ui::MainWindow *ui = nullptr;
};

} // namespace

class ReadingSizesTest : public QObject
{
    Q_OBJECT
private slots:
    void every_page_looks_the_same_with_the_sizes_kept();
    void the_widest_reading_texts_fit_the_kept_sizes();
    void a_new_reading_relays_out_nothing();
};

void ReadingSizesTest::every_page_looks_the_same_with_the_sizes_kept()
{
    ShownProgram p;
    QVERIFY(p.start());
    QVERIFY(p.switchRfOn());
    Ui::MainWindow *ui = p.ui;
    // Still pictures: the readings stop, so both pictures of a state show the same numbers.
    p.window->readings_timer->stop();

    auto compareKeptAndLive = [&](const QString &state) {
        const QString error = p.keptVersusLive(state);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (QLabel *label : p.keptLabels())
            if (label->isVisible())
                QVERIFY2(label->minimumSize() == label->maximumSize(),
                         qPrintable(state + ": " + label->objectName() + " is not kept"));
    };

    for (int i = 0; i < ui->stackedWidget_3->count(); ++i) {
        ui->stackedWidget_3->setCurrentIndex(i);
        compareKeptAndLive("page " + ui->stackedWidget_3->currentWidget()->objectName());
    }
    ui->stackedWidget_3->setCurrentWidget(ui->Main_page);
    for (int i = 0; i < ui->stackedWidget->count(); ++i) {
        ui->stackedWidget->setCurrentIndex(i);
        compareKeptAndLive("main page with " + ui->stackedWidget->currentWidget()->objectName());
    }
    ui->stackedWidget->setCurrentIndex(0);

    // dBm and dB: other unit texts and the "S11:" title change the row the power labels share.
    p.sw.tap(ui->pushButton_unit_S11_1);
    p.window->get_PowerInOut();
    QCOMPARE(ui->pushButton_unit_S11_1->text(), QStringLiteral("dB"));
    compareKeptAndLive("dBm units");
    p.sw.tap(ui->pushButton_unit_S11_1);

    // The DLL lock line shown above the temperature (as DLL mode shows it), with its frequency.
    ui->label_DLL_frequency_lock_1->show();
    ui->label_DLL_frequency_lock_2->show();
    ui->label_DLL_frequency_lock_3->show();
    ui->label_DLL_frequency_lock_2->setText("2450.125");
    compareKeptAndLive("DLL lock shown");
    ui->label_DLL_frequency_lock_1->hide();
    ui->label_DLL_frequency_lock_2->hide();
    ui->label_DLL_frequency_lock_3->hide();

    // A resizable window (not full screen): larger, then back to its size; the kept sizes follow.
    p.window->resize(1024, 600);
    QVERIFY(waitUntil([&] { return p.window->size() == QSize(1024, 600); }, 5000));
    compareKeptAndLive("window at 1024 x 600");
    p.window->resize(800, 480);
    QVERIFY(waitUntil([&] { return p.window->size() == QSize(800, 480); }, 5000));
    compareKeptAndLive("window back at 800 x 480");
}

// The widest texts the readings can show keep the kept sizes: a label whose size hint fits its kept
// size, having had room beyond its hint, is drawn as a live label would be, and the live layout would
// not have moved anything for it. A text wider than that takes the sizes again, as the live layout
// would make room for it, and the window then looks as with live labels.
void ReadingSizesTest::the_widest_reading_texts_fit_the_kept_sizes()
{
    ShownProgram p;
    QVERIFY(p.start());
    QVERIFY(p.switchRfOn());
    Ui::MainWindow *ui = p.ui;
    ReadingSizes &sizes = *p.window->reading_sizes;
    p.window->readings_timer->stop();
    p.picture();

    // Power in watt up to four times the 250 W the limits allow (under PWM the averaged reading is
    // raised back to the pulse power, which is the set point), in dBm down to -99.9; S11 in
    // dB or a reflection of 100 %; a PA temperature of three digits either side of zero.
    const QStringList powers = {"999.9", "-99.9", "60.0", "-"};
    const QList<QPair<QLabel *, QStringList>> widest = {
        {ui->label_power_forward, powers},
        {ui->label_power_reflected, powers},
        {ui->label_s11_value, {"-99.9", "100", "-0.0", "-"}},
        {ui->label_temperature_2, {"-100.0", "999.9", "100.0"}},
    };
    for (const auto &row : widest) {
        QLabel *label = row.first;
        QVERIFY2(label->minimumSize() == label->maximumSize(),
                 qPrintable(label->objectName() + " is not kept"));
        const QSize keptSize = label->size();
        for (const QString &text : row.second) {
            sizes.setText(label, text);
            QVERIFY2(label->size() == keptSize && label->minimumSize() == label->maximumSize(),
                     qPrintable(QString("%1 \"%2\" did not keep the size").arg(label->objectName(), text)));
        }
    }
    // With the widest texts shown (each list starts with its widest), the window looks as with live labels.
    for (const auto &row : widest)
        sizes.setText(row.first, row.second.first());
    QString error = p.keptVersusLive("widest texts");
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Beyond: 10 kW in the forward label (-100.0 dBm is also wider than its room at 800 x 480). The
    // label grows as the live layout makes it and, with no room beyond its text, stays live; back at a
    // short text it gives the room back and is kept again.
    const QSize before = ui->label_power_forward->size();
    sizes.setText(ui->label_power_forward, "10000.0");
    error = p.keptVersusLive("10 kW");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(ui->label_power_forward->width() > before.width());
    sizes.setText(ui->label_power_forward, "9.9");
    error = p.keptVersusLive("back at 9.9 W");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(ui->label_power_forward->size(), before);
    QVERIFY(ui->label_power_forward->minimumSize() == ui->label_power_forward->maximumSize());
}

void ReadingSizesTest::a_new_reading_relays_out_nothing()
{
    ShownProgram p;
    QVERIFY(p.start());
    QVERIFY(p.switchRfOn());
    Ui::MainWindow *ui = p.ui;
    // Past the layout requests of the RF switch and the first readings.
    QTest::qWait(300);

    LayoutRequestCounter counter(p.window);
    // sgsim's detectors and temperature carry noise: the readings change from tick to tick.
    int changes = 0;
    QString last = ui->label_power_forward->text() + ui->label_temperature_2->text();
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(60);
        const QString now = ui->label_power_forward->text() + ui->label_temperature_2->text();
        if (now != last)
            ++changes;
        last = now;
    }
    QVERIFY2(changes >= 2, qPrintable(QString("only %1 changes of the readings").arg(changes)));
    QVERIFY2(counter.count == 0,
             qPrintable(
                 QString("%1 layout requests, to %2").arg(counter.count).arg(counter.receivers.join(", "))));
}

QTEST_MAIN(ReadingSizesTest)
#include "tst_reading_sizes.moc"
