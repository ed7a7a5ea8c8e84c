// The form laid out as the operator sees it: an 800 x 480 window under the offscreen platform, bare and
// with the run-time theme. Saves a picture of every page into RFC_SCREENSHOT_DIR (default: ./screens).
#include "formfixture.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QPainter>
#include <QProcessEnvironment>
#include <QtTest>

#include <cmath>

namespace {

const QSize windowSize(800, 480);
const int menuRowHeight = 58;
const int rowSpacing = 3; // vertical spacing of the central grid, between the menu row and the pages

// Geometry of a widget in window coordinates.
QRect inWindow(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

QString screenshotDir()
{
    const QString dir = QProcessEnvironment::systemEnvironment().value("RFC_SCREENSHOT_DIR",
                                                                       QDir::currentPath() + "/screens");
    QDir().mkpath(dir);
    return dir;
}

// Builds the window, optionally themed, shows it at 800 x 480 and waits until it is laid out.
class ShownForm
{
public:
    explicit ShownForm(bool themed)
    {
        if (themed)
            error = applyRuntimeLook(form);
        form.window.resize(windowSize);
        form.window.show();
        exposed = QTest::qWaitForWindowExposed(&form.window, 10000);
    }
    void showPage(QStackedWidget *stack, QWidget *page)
    {
        stack->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }
    FormWindow form;
    QString error;
    bool exposed = false;
};

// What the controller hides at start-up in CW mode with normal power control: banners, DLL lock and
// temperature, the PWM, DLL and ALL extras and the other power-control rows.
void hideWhatStartsHidden(Ui_MainWindow &ui)
{
    const QList<QWidget *> hiddenAtStart = {ui.label_DLL_frequency_lock_1,
                                            ui.label_DLL_frequency_lock_2,
                                            ui.label_DLL_frequency_lock_3,
                                            ui.label_temperature_1,
                                            ui.label_temperature_2,
                                            ui.label_temperature_3,
                                            ui.label_notification,
                                            ui.label_error_message,
                                            ui.menu_help_Button,
                                            ui.PWM_freq_label,
                                            ui.PWM_dc_label,
                                            ui.pushButton_PWM_frequency_1,
                                            ui.pushButton_PWM_duty_cycle_1,
                                            ui.DLL_stepFreq_label,
                                            ui.DLL_threshold_label,
                                            ui.pushButton_DLL_step_frequency_1,
                                            ui.pushButton_DLL_threshold_1,
                                            ui.ALL_threshold_label,
                                            ui.label_3,
                                            ui.pushButton_ALL_threshold_1,
                                            ui.label_power_Halq_dbm_1,
                                            ui.pushButton_power_Halq_dbm_1,
                                            ui.label_power_dbm_standalone_1,
                                            ui.pushButton_power_dbm_standalone_1,
                                            ui.label_VGA_attenuation_1,
                                            ui.pushButton_VGA_attenuation_1,
                                            ui.label_IQMod_magnitude_1,
                                            ui.pushButton_IQMod_magnitude_1};
    for (QWidget *w : hiddenAtStart)
        w->hide();
}

// Brings every page on the way from the window down to the widget to the front of its stack.
void bringToFront(QWidget *widget)
{
    for (QWidget *child = widget; child->parentWidget(); child = child->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget()))
            stack->setCurrentWidget(child);
    QCoreApplication::processEvents();
}

int colourDistance(QRgb a, QRgb b)
{
    const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
    return qRound(std::sqrt(double(r * r + g * g + bl * bl)));
}

// A button as drawn: its face (the commonest colour) and its text (inside the frame, the colour
// farthest from the face).
struct ButtonColours
{
    QRgb face = 0;
    QRgb text = 0;
};

ButtonColours coloursOf(QPushButton *button)
{
    const QImage image = button->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    ButtonColours colours;
    int most = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) {
            most = it.value();
            colours.face = it.key();
        }
    const int frame = 6; // margin and frame of the theme's buttons
    int farthest = -1;
    for (int y = frame; y < image.height() - frame; ++y)
        for (int x = frame; x < image.width() - frame; ++x) {
            const int d = colourDistance(image.pixel(x, y), colours.face);
            if (d > farthest) {
                farthest = d;
                colours.text = image.pixel(x, y);
            }
        }
    return colours;
}

// Dark pixels of a text drawn in black on white with the given font: how heavy the face is.
qint64 inkOf(const QFont &font, const QString &text)
{
    QImage image(400, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

} // namespace

class TestFormLayout : public QObject
{
    Q_OBJECT

private slots:
    void looks_data()
    {
        QTest::addColumn<bool>("themed");
        QTest::newRow("bare") << false;
        QTest::newRow("themed") << true;
    }

    void windowLaysOutAt800x480WithA58PixelMenuRow_data() { looks_data(); }
    void windowLaysOutAt800x480WithA58PixelMenuRow()
    {
        QFETCH(bool, themed);
        ShownForm shown(themed);
        QVERIFY2(shown.error.isEmpty(), qPrintable(shown.error));
        QVERIFY(shown.exposed);
        const Ui_MainWindow &ui = shown.form.ui;

        QCOMPARE(shown.form.window.size(), windowSize);
        const QList<QPushButton *> menu = {ui.menu_home_Button,  ui.menu_ALL_Button,      ui.menu_DLL_Button,
                                           ui.menu_sweep_Button, ui.menu_settings_Button, ui.menu_help_Button,
                                           ui.menu_power_Button};
        int left = -1;
        for (QPushButton *b : menu) {
            const QRect r = inWindow(b);
            QCOMPARE(r.top(), 0);
            QCOMPARE(r.height(), menuRowHeight);
            QVERIFY2(r.left() > left, qPrintable(b->objectName() + " is out of order"));
            left = r.left();
        }
        QCOMPARE(inWindow(ui.menu_home_Button).left(), 0);
        QCOMPARE(inWindow(ui.menu_power_Button), QRect(windowSize.width() - 79, 0, 79, menuRowHeight));

        // The page stack fills the rest of the window below the menu row.
        QCOMPARE(inWindow(ui.stackedWidget_3), QRect(0, menuRowHeight + rowSpacing, windowSize.width(),
                                                     windowSize.height() - menuRowHeight - rowSpacing));
    }

    void mainPageKeepsControlsLeftKeypadRightReadingsAtTheBottom_data() { looks_data(); }
    void mainPageKeepsControlsLeftKeypadRightReadingsAtTheBottom()
    {
        QFETCH(bool, themed);
        ShownForm shown(themed);
        QVERIFY(shown.exposed);
        const Ui_MainWindow &ui = shown.form.ui;

        const QRect controls = inWindow(ui.stackedWidget);
        const QRect rfButtons = inWindow(ui.stackedWidget_4);
        const QRect keypad = inWindow(ui.stackedWidget_2);
        const QRect readings = inWindow(ui.label_power_forward);
        QCOMPARE(controls.left(), 0);
        QCOMPARE(controls.top(), menuRowHeight + rowSpacing);
        QVERIFY(rfButtons.top() > controls.bottom());
        QVERIFY(readings.top() > rfButtons.bottom());
        QCOMPARE(readings.bottom(), windowSize.height() - 1);
        QCOMPARE(readings.height(), 58);
        // The 3-pixel spacer column keeps the right-hand column clear of the left one.
        QVERIFY2(keypad.left() >= controls.right() + 1 + 3, qPrintable(QString::number(keypad.left())));
        QCOMPARE(keypad.right(), windowSize.width() - 1);
        QVERIFY(ui.numpad_page->isVisible());

        // Mode buttons close the right-hand column at the bottom of the window.
        const QRect cw = inWindow(ui.pushButton_CW_enable_1);
        QCOMPARE(cw.bottom(), windowSize.height() - 1);
        QCOMPARE(cw.height(), 58);
        QVERIFY(inWindow(ui.label_error_2).bottom() < cw.top());
        QCOMPARE(inWindow(ui.pushButton_DLL_enable_1).right(), windowSize.width() - 1);
    }

    void accentLinesSitAtMidHeightBesideTheRfAndSweepButtons_data() { looks_data(); }
    void accentLinesSitAtMidHeightBesideTheRfAndSweepButtons()
    {
        QFETCH(bool, themed);
        ShownForm shown(themed);
        QVERIFY(shown.exposed);
        const Ui_MainWindow &ui = shown.form.ui;

        const QRect rf = ui.pushButton_RF_enable_1->geometry();
        const QRect sweep = ui.pushButton_SWP_execute_1->geometry();
        QVERIFY(rf.right() < sweep.left());
        for (QLabel *line : {ui.velkline_1, ui.velkline_2, ui.velkline_3}) {
            QCOMPARE(line->height(), 30);
            QCOMPARE(line->y(), 21); // 21 pixels of spacer above, 11 below
        }
        QVERIFY(ui.velkline_1->geometry().right() < rf.left());
        QVERIFY(ui.velkline_2->geometry().left() > rf.right());
        QVERIFY(ui.velkline_2->geometry().right() < sweep.left());
        QVERIFY(ui.velkline_3->geometry().left() > sweep.right());
        QVERIFY(rf.height() >= 62);
    }

    void keypadKeysFormTheirGrid_data() { looks_data(); }
    void keypadKeysFormTheirGrid()
    {
        QFETCH(bool, themed);
        ShownForm shown(themed);
        QVERIFY(shown.exposed);
        const Ui_MainWindow &ui = shown.form.ui;

        const QList<QList<QPushButton *>> rows = {
            {ui.numpadButton_7, ui.numpadButton_8, ui.numpadButton_9, ui.numpadButton_ok},
            {ui.numpadButton_4, ui.numpadButton_5, ui.numpadButton_6, ui.numpadButton_arrow_left,
             ui.numpadButton_arrow_right},
            {ui.numpadButton_1, ui.numpadButton_2, ui.numpadButton_3, ui.numpadButton_minus,
             ui.numpadButton_plus},
            {ui.numpadButton_0, ui.numpadButton_period, ui.numpadButton_backspace, ui.numpadButton_clear_all},
        };
        int previousTop = ui.numpadLabel_display->geometry().bottom();
        for (const QList<QPushButton *> &row : rows) {
            const int top = row.first()->y();
            QVERIFY2(top > previousTop, qPrintable(row.first()->objectName()));
            int previousRight = -1;
            for (QPushButton *key : row) {
                QCOMPARE(key->y(), top);
                QVERIFY2(key->x() > previousRight, qPrintable(key->objectName()));
                previousRight = key->geometry().right();
            }
            previousTop = top;
        }
        // OK and 0 span two key columns; the display row spans all five.
        const int keyWidth = ui.numpadButton_8->width();
        QVERIFY(ui.numpadButton_ok->width() >= 2 * keyWidth - 2);
        QVERIFY(ui.numpadButton_0->width() >= 2 * keyWidth - 2);
        QCOMPARE(ui.numpadButton_sign->x(), ui.numpadButton_7->x());
        QCOMPARE(ui.numpadLabel_unit->geometry().right(), ui.numpadButton_arrow_right->geometry().right());
    }

    void selectorButtonsNeverGrowWiderThan120_data() { looks_data(); }
    void selectorButtonsNeverGrowWiderThan120()
    {
        QFETCH(bool, themed);
        ShownForm shown(themed);
        QVERIFY(shown.exposed);
        const Ui_MainWindow &ui = shown.form.ui;
        shown.showPage(ui.stackedWidget_3, ui.Settings_page);

        const QList<QHBoxLayout *> rows = {ui.horizontalLayout_6, ui.horizontalLayout_7,
                                           ui.horizontalLayout_4, ui.horizontalLayout_5,
                                           ui.horizontalLayout_3};
        for (QHBoxLayout *row : rows) {
            QVERIFY(row->count() >= 3);
            for (int i = 1; i < row->count(); ++i) {
                QWidget *b = row->itemAt(i)->widget();
                QVERIFY2(b->width() <= 120, qPrintable(b->objectName()));
                QVERIFY2(b->height() >= 45, qPrintable(b->objectName()));
            }
        }
        // The two-line texts get the height of two lines.
        const QFontMetrics fm(ui.pushButton_PWM_triggering_free_running_1->font());
        QVERIFY(ui.pushButton_PWM_triggering_free_running_1->height() >= 2 * fm.height());
    }

    // A disabled button reads as disabled at a glance, whatever its enabled look: menu row, the white
    // value buttons of the control pages, keys, keypad keys and selectors, checked or not. Its face and
    // its text both change colour clearly, not by a shade.
    void disabledButtonsLookClearlyDifferentFromEnabledOnes_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("checked");
        QTest::newRow("menu row") << "menu_settings_Button" << false;
        QTest::newRow("menu row, open page") << "menu_home_Button" << true;
        QTest::newRow("value button, home page") << "pushButton_frequency_1" << false;
        QTest::newRow("value button, ALL page") << "pushButton_DVGA_attenuation_forward_1" << false;
        QTest::newRow("switch button, ALL page, on") << "pushButton_DVGA_amplifier_forward_1" << true;
        QTest::newRow("RF key") << "pushButton_RF_enable_1" << false;
        QTest::newRow("RF key, on") << "pushButton_RF_enable_1" << true;
        QTest::newRow("keypad key") << "numpadButton_period" << false;
        QTest::newRow("settings selector, chosen") << "pushButton_remote_command_USB_1" << true;
        QTest::newRow("settings selector") << "pushButton_remote_command_TCP_1" << false;
    }
    void disabledButtonsLookClearlyDifferentFromEnabledOnes()
    {
        QFETCH(QString, button);
        QFETCH(bool, checked);
        ShownForm shown(true);
        QVERIFY2(shown.error.isEmpty(), qPrintable(shown.error));
        QVERIFY(shown.exposed);
        auto *b = shown.form.window.findChild<QPushButton *>(button);
        QVERIFY(b);
        bringToFront(b);
        b->setCheckable(b->isCheckable() || checked);
        b->setChecked(checked);
        const ButtonColours enabled = coloursOf(b);
        b->setEnabled(false);
        const ButtonColours disabled = coloursOf(b);
        const int minimum = 60; // of 441, black to white
        QVERIFY2(colourDistance(enabled.face, disabled.face) >= minimum,
                 qPrintable(QString("faces %1 and %2").arg(enabled.face, 0, 16).arg(disabled.face, 0, 16)));
        QVERIFY2(colourDistance(enabled.text, disabled.text) >= minimum,
                 qPrintable(QString("texts %1 and %2").arg(enabled.text, 0, 16).arg(disabled.text, 0, 16)));
    }

    // The main page as remote command mode and amplifier mode leave it: the menu row and the frequency
    // and phase buttons disabled, beside live power buttons.
    void savesAPictureOfDisabledControls()
    {
        ShownForm shown(true);
        QVERIFY(shown.exposed);
        Ui_MainWindow &ui = shown.form.ui;
        hideWhatStartsHidden(ui);
        bringToFront(ui.pushButton_frequency_1);
        ui.menu_home_Button->setChecked(true);
        for (QPushButton *b :
             {ui.menu_home_Button, ui.menu_ALL_Button, ui.menu_DLL_Button, ui.menu_sweep_Button,
              ui.menu_settings_Button, ui.menu_help_Button, ui.menu_power_Button, ui.pushButton_frequency_1,
              ui.pushButton_phase_1, ui.pushButton_RF_enable_1})
            b->setEnabled(false);
        const QPixmap picture = shown.form.window.grab();
        QVERIFY(picture.save(screenshotDir() + "/main_disabled_controls.png", "PNG"));
    }

    // "Piboto Light" is drawn with the light face of its look-alike (resources/rf-control-fonts.conf), the
    // keypad's "Leelawadee UI Semilight" with Roboto, and labels without a family of their own keep the
    // application default.
    void formFontsGetTheirLookAlikes()
    {
        FormWindow form;
        const Ui_MainWindow &ui = form.ui;
        const QFontInfo value(ui.pushButton_frequency_1->font());
        QCOMPARE(ui.pushButton_frequency_1->font().family(), QStringLiteral("Piboto Light"));
        QCOMPARE(value.family(), QStringLiteral("Piboto Light"));
        QCOMPARE(value.styleName(), QStringLiteral("Light"));
        // Drawn lighter than the regular face of the same size, not merely named so.
        QFont regular(QStringLiteral("Roboto"));
        regular.setPointSize(ui.pushButton_frequency_1->font().pointSize());
        QCOMPARE(QFontInfo(regular).styleName(), QStringLiteral("Regular"));
        const QString text = QStringLiteral("2450.00 MHz");
        QVERIFY2(inkOf(ui.pushButton_frequency_1->font(), text) * 10 < inkOf(regular, text) * 9,
                 "the light face is not lighter than the regular one");

        const QFontInfo key(ui.numpadButton_7->font());
        QCOMPARE(key.family(), QStringLiteral("Roboto"));
        QCOMPARE(key.styleName(), QStringLiteral("Regular"));

        QCOMPARE(QFontInfo(ui.freq_label->font()).family(), QFontInfo(QApplication::font()).family());
        QCOMPARE(QFontInfo(ui.menu_home_Button->font()).family(), QFontInfo(QApplication::font()).family());
    }

    // Pictures of every page for a person to look at; the window must be shown at its size for each.
    void savesAPictureOfEveryPage()
    {
        ShownForm shown(true);
        QVERIFY2(shown.error.isEmpty(), qPrintable(shown.error));
        QVERIFY(shown.exposed);
        Ui_MainWindow &ui = shown.form.ui;
        const QString dir = screenshotDir();

        auto save = [&](const QString &name) {
            const QPixmap picture = shown.form.window.grab();
            QCOMPARE(picture.size(), windowSize);
            const QString path = dir + "/" + name + ".png";
            QVERIFY2(picture.save(path, "PNG"), qPrintable("cannot write " + path));
        };

        for (int i = 0; i < ui.stackedWidget_3->count(); ++i) {
            QWidget *page = ui.stackedWidget_3->widget(i);
            shown.showPage(ui.stackedWidget_3, page);
            save(QString("page_%1_%2").arg(i).arg(page->objectName()));
        }

        // The main page as the operator meets it after start-up in CW mode with normal power control: logo
        // shown, banners, DLL lock and temperature hidden, only frequency, phase and power on the home page.
        shown.showPage(ui.stackedWidget_3, ui.Main_page);
        shown.showPage(ui.stackedWidget_2, ui.logo_page);
        hideWhatStartsHidden(ui);
        const QList<QPushButton *> menuOfPage = {ui.menu_home_Button, ui.menu_DLL_Button, ui.menu_ALL_Button,
                                                 ui.menu_sweep_Button};
        for (int i = 0; i < ui.stackedWidget->count(); ++i) {
            QWidget *page = ui.stackedWidget->widget(i);
            for (QPushButton *b : menuOfPage)
                b->setChecked(b == menuOfPage.at(i));
            shown.showPage(ui.stackedWidget, page);
            save(QString("main_%1_%2").arg(i).arg(page->objectName()));
        }

        // RF on in PWM mode with a notification, the keypad open on a value.
        for (QPushButton *b : menuOfPage)
            b->setChecked(b == ui.menu_home_Button);
        shown.showPage(ui.stackedWidget, ui.home_controls_page);
        for (QWidget *w : {static_cast<QWidget *>(ui.PWM_freq_label), static_cast<QWidget *>(ui.PWM_dc_label),
                           static_cast<QWidget *>(ui.pushButton_PWM_frequency_1),
                           static_cast<QWidget *>(ui.pushButton_PWM_duty_cycle_1)})
            w->show();
        ui.pushButton_RF_enable_1->setChecked(true);
        ui.pushButton_RF_enable_1->setText("RF is ON");
        ui.pushButton_PWM_enable_1->setChecked(true);
        ui.pushButton_CW_enable_1->setChecked(false);
        ui.label_power_forward->setText("112.4");
        ui.label_power_reflected->setText("3.1");
        ui.label_s11_value->setText("2.8");
        ui.label_notification->setText("A reset has occured");
        ui.label_notification->show();
        save("main_rf_on_pwm");
        shown.showPage(ui.stackedWidget_2, ui.numpad_page);
        ui.pushButton_SWP_execute_1->setEnabled(false);
        save("main_keypad_sweep_disabled");
    }
};

QTEST_MAIN(TestFormLayout)
#include "tst_form_layout.moc"
