// The form's inventory and initial state: every member, object name and class, the texts that matter,
// the recurring widget kinds, grid positions, initial pages and check states, and the by-name slot binding.
#include "formfixture.h"

#include <QImage>
#include <QListWidgetItem>
#include <QTranslator>
#include <QtTest>

#include <memory>

// QTest data columns need a registered metatype; this declaration lets spacer pointers travel
// through the data tables of givesEverySpacerItsSizeAndPolicy, since QSpacerItem is not a QObject
// and gets no automatic registration.
Q_DECLARE_METATYPE(QSpacerItem *)

namespace {

// Widgets and layouts that carry an object name; Qt's own helpers (viewports, scroll bars, the main
// window's layout) do not count.
QList<QObject *> formObjects(QMainWindow *window)
{
    // findChildren searches the whole subtree, so objects nested inside pages, stacks and layouts
    // are all collected, not only direct children of the window.
    QList<QObject *> objects;
    // Objects without a name are skipped, and so are those whose name starts with the qt_ prefix;
    // these are the helper widgets Qt creates inside scroll areas and similar widgets.
    for (QObject *o : window->findChildren<QObject *>()) {
        const QString name = o->objectName();
        // The window's own layout is excluded by identity rather than by name. This keeps the
        // count tied to what the form itself creates, so a change in how QMainWindow names its
        // internal layout cannot move the totals.
        if (!name.isEmpty() && !name.startsWith("qt_") && o != window->layout())
            objects << o;
    }
    // The order follows findChildren. Callers only count, filter or iterate, so they never rely on
    // that order.
    return objects;
}

// Spacers are layout items, not QObjects, so findChildren cannot see them. They are reached by
// walking every layout under root and asking each item for its spacerItem.
QList<QSpacerItem *> spacersIn(QObject *root)
{
    // A spacer sits in exactly one layout, and each layout is visited once, so no spacer is listed
    // twice. The total of 32 in placesEvery32SpacersInALayout depends on that.
    QList<QSpacerItem *> spacers;
    // findChildren<QLayout *> returns nested layouts as well as top-level ones. A spacer inside,
    // for example, a grid inside a page is therefore still found.
    for (QLayout *layout : root->findChildren<QLayout *>())
        for (int i = 0; i < layout->count(); ++i)
            if (QSpacerItem *s = layout->itemAt(i)->spacerItem())
                spacers << s;
    // A spacer that was created but never added to a layout would not appear here. That is why
    // givesEverySpacerItsSizeAndPolicy also checks that each member spacer is contained in this
    // list.
    return spacers;
}

// Row, column and spans of the item that holds `target` (a widget, layout or spacer) in a grid.
bool gridPosition(QGridLayout *grid, const void *target, int position[4])
{
    // The items are scanned by index because getItemPosition needs the index of the item, not the
    // item itself.
    for (int i = 0; i < grid->count(); ++i) {
        // itemAt is only called for indices below count(), so it returns a valid item every time.
        QLayoutItem *item = grid->itemAt(i);
        // Each item holds exactly one of a widget, a layout or a spacer; the other two accessors
        // return null. Comparing all three lets one helper locate any kind of target. The target
        // must not be null, or it would equal the null result of a non-matching accessor.
        if (item->widget() == target || item->layout() == target || item->spacerItem() == target) {
            // The four slots are filled in the order row, column, row span, column span. For
            // example, verticalSpacer_5 in gridLayout_20 yields 0, 1, 3, 1.
            grid->getItemPosition(i, &position[0], &position[1], &position[2], &position[3]);
            // The first match wins. An item appears only once in a grid, so that match is also the
            // only one.
            return true;
        }
    }
    // position is left untouched when nothing matches. Callers must check the return value before
    // reading it, as placesItemsInTheirGridCells does through QVERIFY.
    return false;
}

// A translator that answers every text of the form with a marked copy and records what it was asked.
class RecordingTranslator : public QTranslator
{
public:
    // QCoreApplication consults installed translators through this override for every tr-style
    // lookup. Overriding it here captures each lookup that setupUi makes while the translator is
    // installed.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        // Only whether a disambiguation was passed is kept, not its text. The check in
        // passesEveryTextThroughTranslationInItsContext only needs to know that the form never
        // uses one.
        calls << Call{QString::fromUtf8(context), QString::fromUtf8(sourceText), disambiguation != nullptr,
                      n};
        // Returning a non-empty answer for every source text means that every text which went
        // through translation shows the marker at its start. A text that reached the widget any
        // other way lacks it.
        return QString(marker) + QString::fromUtf8(sourceText);
    }
    // A plain QTranslator with nothing loaded reports itself empty. This one answers every text
    // without loading a file, so it claims to hold content.
    bool isEmpty() const override { return false; }

    // One Call is recorded per translate invocation, in call order, including duplicates.
    struct Call
    {
        QString context;
        QString source;
        // This is true when a non-null disambiguation pointer was passed, even if that string is
        // empty.
        bool disambiguated;
        // This is the plural count as passed. The default of -1 means no plural form was
        // requested.
        int n;
    };
    // The field is mutable because translate is a const override and still has to append to the
    // log.
    mutable QList<Call> calls;
    // This prefix is placed before every answered text. It is compared with startsWith on widget
    // texts and on the window title.
    static constexpr const char *marker = "\u00bb";
};

// The recurring widget kinds of the form, with what each one fixes.
struct Kind
{
    // An empty family means the widget is expected to use QApplication's default font family,
    // which is resolved at comparison time in givesEachWidgetItsKind.
    QString family; // empty: the application's family
    // Point sizes are compared exactly, so a kind with size 1 (the spacer labels) really expects a
    // 1-point font.
    int pointSize;
    // This is compared with minimumSize. A zero component means no minimum in that direction.
    QSize minimum;
    // This is compared with maximumSize. noLimit stands for the default, unconstrained maximum.
    QSize maximum;
    QSizePolicy::Policy horizontal;
    QSizePolicy::Policy vertical;
    // This is checked only when the widget is a QPushButton. For labels the value is ignored.
    bool checkable;
    // An empty alignment skips the check, so a kind that is only about size and font does not need
    // to list one.
    Qt::Alignment alignment; // labels only; 0: not checked
    // A negative margin skips the check, while 0 is compared. For example, "row label" demands
    // exactly 0 and "reading title" demands 3.
    int margin;              // labels only; -1: not checked
};

// QWIDGETSIZE_MAX is the maximum a QWidget has when no maximum was ever set, so comparing against
// it checks that nothing limits that direction.
const int noLimit = QWIDGETSIZE_MAX;
// This includes both AlignRight and AlignTrailing because the comparison with QLabel::alignment is
// exact, and the form sets both flags.
const Qt::Alignment rightCentre = Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter;
// Leading plus Left, vertically centred, is the exact flag set the form uses for left-centred
// text. A label that had only AlignLeft would not compare equal.
const Qt::Alignment leftCentre = Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter;
// This is the bottom-aligned variant used for reading titles, so a title sits on the bottom edge
// of its cell above the value row.
const Qt::Alignment leftBottom = Qt::AlignLeading | Qt::AlignLeft | Qt::AlignBottom;

using P = QSizePolicy;
// The keys are looked up by exact string from the data rows of givesEachWidgetItsKind. A misspelt
// key there yields a default-constructed Kind, and the row then fails on its first comparison.
const QMap<QString, Kind> kinds = {
    {"value button",
     {"Piboto Light", 20, {122, 0}, {noLimit, noLimit}, P::MinimumExpanding, P::Expanding, false, {}, -1}},
    {"amplifier button",
     {"Piboto Light", 20, {122, 0}, {noLimit, noLimit}, P::MinimumExpanding, P::Expanding, true, {}, -1}},
    {"parameter label",
     {"", 13, {75, 0}, {noLimit, noLimit}, P::MinimumExpanding, P::Expanding, false, rightCentre, 5}},
    {"key",
     {"Leelawadee UI Semilight",
      20,
      {25, 25},
      {noLimit, noLimit},
      P::MinimumExpanding,
      P::MinimumExpanding,
      false,
      {},
      -1}},
    {"menu button", {"", 16, {0, 58}, {noLimit, noLimit}, P::MinimumExpanding, P::Preferred, true, {}, -1}},
    {"mode button", {"", 15, {76, 58}, {noLimit, 58}, P::MinimumExpanding, P::Fixed, true, {}, -1}},
    {"selector button", {"", 16, {0, 45}, {120, noLimit}, P::Minimum, P::Fixed, true, {}, -1}},
    {"row label", {"", 16, {0, 0}, {noLimit, 60}, P::Preferred, P::Fixed, false, {}, 0}},
    {"reading title", {"", 15, {0, 0}, {noLimit, 58}, P::MinimumExpanding, P::Minimum, false, leftBottom, 3}},
    {"reading value",
     {"", 18, {0, 58}, {noLimit, 58}, P::MinimumExpanding, P::Minimum, false, rightCentre, 3}},
    {"unit button", {"", 18, {62, 58}, {64, 58}, P::Fixed, P::Fixed, true, {}, -1}},
    {"power menu button", {"", 24, {214, 57}, {noLimit, noLimit}, P::Expanding, P::Expanding, false, {}, -1}},
    {"background label",
     {"", 18, {0, 0}, {noLimit, noLimit}, P::Expanding, P::Expanding, false, rightCentre, -1}},
    {"spacer label",
     {"", 1, {0, 0}, {noLimit, noLimit}, P::Expanding, P::MinimumExpanding, false, rightCentre, -1}},
    {"big button", {"", 25, {157, 60}, {noLimit, 120}, P::Expanding, P::Fixed, true, {}, -1}},
};

} // namespace

// The slots run in declaration order on one shared form built in initTestCase. Tests that click,
// type or need translation build their own FormWindow so that the shared one keeps its start
// state.
class TestForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<FormWindow> form;

private slots:
    // initTestCase runs once before every other slot, so every test that reads form sees the same
    // freshly built window.
    void initTestCase() { form = std::make_unique<FormWindow>(); }

    // 318 pointers are 286 named objects plus 32 spacers. Any member that is not a pointer, or any
    // extra member, changes the size and fails this check.
    void holdsOnePointerPerObjectAndNothingElse() { QCOMPARE(sizeof(Ui_MainWindow), 318 * sizeof(void *)); }

    // The class counts add up to 286, the same total namesNoObjectBeyondTheMembers expects: 17 + 4
    // + 96 + 124 + 1 + 1 + 1 + 1 + 25 + 14 + 2.
    void countsObjectsPerClass_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("count");
        // QWidget counts only objects whose exact class is QWidget, such as pages and the central
        // widget. Subclasses are counted under their own names, not here.
        QTest::newRow("QWidget") << "QWidget" << 17;
        QTest::newRow("QStackedWidget") << "QStackedWidget" << 4;
        QTest::newRow("QPushButton") << "QPushButton" << 96;
        QTest::newRow("QLabel") << "QLabel" << 124;
        QTest::newRow("QPlainTextEdit") << "QPlainTextEdit" << 1;
        QTest::newRow("QTextBrowser") << "QTextBrowser" << 1;
        QTest::newRow("QListWidget") << "QListWidget" << 1;
        QTest::newRow("QCustomPlot") << "QCustomPlot" << 1;
        QTest::newRow("QGridLayout") << "QGridLayout" << 25;
        QTest::newRow("QHBoxLayout") << "QHBoxLayout" << 14;
        QTest::newRow("QVBoxLayout") << "QVBoxLayout" << 2;
    }
    // The class name is compared exactly rather than with inherits(). A QTextBrowser is therefore
    // counted once, under its own row, and never again under a base class row.
    void countsObjectsPerClass()
    {
        QFETCH(QString, className);
        QFETCH(int, count);
        // The counter starts at zero per data row, since each row names one class.
        int found = 0;
        for (QObject *o : formObjects(&form->window))
            if (className == o->metaObject()->className())
                ++found;
        // A row fails if any widget of that class is added, removed or changed to another class.
        QCOMPARE(found, count);
    }

    // 32 is also the number of rows in givesEverySpacerItsSizeAndPolicy_data, and it is subtracted
    // from 318 in namesNoObjectBeyondTheMembers.
    void placesEvery32SpacersInALayout() { QCOMPARE(spacersIn(&form->window).size(), 32); }

    // Each row pairs a member pointer with its own member name as a string. This ties every member
    // to an object name equal to that member's name.
    void namesEveryObjectAfterItsMember_data()
    {
        // The column type is QObject *, so widgets and layouts of every class can share one column
        // once the macro casts them.
        QTest::addColumn<QObject *>("object");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        // This reads the shared form built in initTestCase, which already exists when QTest calls
        // the data function.
        const Ui_MainWindow &ui = form->ui;
// #member turns the member name into both the row tag and the expected object name. Renaming a
// member without renaming the object, or the reverse, fails its row.
#define OBJ(member, cls)                                                                                     \
    QTest::newRow(#member) << static_cast<QObject *>(ui.member) << QString(#member) << QString(cls)
        // clang-format off
    // centralWidget
    OBJ(centralWidget, "QWidget"); OBJ(gridLayout_16, "QGridLayout"); OBJ(horizontalLayout, "QHBoxLayout");
    OBJ(menu_home_Button, "QPushButton"); OBJ(menu_ALL_Button, "QPushButton");
    OBJ(menu_DLL_Button, "QPushButton"); OBJ(menu_sweep_Button, "QPushButton");
    OBJ(menu_settings_Button, "QPushButton"); OBJ(menu_help_Button, "QPushButton");
    OBJ(menu_power_Button, "QPushButton"); OBJ(stackedWidget_3, "QStackedWidget");
    // Main_page
    OBJ(Main_page, "QWidget"); OBJ(gridLayout_20, "QGridLayout"); OBJ(stackedWidget, "QStackedWidget");
    // home_controls_page
    OBJ(home_controls_page, "QWidget"); OBJ(gridLayout_22, "QGridLayout");
    OBJ(horizontalLayout_2, "QHBoxLayout"); OBJ(freq_label, "QLabel");
    OBJ(pushButton_frequency_1, "QPushButton"); OBJ(horizontalLayout_9, "QHBoxLayout");
    OBJ(phase_label, "QLabel"); OBJ(pushButton_phase_1, "QPushButton"); OBJ(gridLayout_2, "QGridLayout");
    OBJ(pwr_dbm_label, "QLabel"); OBJ(pushButton_power_dbm_1, "QPushButton"); OBJ(pwr_watt_label, "QLabel");
    OBJ(pushButton_power_watt_1, "QPushButton"); OBJ(label_power_Halq_dbm_1, "QLabel");
    OBJ(pushButton_power_Halq_dbm_1, "QPushButton"); OBJ(label_power_dbm_standalone_1, "QLabel");
    OBJ(pushButton_power_dbm_standalone_1, "QPushButton"); OBJ(label_VGA_attenuation_1, "QLabel");
    OBJ(pushButton_VGA_attenuation_1, "QPushButton"); OBJ(label_IQMod_magnitude_1, "QLabel");
    OBJ(pushButton_IQMod_magnitude_1, "QPushButton"); OBJ(PWM_freq_label, "QLabel");
    OBJ(pushButton_PWM_frequency_1, "QPushButton"); OBJ(PWM_dc_label, "QLabel");
    OBJ(pushButton_PWM_duty_cycle_1, "QPushButton"); OBJ(label_3, "QLabel");
    OBJ(ALL_threshold_label, "QLabel"); OBJ(pushButton_ALL_threshold_1, "QPushButton");
    OBJ(DLL_stepFreq_label, "QLabel"); OBJ(pushButton_DLL_step_frequency_1, "QPushButton");
    OBJ(DLL_threshold_label, "QLabel"); OBJ(pushButton_DLL_threshold_1, "QPushButton");
    // DLL_controls_page
    OBJ(DLL_controls_page, "QWidget"); OBJ(gridLayout_18, "QGridLayout");
    OBJ(DLL_freqLimit_DOWN_label, "QLabel"); OBJ(pushButton_DLL_frequency_limit_lower_1, "QPushButton");
    OBJ(DLL_power_dbm_label, "QLabel"); OBJ(pushButton_power_dbm_2, "QPushButton");
    OBJ(DLL_freqLimit_UP_label, "QLabel"); OBJ(pushButton_DLL_frequency_limit_upper_1, "QPushButton");
    OBJ(DLL_power_watt_label, "QLabel"); OBJ(pushButton_power_watt_2, "QPushButton");
    OBJ(DLL_start_freq_label, "QLabel"); OBJ(pushButton_DLL_start_frequency_1, "QPushButton");
    OBJ(DLL_main_delay_label, "QLabel"); OBJ(pushButton_DLL_main_delay_1, "QPushButton");
    OBJ(DLL_step_freq_label, "QLabel"); OBJ(pushButton_DLL_step_frequency_2, "QPushButton");
    OBJ(DLL_threshold_label_2, "QLabel"); OBJ(pushButton_DLL_threshold_2, "QPushButton");
    // ALL_controls_page
    OBJ(ALL_controls_page, "QWidget"); OBJ(gridLayout_3, "QGridLayout");
    OBJ(ALL_freqLimit_DOWN_label, "QLabel"); OBJ(pushButton_ALL_frequency_limit_lower_1, "QPushButton");
    OBJ(pushButton_ALL_reference_open, "QPushButton"); OBJ(ALL_freqLimit_UP_label, "QLabel");
    OBJ(pushButton_ALL_frequency_limit_upper_1, "QPushButton"); OBJ(ALL_threshold_label_2, "QLabel");
    OBJ(pushButton_ALL_threshold_2, "QPushButton"); OBJ(label_DVGA_attenuation_forward_1, "QLabel");
    OBJ(pushButton_DVGA_attenuation_forward_1, "QPushButton");
    OBJ(label_DVGA_attenuation_reflected_1, "QLabel");
    OBJ(pushButton_DVGA_attenuation_reflected_1, "QPushButton");
    OBJ(label_DVGA_amplifier_forward_1, "QLabel"); OBJ(pushButton_DVGA_amplifier_forward_1, "QPushButton");
    OBJ(label_DVGA_amplifier_reflected_1, "QLabel");
    OBJ(pushButton_DVGA_amplifier_reflected_1, "QPushButton");
    // sweep_controls_page
    OBJ(sweep_controls_page, "QWidget"); OBJ(gridLayout_12, "QGridLayout");
    OBJ(SWP_start_frequency_label, "QLabel"); OBJ(pushButton_SWP_start_frequency_1, "QPushButton");
    OBJ(SWP_power_dbm_label, "QLabel"); OBJ(pushButton_SWP_power_dbm_1, "QPushButton");
    OBJ(SWP_stop_frequency_label, "QLabel"); OBJ(pushButton_SWP_stop_frequency_1, "QPushButton");
    OBJ(SWP_power_watt_label, "QLabel"); OBJ(pushButton_SWP_power_watt_1, "QPushButton");
    OBJ(SWP_step_freq_label, "QLabel"); OBJ(pushButton_SWP_step_frequency_1, "QPushButton");
    OBJ(SWP_empty_label, "QLabel"); OBJ(stackedWidget_4, "QStackedWidget");
    // RF_button_page
    OBJ(RF_button_page, "QWidget"); OBJ(gridLayout_4, "QGridLayout"); OBJ(gridLayout_6, "QGridLayout");
    OBJ(pushButton_RF_enable_1, "QPushButton"); OBJ(pushButton_SWP_execute_1, "QPushButton");
    OBJ(velkline_1, "QLabel"); OBJ(velkline_2, "QLabel"); OBJ(velkline_3, "QLabel");
    // Sweep_button_page
    OBJ(Sweep_button_page, "QWidget"); OBJ(gridLayout_14, "QGridLayout"); OBJ(gridLayout_13, "QGridLayout");
    OBJ(velkline_4, "QLabel"); OBJ(SWP_toGraphScreen_button_2, "QPushButton"); OBJ(velkline_5, "QLabel");
    OBJ(gridLayout_7, "QGridLayout"); OBJ(forward_power_title_label, "QLabel");
    OBJ(reflected_power_title_label, "QLabel"); OBJ(S11_title_label, "QLabel");
    OBJ(label_power_forward, "QLabel"); OBJ(pushButton_unit_power_forward_1, "QPushButton");
    OBJ(label_power_reflected, "QLabel"); OBJ(pushButton_unit_power_reflected_1, "QPushButton");
    OBJ(label_s11_value, "QLabel"); OBJ(pushButton_unit_S11_1, "QPushButton");
    OBJ(gridLayout_15, "QGridLayout"); OBJ(stackedWidget_2, "QStackedWidget");
    // logo_page
    OBJ(logo_page, "QWidget"); OBJ(gridLayout_21, "QGridLayout"); OBJ(gridLayout_8, "QGridLayout");
    OBJ(logo_label, "QLabel"); OBJ(label_DLL_frequency_lock_1, "QLabel");
    OBJ(label_DLL_frequency_lock_2, "QLabel"); OBJ(label_DLL_frequency_lock_3, "QLabel");
    OBJ(label_temperature_1, "QLabel"); OBJ(label_temperature_2, "QLabel");
    OBJ(label_temperature_3, "QLabel"); OBJ(label_notification, "QLabel"); OBJ(label_error_message, "QLabel");
    // numpad_page
    OBJ(numpad_page, "QWidget"); OBJ(gridLayout, "QGridLayout"); OBJ(horizontalLayout_8, "QHBoxLayout");
    OBJ(numpadButton_sign, "QPushButton"); OBJ(numpadLabel_display, "QLabel");
    OBJ(numpadLabel_unit, "QLabel"); OBJ(numpadButton_7, "QPushButton"); OBJ(numpadButton_8, "QPushButton");
    OBJ(numpadButton_9, "QPushButton"); OBJ(numpadButton_ok, "QPushButton");
    OBJ(numpadButton_4, "QPushButton"); OBJ(numpadButton_5, "QPushButton");
    OBJ(numpadButton_6, "QPushButton"); OBJ(numpadButton_arrow_left, "QPushButton");
    OBJ(numpadButton_arrow_right, "QPushButton"); OBJ(numpadButton_1, "QPushButton");
    OBJ(numpadButton_2, "QPushButton"); OBJ(numpadButton_3, "QPushButton");
    OBJ(numpadButton_minus, "QPushButton"); OBJ(numpadButton_plus, "QPushButton");
    OBJ(numpadButton_0, "QPushButton"); OBJ(numpadButton_period, "QPushButton");
    OBJ(numpadButton_backspace, "QPushButton"); OBJ(numpadButton_clear_all, "QPushButton");
    OBJ(horizontalLayout_10, "QHBoxLayout"); OBJ(label_error_1, "QLabel"); OBJ(label_error_2, "QLabel");
    OBJ(horizontalLayout_11, "QHBoxLayout"); OBJ(pushButton_CW_enable_1, "QPushButton");
    OBJ(pushButton_PWM_enable_1, "QPushButton"); OBJ(pushButton_ALL_enable_1, "QPushButton");
    OBJ(pushButton_DLL_enable_1, "QPushButton");
    // Rotary_Encoder_page
    OBJ(Rotary_Encoder_page, "QWidget"); OBJ(verticalLayout_2, "QVBoxLayout");
    OBJ(minimalist_header, "QLabel"); OBJ(gridLayout_11, "QGridLayout"); OBJ(label_25, "QLabel");
    OBJ(label_16, "QLabel"); OBJ(label_23, "QLabel"); OBJ(label_10, "QLabel");
    OBJ(minimalist_label, "QLabel"); OBJ(minimalist_freq_label, "QLabel"); OBJ(minimalist_label_7, "QLabel");
    OBJ(label_12, "QLabel"); OBJ(label_11, "QLabel"); OBJ(minimalist_label_2, "QLabel");
    OBJ(minimalist_powerW_label, "QLabel"); OBJ(minimalist_label_8, "QLabel"); OBJ(label_13, "QLabel");
    OBJ(label_22, "QLabel"); OBJ(label_17, "QLabel"); OBJ(label_19, "QLabel");
    OBJ(minimalist_label_13, "QLabel"); OBJ(minimalist_label_3, "QLabel");
    OBJ(RF_enableButton_2, "QPushButton"); OBJ(minimalist_label_12, "QLabel");
    OBJ(minimalist_label_14, "QLabel"); OBJ(label_21, "QLabel"); OBJ(label_18, "QLabel");
    OBJ(label_20, "QLabel"); OBJ(minimalist_velkline, "QLabel"); OBJ(gridLayout_9, "QGridLayout");
    OBJ(label_8, "QLabel"); OBJ(label_9, "QLabel"); OBJ(label_7, "QLabel"); OBJ(minimalist_label_4, "QLabel");
    OBJ(forward_power_label_2, "QLabel"); OBJ(minimalist_label_11, "QLabel");
    OBJ(reflected_power_label_2, "QLabel"); OBJ(minimalist_label_10, "QLabel"); OBJ(S11_label_2, "QLabel");
    OBJ(minimalist_label_6, "QLabel"); OBJ(temperature_label_2, "QLabel"); OBJ(minimalist_label_5, "QLabel");
    // ALL_reference_page
    OBJ(ALL_reference_page, "QWidget"); OBJ(gridLayout_10, "QGridLayout");
    OBJ(pushButton_ALL_reference_back, "QPushButton"); OBJ(label_ALL_schematic, "QLabel");
    // Settings_page
    OBJ(Settings_page, "QWidget"); OBJ(gridLayout_41, "QGridLayout"); OBJ(horizontalLayout_6, "QHBoxLayout");
    OBJ(label_power_control_mode_1, "QLabel"); OBJ(pushButton_power_control_normal_1, "QPushButton");
    OBJ(pushButton_power_control_analog_1, "QPushButton");
    OBJ(pushButton_power_control_feedforward_1, "QPushButton");
    OBJ(pushButton_power_control_amplifier_1, "QPushButton"); OBJ(horizontalLayout_7, "QHBoxLayout");
    OBJ(External_triggering_label, "QLabel"); OBJ(pushButton_external_triggering_OFF_1, "QPushButton");
    OBJ(pushButton_external_triggering_ON_1, "QPushButton"); OBJ(horizontalLayout_4, "QHBoxLayout");
    OBJ(label_clock_source_1, "QLabel"); OBJ(pushButton_clock_source_standalone_1, "QPushButton");
    OBJ(pushButton_clock_source_master_1, "QPushButton");
    OBJ(pushButton_clock_source_slave_inline_1, "QPushButton");
    OBJ(pushButton_clock_source_slave_end_1, "QPushButton"); OBJ(horizontalLayout_5, "QHBoxLayout");
    OBJ(PWM_triggering_label, "QLabel"); OBJ(pushButton_PWM_triggering_free_running_1, "QPushButton");
    OBJ(pushButton_PWM_triggering_master_1, "QPushButton");
    OBJ(pushButton_PWM_triggering_slave_1, "QPushButton"); OBJ(horizontalLayout_3, "QHBoxLayout");
    OBJ(RCM_label, "QLabel"); OBJ(pushButton_remote_command_OFF_1, "QPushButton");
    OBJ(pushButton_remote_command_USB_1, "QPushButton"); OBJ(pushButton_remote_command_TCP_1, "QPushButton");
    OBJ(settings_plainTextEdit, "QPlainTextEdit"); OBJ(gridLayout_40, "QGridLayout");
    OBJ(SG_board_identity_label_1, "QLabel"); OBJ(SG_board_identity_label_2, "QLabel");
    OBJ(GUI_version_label_1, "QLabel"); OBJ(GUI_version_label_2, "QLabel");
    OBJ(firmware_version_label_1, "QLabel"); OBJ(firmware_version_label_2, "QLabel");
    // Sweep_graph_page
    OBJ(Sweep_graph_page, "QWidget"); OBJ(gridLayout_17, "QGridLayout"); OBJ(verticalLayout_3, "QVBoxLayout");
    OBJ(pushButton_SWP_back, "QPushButton"); OBJ(pushButton_SWP_unit, "QPushButton");
    OBJ(pushButton_SWP_execute_2, "QPushButton"); OBJ(SWP_plot, "QCustomPlot");
    // Help_page
    OBJ(Help_page, "QWidget"); OBJ(gridLayout_5, "QGridLayout"); OBJ(listWidget, "QListWidget");
    OBJ(textBrowser, "QTextBrowser");
    // power_menu_page
    OBJ(power_menu_page, "QWidget"); OBJ(gridLayout_46, "QGridLayout");
    OBJ(label_menu_power_spacer_1, "QLabel"); OBJ(horizontalLayout_12, "QHBoxLayout");
    OBJ(label_power_menu_bg_1, "QLabel"); OBJ(label_power_menu_bg_2, "QLabel");
    OBJ(pushButton_shutdown_controller_1, "QPushButton"); OBJ(label_power_menu_bg_3, "QLabel");
    OBJ(label_menu_power_spacer_2, "QLabel"); OBJ(horizontalLayout_13, "QHBoxLayout");
    OBJ(label_power_menu_bg_4, "QLabel"); OBJ(label_power_menu_bg_5, "QLabel");
    OBJ(pushButton_reboot_controller_1, "QPushButton"); OBJ(label_power_menu_bg_6, "QLabel");
    OBJ(label_menu_power_spacer_3, "QLabel"); OBJ(horizontalLayout_14, "QHBoxLayout");
    OBJ(label_power_menu_bg_7, "QLabel"); OBJ(label_power_menu_bg_8, "QLabel");
    OBJ(pushButton_exit_program_1, "QPushButton"); OBJ(label_power_menu_bg_9, "QLabel");
    OBJ(label_menu_power_spacer_4, "QLabel"); OBJ(velkline_7, "QLabel");
    // power_menu_confirm_page
    OBJ(power_menu_confirm_page, "QWidget"); OBJ(gridLayout_19, "QGridLayout");
    OBJ(power_menu_confirm_label, "QLabel"); OBJ(Exit_Yes_button, "QPushButton");
    OBJ(Exit_No_button, "QPushButton"); OBJ(velkline_6, "QLabel");
        // clang-format on
#undef OBJ
    }
    // For each member the pointer must be set, carry its own name and have the stated class. That
    // name must also occur exactly once among the window's descendants.
    void namesEveryObjectAfterItsMember()
    {
        // QFETCH reads the column by its declared name and type. The type here must match the
        // QObject * given to addColumn.
        QFETCH(QObject *, object);
        QFETCH(QString, name);
        QFETCH(QString, className);
        // A null member would mean setupUi never created that object. Checking it first keeps the
        // following lines from dereferencing null.
        QVERIFY(object);
        QCOMPARE(object->objectName(), name);
        QCOMPARE(QString(object->metaObject()->className()), className);
        // A count of 1 rules out two objects sharing the name, which would make findChild lookups
        // by name pick one of them arbitrarily.
        QCOMPARE(form->window.findChildren<QObject *>(name).size(), 1);
    }

    // This total would differ if an unnamed-member widget got a name, or a named object existed
    // without a member. Together with the class counts it closes the inventory.
    void namesNoObjectBeyondTheMembers()
    {
        // Members plus the window itself; spacers carry no object name.
        QCOMPARE(formObjects(&form->window).size(), 318 - 32);
    }

    // Each row gives the spacer's size hint, then its horizontal and vertical policies. The
    // policies are carried as ints so that one column type covers every enum value.
    void givesEverySpacerItsSizeAndPolicy_data()
    {
        QTest::addColumn<QSpacerItem *>("spacer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        // The spacer pointers are taken from the shared form, so these rows only check objects
        // that the window actually owns.
        const Ui_MainWindow &ui = form->ui;
// The policy names are joined onto QSizePolicy:: inside the macro. The rows can therefore use the
// short enum names, such as Fixed or MinimumExpanding.
#define SPACER(member, w, h, hp, vp)                                                                         \
    QTest::newRow(#member) << ui.member << QSize(w, h) << int(QSizePolicy::hp) << int(QSizePolicy::vp)
        // clang-format off
        SPACER(verticalSpacer, 10, 21, Minimum, Fixed);
        SPACER(verticalSpacer_2, 10, 11, Minimum, Fixed);
        SPACER(verticalSpacer_3, 10, 21, Minimum, Fixed);
        SPACER(verticalSpacer_4, 10, 11, Minimum, Fixed);
        SPACER(verticalSpacer_6, 158, 3, Minimum, MinimumExpanding);
        SPACER(verticalSpacer_13, 158, 11, Minimum, Fixed);
        SPACER(horizontalSpacer_12, 3, 28, Fixed, Minimum);
        SPACER(horizontalSpacer_9, 3, 28, Fixed, Minimum);
        SPACER(verticalSpacer_9, 157, 3, Minimum, MinimumExpanding);
        SPACER(verticalSpacer_14, 157, 11, Minimum, Fixed);
        SPACER(horizontalSpacer, 3, 48, Fixed, Minimum);
        SPACER(horizontalSpacer_6, 3, 48, Fixed, Minimum);
        SPACER(verticalSpacer_5, 3, 414, Minimum, Expanding);
        SPACER(verticalSpacer_12, 748, 12, Minimum, Fixed);
        SPACER(horizontalSpacer_13, 3, 20, Fixed, Minimum);
        SPACER(horizontalSpacer_14, 3, 20, Fixed, Minimum);
        SPACER(horizontalSpacer_19, 3, 20, Fixed, Minimum);
        SPACER(horizontalSpacer_18, 3, 20, Fixed, Minimum);
        SPACER(verticalSpacer_10, 748, 20, Minimum, Fixed);
        SPACER(verticalSpacer_8, 768, 14, Minimum, Fixed);
        SPACER(horizontalSpacer_16, 3, 68, Fixed, Minimum);
        SPACER(horizontalSpacer_15, 3, 68, Fixed, Minimum);
        SPACER(horizontalSpacer_17, 3, 68, Fixed, Minimum);
        SPACER(verticalSpacer_7, 10, 168, Minimum, Expanding);
        SPACER(verticalSpacer_33, 88, 101, Minimum, Fixed);
        SPACER(verticalSpacer_15, 20, 55, Minimum, Minimum);
        SPACER(verticalSpacer_34, 718, 10, Minimum, Fixed);
        SPACER(horizontalSpacer_3, 190, 20, Expanding, Minimum);
        SPACER(horizontalSpacer_4, 26, 20, Fixed, Minimum);
        SPACER(horizontalSpacer_2, 190, 20, Expanding, Minimum);
        SPACER(verticalSpacer_16, 718, 85, Minimum, Expanding);
        SPACER(verticalSpacer_11, 20, 101, Minimum, Fixed);
        // clang-format on
#undef SPACER
    }
    // QSpacerItem keeps the width and height it was built with as its size hint, so comparing
    // sizeHint reads back exactly the numbers the form gave.
    void givesEverySpacerItsSizeAndPolicy()
    {
        QFETCH(QSpacerItem *, spacer);
        QFETCH(QSize, size);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        // Membership in spacersIn proves the spacer was actually added to a layout under the
        // window, and not merely allocated.
        QVERIFY(spacersIn(&form->window).contains(spacer));
        QCOMPARE(spacer->sizeHint(), size);
        // Both sides are converted to int because the data columns hold ints, and QCOMPARE needs
        // the two operands to have the same type.
        QCOMPARE(int(spacer->sizePolicy().horizontalPolicy()), horizontal);
        QCOMPARE(int(spacer->sizePolicy().verticalPolicy()), vertical);
    }

    // Each row names an object and the exact text it starts with. Objects are found by name, so
    // labels and buttons share one table.
    void showsTextsExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Blanks, line breaks, missing colons and odd units are the form's own and stay as they are.
        QTest::newRow("DLL power dBm ends with a blank") << "DLL_power_dbm_label"
                                                         << "Power (dBm) ";
        // The escaped line break inside the text is part of the expected value, so a label that
        // wraps with a real newline must keep it.
        QTest::newRow("PWM duty cycle breaks then a blank") << "PWM_dc_label"
                                                            << "PWM Duty\n Cycle (%):";
        QTest::newRow("standalone power starts with a blank") << "label_power_dbm_standalone_1"
                                                              << " Zarn Power\n(dBm):";
        QTest::newRow("DLL start without colon") << "DLL_start_freq_label"
                                                 << "Start Freq. (MHz)";
        QTest::newRow("DLL step without colon") << "DLL_step_freq_label"
                                                << "Step Freq. (MHz)";
        QTest::newRow("DLL power watt without colon") << "DLL_power_watt_label"
                                                      << "Power (W)";
        QTest::newRow("sweep step without colon") << "SWP_step_freq_label"
                                                  << "Step Freq. (MHz)";
        QTest::newRow("ALL lower limit in volts") << "ALL_freqLimit_DOWN_label"
                                                  << "Lower Freq. Limit (V):";
        QTest::newRow("ALL upper limit in volts") << "ALL_freqLimit_UP_label"
                                                  << "Upper Freq. Limit (V):";
        QTest::newRow("DVGA forward attenuation") << "label_DVGA_attenuation_forward_1"
                                                  << "DVGA FWD\nAtt. (dB):";
        QTest::newRow("DVGA reflected attenuation") << "label_DVGA_attenuation_reflected_1"
                                                    << "DVGA RFL\nAtt. (dB):";
        QTest::newRow("phase in degrees") << "phase_label"
                                          << "Phase (°):";
        QTest::newRow("temperature unit") << "label_temperature_3"
                                          << "°C";
        QTest::newRow("dashboard temperature unit") << "minimalist_label_5"
                                                    << "°C";
        QTest::newRow("Zarn power") << "label_power_Halq_dbm_1"
                                    << "Zarn Power (dBm):";
        QTest::newRow("free running on two lines") << "pushButton_PWM_triggering_free_running_1"
                                                   << "Free\nRunning";
        QTest::newRow("triggered master on two lines") << "pushButton_PWM_triggering_master_1"
                                                       << "Triggered\nMaster";
        QTest::newRow("triggered slave on two lines") << "pushButton_PWM_triggering_slave_1"
                                                      << "Triggered\nSlave";
        QTest::newRow("feedforward") << "pushButton_power_control_feedforward_1"
                                     << "Feed FWD";
        QTest::newRow("chain mode standalone") << "pushButton_clock_source_standalone_1"
                                               << "OFF";
        QTest::newRow("chain mode slave end") << "pushButton_clock_source_slave_end_1"
                                              << "End";
        // Keypad: arrows are U+25C4 and U+25BA, steps read -1 and +1.
        QTest::newRow("arrow left") << "numpadButton_arrow_left" << QString(QChar(0x25C4));
        QTest::newRow("arrow right") << "numpadButton_arrow_right" << QString(QChar(0x25BA));
        QTest::newRow("step down") << "numpadButton_minus"
                                   << "-1";
        QTest::newRow("step up") << "numpadButton_plus"
                                 << "+1";
        QTest::newRow("backspace") << "numpadButton_backspace"
                                   << "BCK";
        QTest::newRow("clear") << "numpadButton_clear_all"
                               << "CLR";
        QTest::newRow("sign") << "numpadButton_sign"
                              << "+";
        // The display holds rich text, and the property returns the full HTML wrapper as stored,
        // not the number shown. A plain "2400" would not match.
        QTest::newRow("display") << "numpadLabel_display"
                                 << "<html><head/><body><p>2400</p></body></html>";
        QTest::newRow("unit") << "numpadLabel_unit"
                              << "MHz";
        // Texts the controller reads or replaces, in their start form.
        QTest::newRow("RF button") << "pushButton_RF_enable_1"
                                   << "RF is OFF";
        QTest::newRow("dashboard RF button") << "RF_enableButton_2"
                                             << "RF is OFF";
        QTest::newRow("sweep button") << "pushButton_SWP_execute_1"
                                      << "Sweep";
        QTest::newRow("graph sweep button") << "pushButton_SWP_execute_2"
                                            << "Sweep";
        QTest::newRow("sweep unit") << "pushButton_SWP_unit"
                                    << "Unit: Linear";
        QTest::newRow("power confirmation") << "power_menu_confirm_label"
                                            << "Are you sure you want to Power Off?";
        // These two labels start with their own object name as their text, and the expected value
        // is exactly that.
        QTest::newRow("notification banner") << "label_notification"
                                             << "label_notification";
        QTest::newRow("warning banner") << "label_error_message"
                                        << "label_error_message";
        QTest::newRow("status") << "label_error_2"
                                << "-";
        QTest::newRow("S11 title") << "S11_title_label"
                                   << "S11:";
        QTest::newRow("forward unit") << "pushButton_unit_power_forward_1"
                                      << "dBm";
        QTest::newRow("S11 unit") << "pushButton_unit_S11_1"
                                  << "dB";
        QTest::newRow("GUI version placeholder") << "GUI_version_label_2"
                                                 << "1.0.0";
        QTest::newRow("board identity placeholder") << "SG_board_identity_label_2"
                                                    << "2450MHz_board";
        QTest::newRow("firmware placeholder") << "firmware_version_label_2"
                                              << "0.0";
        QTest::newRow("DLL lock") << "label_DLL_frequency_lock_2"
                                  << "2450";
        QTest::newRow("temperature") << "label_temperature_2"
                                     << "25.0";
        QTest::newRow("start frequency") << "pushButton_frequency_1"
                                         << "2400";
        QTest::newRow("power watt") << "pushButton_power_watt_1"
                                    << "0.001";
        QTest::newRow("duty cycle") << "pushButton_PWM_duty_cycle_1"
                                    << "100";
        QTest::newRow("DVGA amplifier") << "pushButton_DVGA_amplifier_forward_1"
                                        << "OFF";
        QTest::newRow("dashboard frequency") << "minimalist_freq_label"
                                             << "2400.00";
        QTest::newRow("dashboard header") << "minimalist_header"
                                          << "Manual Mode";
        QTest::newRow("shut down") << "pushButton_shutdown_controller_1"
                                   << "Shut down";
        QTest::newRow("exit") << "pushButton_exit_program_1"
                              << "Exit program";
        QTest::newRow("menu sweep") << "menu_sweep_Button"
                                    << "S11 Sweep";
        // Labels and buttons that show a picture or a colour from the style sheet have no text over it.
        QTest::newRow("power menu button") << "menu_power_Button"
                                           << "";
        QTest::newRow("logo") << "logo_label"
                              << "";
        QTest::newRow("ALL schematic") << "label_ALL_schematic"
                                       << "";
        // The eight accent-line labels get a row each, and each one expects an empty text. Here
        // the tag and the name are the same string.
        for (const char *line : {"velkline_1", "velkline_2", "velkline_3", "velkline_4", "velkline_5",
                                 "velkline_6", "velkline_7", "minimalist_velkline"})
            QTest::newRow(line) << line << "";
        QTest::newRow("empty home label") << "label_3"
                                          << "";
        QTest::newRow("empty sweep label") << "SWP_empty_label"
                                           << "";
    }
    // property("text") works for both QLabel and QPushButton without a cast, since both expose a
    // text property.
    void showsTextsExactly()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // findChild returns the first match. namesEveryObjectAfterItsMember guarantees that each
        // name occurs only once.
        QObject *o = form->window.findChild<QObject *>(name);
        // The object name is passed as the failure message, so a missing object reports which row
        // failed.
        QVERIFY2(o, qPrintable(name));
        QCOMPARE(o->property("text").toString(), text);
    }

    // This is the untranslated title, read from the shared form built without any translator
    // installed.
    void titlesTheWindowRfControl()
    {
        QCOMPARE(form->window.windowTitle(), QString("RF Control"));
    }

    // The translator is installed only around the construction of a second window. setupUi
    // therefore asks it for every text, while the shared form stays untranslated.
    void passesEveryTextThroughTranslationInItsContext()
    {
        RecordingTranslator translator;
        // installTranslator reports whether the translator was accepted. If it was not, no call
        // would be recorded, and the counts below would be meaningless.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        FormWindow translated;
        // The translator is removed before the next checks, so later tests and later windows see
        // the form's own texts again.
        QCoreApplication::removeTranslator(&translator);

        // Only lookups in the form's context are kept, so any other code that translates during
        // construction does not affect the count.
        QList<RecordingTranslator::Call> formCalls;
        for (const RecordingTranslator::Call &c : translator.calls)
            if (c.context == "MainWindow")
                formCalls << c;
        int texts = 0, empty = 0;
        // This scans the translated window, not the shared one, so every shown text can be checked
        // for the marker.
        for (QObject *o : formObjects(&translated.window)) {
            // The property depends on the class. A text browser holds HTML, a plain text edit has
            // only a placeholder, and labels and buttons have text. Other objects, such as layouts
            // and pages, are skipped.
            const char *property = qobject_cast<QTextBrowser *>(o)     ? "html"
                                   : qobject_cast<QPlainTextEdit *>(o) ? "placeholderText"
                                   : (qobject_cast<QLabel *>(o) || qobject_cast<QPushButton *>(o)) ? "text"
                                                                                                   : nullptr;
            // Objects with no text property do not count towards the 222 texts.
            if (!property)
                continue;
            // 222 texts are 96 buttons, 124 labels, one plain text edit and one text browser,
            // which matches countsObjectsPerClass.
            ++texts;
            // The browser's html property always contains markup, so its plain text is used
            // instead. An empty document then counts as empty, and a translated one begins with
            // the marker.
            const QString shown = qobject_cast<QTextBrowser *>(o) ? translated.ui.textBrowser->toPlainText()
                                                                  : o->property(property).toString();
            // Empty texts are expected not to go through translation at all, so they are counted
            // apart and not checked for the marker.
            if (shown.isEmpty())
                ++empty;
            else
                QVERIFY2(shown.startsWith(RecordingTranslator::marker), qPrintable(o->objectName()));
        }
        // Any label or button added to or removed from the form changes this total.
        QCOMPARE(texts, 222);
        // The window title and every text that is not empty, each asked once, plainly.
        QCOMPARE(formCalls.size(), 1 + texts - empty);
        // Every lookup must be a plain one, with no disambiguation and no plural count. A context
        // comment or a plural form added in the form fails here.
        for (const RecordingTranslator::Call &c : formCalls) {
            QVERIFY(!c.disambiguated);
            QCOMPARE(c.n, -1);
        }
        // The title also went through the translator, so the marker appears in front of the title.
        QCOMPARE(translated.window.windowTitle(), QString(RecordingTranslator::marker) + "RF Control");
    }

    // Each row gives a stack, the object name of its current page, and the names of all its pages
    // in index order.
    void startsOnTheFirstPageOfEveryStackButTheKeypad_data()
    {
        QTest::addColumn<QStackedWidget *>("stack");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("pages");
        const Ui_MainWindow &ui = form->ui;
        QTest::newRow("window pages")
            << ui.stackedWidget_3 << "Main_page"
            << QStringList{"Main_page",       "Rotary_Encoder_page",    "ALL_reference_page",
                           "Settings_page",   "Sweep_graph_page",       "Help_page",
                           "power_menu_page", "power_menu_confirm_page"};
        QTest::newRow("control pages") << ui.stackedWidget << "home_controls_page"
                                       << QStringList{"home_controls_page", "DLL_controls_page",
                                                      "ALL_controls_page", "sweep_controls_page"};
        // The right-hand column starts on its second page, numpad_page, and not on index 0. This
        // is the exception named in the test.
        QTest::newRow("right-hand column")
            << ui.stackedWidget_2 << "numpad_page" << QStringList{"logo_page", "numpad_page"};
        QTest::newRow("RF buttons") << ui.stackedWidget_4 << "RF_button_page"
                                    << QStringList{"RF_button_page", "Sweep_button_page"};
    }
    // Each check is against the shared window, which has never been shown or clicked, so
    // currentWidget reflects the form's start index.
    void startsOnTheFirstPageOfEveryStackButTheKeypad()
    {
        QFETCH(QStackedWidget *, stack);
        QFETCH(QString, page);
        QFETCH(QStringList, pages);
        // The current page is compared by name, so a reordering that keeps the same start page
        // still passes this line, and the order check below catches it.
        QCOMPARE(stack->currentWidget()->objectName(), page);
        QStringList order;
        // widget(i) follows the stack's indices. A page's position here is the index that code
        // switching pages would pass to setCurrentIndex.
        for (int i = 0; i < stack->count(); ++i)
            order << stack->widget(i)->objectName();
        QCOMPARE(order, pages);
    }

    // Exactly three buttons start checked across the whole window. Any other button starting
    // checked, or one of these starting unchecked, fails.
    void checksOnlyCwNormalAndExternalTriggeringOff()
    {
        const QStringList checkedAtStart = {"pushButton_CW_enable_1", "pushButton_power_control_normal_1",
                                            "pushButton_external_triggering_OFF_1"};
        QStringList checked;
        // findChildren<QPushButton *> covers every page, including hidden ones, so buttons on
        // pages not shown at start are checked too.
        for (QPushButton *b : form->window.findChildren<QPushButton *>())
            if (b->isChecked())
                checked << b->objectName();
        // Both lists are sorted before comparing, so the order in which findChildren returns the
        // buttons does not matter.
        checked.sort();
        QStringList expected = checkedAtStart;
        expected.sort();
        QCOMPARE(checked, expected);
    }

    // The list below is exhaustive. A checkable button missing from it fails just as a listed
    // button that cannot be checked does.
    void makesCheckableOnlyTheTogglingButtons()
    {
        const QStringList checkable = {"menu_home_Button",
                                       "menu_ALL_Button",
                                       "menu_DLL_Button",
                                       "menu_sweep_Button",
                                       "menu_settings_Button",
                                       "menu_help_Button",
                                       "menu_power_Button",
                                       "pushButton_CW_enable_1",
                                       "pushButton_PWM_enable_1",
                                       "pushButton_ALL_enable_1",
                                       "pushButton_DLL_enable_1",
                                       "pushButton_RF_enable_1",
                                       "pushButton_SWP_execute_1",
                                       "pushButton_SWP_execute_2",
                                       "RF_enableButton_2",
                                       "pushButton_DVGA_amplifier_forward_1",
                                       "pushButton_DVGA_amplifier_reflected_1",
                                       "pushButton_unit_power_forward_1",
                                       "pushButton_unit_power_reflected_1",
                                       "pushButton_unit_S11_1",
                                       "pushButton_power_control_normal_1",
                                       "pushButton_power_control_analog_1",
                                       "pushButton_power_control_feedforward_1",
                                       "pushButton_power_control_amplifier_1",
                                       "pushButton_external_triggering_OFF_1",
                                       "pushButton_external_triggering_ON_1",
                                       "pushButton_clock_source_standalone_1",
                                       "pushButton_clock_source_master_1",
                                       "pushButton_clock_source_slave_inline_1",
                                       "pushButton_clock_source_slave_end_1",
                                       "pushButton_PWM_triggering_free_running_1",
                                       "pushButton_PWM_triggering_master_1",
                                       "pushButton_PWM_triggering_slave_1",
                                       "pushButton_remote_command_OFF_1",
                                       "pushButton_remote_command_USB_1",
                                       "pushButton_remote_command_TCP_1"};
        // The buttons found are gathered by name from the whole window, then sorted in the same
        // way as the expected list.
        QStringList found;
        for (QPushButton *b : form->window.findChildren<QPushButton *>())
            if (b->isCheckable())
                found << b->objectName();
        found.sort();
        QStringList expected = checkable;
        expected.sort();
        QCOMPARE(found, expected);
    }

    // isHidden reports only an explicit hide, not visibility through parents. Widgets inside a
    // page the stack has hidden still pass, even though the window itself was never shown.
    void leavesEveryWidgetShownAndEnabled()
    {
        // Layouts are in formObjects too. The cast drops them, since only widgets can be hidden or
        // disabled.
        for (QObject *o : formObjects(&form->window)) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w)
                continue;
            // A stack hides all pages but its current one.
            QVERIFY2(!w->isHidden() || w->parentWidget()->inherits("QStackedWidget"),
                     qPrintable(w->objectName()));
            // isEnabled does take parents into account, so one disabled page would fail every
            // widget on it.
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        }
    }

    // A button that is default or auto-default reacts to Return in a dialog context. These three
    // unit buttons must have neither property set.
    void keepsTheReadingUnitsFromBeingDefaultButtons()
    {
        for (QPushButton *b : {form->ui.pushButton_unit_power_forward_1,
                               form->ui.pushButton_unit_power_reflected_1, form->ui.pushButton_unit_S11_1}) {
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
        }
    }

    // Each row pairs a widget name with a key in kinds. The lambda expands one kind into a row per
    // widget, using the name as the row tag.
    void givesEachWidgetItsKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        // qPrintable makes the tag from the name. Every name appears under only one kind, so no
        // two rows share a tag.
        auto rows = [](const char *kind, const QStringList &names) {
            for (const QString &n : names)
                QTest::newRow(qPrintable(n)) << n << QString(kind);
        };
        rows("value button", {"pushButton_frequency_1",
                              "pushButton_phase_1",
                              "pushButton_power_dbm_1",
                              "pushButton_power_watt_1",
                              "pushButton_power_Halq_dbm_1",
                              "pushButton_power_dbm_standalone_1",
                              "pushButton_VGA_attenuation_1",
                              "pushButton_IQMod_magnitude_1",
                              "pushButton_PWM_frequency_1",
                              "pushButton_PWM_duty_cycle_1",
                              "pushButton_ALL_threshold_1",
                              "pushButton_DLL_step_frequency_1",
                              "pushButton_DLL_threshold_1",
                              "pushButton_DLL_frequency_limit_lower_1",
                              "pushButton_power_dbm_2",
                              "pushButton_DLL_frequency_limit_upper_1",
                              "pushButton_power_watt_2",
                              "pushButton_DLL_start_frequency_1",
                              "pushButton_DLL_main_delay_1",
                              "pushButton_DLL_step_frequency_2",
                              "pushButton_DLL_threshold_2",
                              "pushButton_ALL_frequency_limit_lower_1",
                              "pushButton_ALL_reference_open",
                              "pushButton_ALL_frequency_limit_upper_1",
                              "pushButton_ALL_threshold_2",
                              "pushButton_DVGA_attenuation_forward_1",
                              "pushButton_DVGA_attenuation_reflected_1",
                              "pushButton_SWP_start_frequency_1",
                              "pushButton_SWP_power_dbm_1",
                              "pushButton_SWP_stop_frequency_1",
                              "pushButton_SWP_power_watt_1",
                              "pushButton_SWP_step_frequency_1"});
        rows("amplifier button",
             {"pushButton_DVGA_amplifier_forward_1", "pushButton_DVGA_amplifier_reflected_1"});
        rows("parameter label", {"freq_label",
                                 "phase_label",
                                 "pwr_dbm_label",
                                 "pwr_watt_label",
                                 "label_power_Halq_dbm_1",
                                 "label_power_dbm_standalone_1",
                                 "label_VGA_attenuation_1",
                                 "label_IQMod_magnitude_1",
                                 "PWM_freq_label",
                                 "PWM_dc_label",
                                 "label_3",
                                 "ALL_threshold_label",
                                 "DLL_stepFreq_label",
                                 "DLL_threshold_label",
                                 "DLL_freqLimit_DOWN_label",
                                 "DLL_power_dbm_label",
                                 "DLL_freqLimit_UP_label",
                                 "DLL_power_watt_label",
                                 "DLL_start_freq_label",
                                 "DLL_main_delay_label",
                                 "DLL_step_freq_label",
                                 "DLL_threshold_label_2",
                                 "ALL_freqLimit_DOWN_label",
                                 "ALL_freqLimit_UP_label",
                                 "ALL_threshold_label_2",
                                 "label_DVGA_attenuation_forward_1",
                                 "label_DVGA_attenuation_reflected_1",
                                 "label_DVGA_amplifier_forward_1",
                                 "label_DVGA_amplifier_reflected_1",
                                 "SWP_start_frequency_label",
                                 "SWP_power_dbm_label",
                                 "SWP_stop_frequency_label",
                                 "SWP_power_watt_label",
                                 "SWP_step_freq_label",
                                 "SWP_empty_label"});
        rows("key", {"numpadButton_0", "numpadButton_1", "numpadButton_2", "numpadButton_3", "numpadButton_4",
                     "numpadButton_5", "numpadButton_6", "numpadButton_7", "numpadButton_8", "numpadButton_9",
                     "numpadButton_ok", "numpadButton_arrow_left", "numpadButton_arrow_right",
                     "numpadButton_minus", "numpadButton_plus", "numpadButton_period",
                     "numpadButton_backspace", "numpadButton_clear_all"});
        rows("menu button", {"menu_home_Button", "menu_ALL_Button", "menu_DLL_Button", "menu_sweep_Button",
                             "menu_settings_Button", "menu_help_Button"});
        rows("mode button", {"pushButton_CW_enable_1", "pushButton_PWM_enable_1", "pushButton_ALL_enable_1",
                             "pushButton_DLL_enable_1"});
        rows("selector button",
             {"pushButton_power_control_normal_1", "pushButton_power_control_analog_1",
              "pushButton_power_control_feedforward_1", "pushButton_power_control_amplifier_1",
              "pushButton_external_triggering_OFF_1", "pushButton_external_triggering_ON_1",
              "pushButton_clock_source_standalone_1", "pushButton_clock_source_master_1",
              "pushButton_clock_source_slave_inline_1", "pushButton_clock_source_slave_end_1",
              "pushButton_PWM_triggering_free_running_1", "pushButton_PWM_triggering_master_1",
              "pushButton_PWM_triggering_slave_1", "pushButton_remote_command_OFF_1",
              "pushButton_remote_command_USB_1", "pushButton_remote_command_TCP_1"});
        rows("row label", {"label_power_control_mode_1", "External_triggering_label", "label_clock_source_1",
                           "PWM_triggering_label", "RCM_label"});
        rows("reading title",
             {"forward_power_title_label", "reflected_power_title_label", "S11_title_label"});
        rows("reading value", {"label_power_forward", "label_power_reflected", "label_s11_value"});
        rows("unit button", {"pushButton_unit_power_forward_1", "pushButton_unit_power_reflected_1",
                             "pushButton_unit_S11_1"});
        rows("power menu button", {"pushButton_shutdown_controller_1", "pushButton_reboot_controller_1",
                                   "pushButton_exit_program_1"});
        rows("background label", {"label_power_menu_bg_1", "label_power_menu_bg_2", "label_power_menu_bg_3",
                                  "label_power_menu_bg_4", "label_power_menu_bg_5", "label_power_menu_bg_6",
                                  "label_power_menu_bg_7", "label_power_menu_bg_8", "label_power_menu_bg_9"});
        rows("spacer label", {"label_menu_power_spacer_1", "label_menu_power_spacer_2",
                              "label_menu_power_spacer_3", "label_menu_power_spacer_4"});
        rows("big button", {"pushButton_SWP_execute_1"});
    }
    // All fields of the chosen Kind are compared in turn. The checkable, alignment and margin
    // checks apply only where the widget's class and the Kind's sentinel values allow them.
    void givesEachWidgetItsKind()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        // value() returns a default Kind when the key is missing. An unknown kind name therefore
        // fails at the first comparison instead of crashing.
        const Kind k = kinds.value(kind);
        QWidget *w = form->window.findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // An empty family in the Kind resolves to QApplication's font family at run time, so the
        // expectation follows whatever default font the platform provides.
        QCOMPARE(w->font().family(), k.family.isEmpty() ? QApplication::font().family() : k.family);
        QCOMPARE(w->font().pointSize(), k.pointSize);
        // Minimum and maximum sizes are whole QSize values. A widget limited in only one direction
        // still has to match both components.
        QCOMPARE(w->minimumSize(), k.minimum);
        QCOMPARE(w->maximumSize(), k.maximum);
        QCOMPARE(w->sizePolicy().horizontalPolicy(), k.horizontal);
        QCOMPARE(w->sizePolicy().verticalPolicy(), k.vertical);
        // Only push buttons are checked for checkability. Labels carry false in their Kind, but it
        // is never compared.
        if (auto *b = qobject_cast<QPushButton *>(w))
            QCOMPARE(b->isCheckable(), k.checkable);
        if (auto *l = qobject_cast<QLabel *>(w)) {
            // A zero alignment means the Kind leaves alignment unchecked. Any other value has to
            // equal the label's alignment flags exactly.
            if (k.alignment)
                QCOMPARE(l->alignment(), k.alignment);
            // A margin of -1 skips the check, so background and spacer labels are only compared on
            // size and font.
            if (k.margin >= 0)
                QCOMPARE(l->margin(), k.margin);
        }
    }

    // This covers every button and label inside the control page stack, including pages not shown
    // at start, because findChildren searches hidden pages too.
    void setsValueFiguresInKernedPibotoLight()
    {
        for (QPushButton *b : form->ui.stackedWidget->findChildren<QPushButton *>()) {
            QCOMPARE(b->font().family(), QString("Piboto Light"));
            // Kerning is checked per button, with the button's name as the failure message, so one
            // button set to unkerned text is named in the report.
            QVERIFY2(b->font().kerning(), qPrintable(b->objectName()));
            // The weight is compared as an int, since font().weight() and the QFont::Normal enum
            // otherwise differ in type.
            QCOMPARE(b->font().weight(), int(QFont::Normal));
        }
        // Every label on the control pages must wrap, since several of their texts carry line
        // breaks or run longer than their cell.
        for (QLabel *l : form->ui.stackedWidget->findChildren<QLabel *>())
            QVERIFY2(l->wordWrap(), qPrintable(l->objectName()));
    }

    // Each row gives a grid, the item to find in it, and its expected row, column, row span and
    // column span. Spans default to 1.
    void placesItemsInTheirGridCells_data()
    {
        QTest::addColumn<QGridLayout *>("grid");
        // The item is carried as void * so that widgets, layouts and spacers share one column.
        // gridPosition compares it by address.
        QTest::addColumn<void *>("item");
        QTest::addColumn<QVector<int>>("cell"); // row, column, row span, column span
        const Ui_MainWindow &ui = form->ui;
        // The lambda fills in a span of 1 when it is not given, so most rows name only a row and a
        // column.
        auto cell = [](const char *name, QGridLayout *grid, void *item, int r, int c, int rs = 1,
                       int cs = 1) {
            QTest::newRow(name) << grid << item << QVector<int>{r, c, rs, cs};
        };
        // Frame and main page.
        cell("menu row", ui.gridLayout_16, ui.horizontalLayout, 0, 0);
        cell("page stack", ui.gridLayout_16, ui.stackedWidget_3, 1, 0);
        cell("control pages", ui.gridLayout_20, ui.stackedWidget, 0, 0);
        cell("RF button pages", ui.gridLayout_20, ui.stackedWidget_4, 1, 0);
        cell("readings row", ui.gridLayout_20, ui.gridLayout_7, 2, 0);
        // The column gap spacer spans all three rows of gridLayout_20 in column 1. This separates
        // the left-hand content from the right-hand column at column 2.
        cell("column gap", ui.gridLayout_20, ui.verticalSpacer_5, 0, 1, 3, 1);
        cell("right-hand column", ui.gridLayout_20, ui.gridLayout_15, 0, 2, 3, 1);
        cell("logo or keypad", ui.gridLayout_15, ui.stackedWidget_2, 0, 0, 1, 2);
        cell("status row", ui.gridLayout_15, ui.horizontalLayout_10, 1, 0);
        cell("mode buttons", ui.gridLayout_15, ui.horizontalLayout_11, 2, 0);
        // Home page.
        cell("frequency row", ui.gridLayout_22, ui.horizontalLayout_2, 0, 0, 1, 2);
        cell("phase row", ui.gridLayout_22, ui.horizontalLayout_9, 1, 0, 1, 2);
        cell("power rows", ui.gridLayout_22, ui.gridLayout_2, 0, 2, 2, 2);
        cell("PWM frequency", ui.gridLayout_22, ui.pushButton_PWM_frequency_1, 2, 1);
        cell("PWM duty cycle", ui.gridLayout_22, ui.pushButton_PWM_duty_cycle_1, 2, 3);
        cell("ALL gap label", ui.gridLayout_22, ui.label_3, 3, 0, 1, 2);
        cell("ALL threshold", ui.gridLayout_22, ui.pushButton_ALL_threshold_1, 3, 3);
        cell("DLL step", ui.gridLayout_22, ui.pushButton_DLL_step_frequency_1, 4, 1);
        cell("DLL threshold", ui.gridLayout_22, ui.pushButton_DLL_threshold_1, 4, 3);
        cell("power dBm", ui.gridLayout_2, ui.pushButton_power_dbm_1, 0, 1);
        cell("power watt", ui.gridLayout_2, ui.pushButton_power_watt_1, 1, 1);
        cell("Zarn power", ui.gridLayout_2, ui.pushButton_power_Halq_dbm_1, 2, 1);
        cell("standalone power", ui.gridLayout_2, ui.pushButton_power_dbm_standalone_1, 3, 1);
        cell("VGA attenuation", ui.gridLayout_2, ui.pushButton_VGA_attenuation_1, 4, 1);
        cell("IQ magnitude label", ui.gridLayout_2, ui.label_IQMod_magnitude_1, 5, 0);
        // DLL, ALL and sweep pages.
        cell("DLL lower", ui.gridLayout_18, ui.pushButton_DLL_frequency_limit_lower_1, 4, 1);
        cell("DLL power dBm", ui.gridLayout_18, ui.pushButton_power_dbm_2, 4, 4);
        cell("DLL upper", ui.gridLayout_18, ui.pushButton_DLL_frequency_limit_upper_1, 5, 1);
        cell("DLL start", ui.gridLayout_18, ui.pushButton_DLL_start_frequency_1, 6, 1);
        cell("DLL delay", ui.gridLayout_18, ui.pushButton_DLL_main_delay_1, 6, 4);
        cell("DLL step label", ui.gridLayout_18, ui.DLL_step_freq_label, 8, 0);
        cell("DLL threshold 2", ui.gridLayout_18, ui.pushButton_DLL_threshold_2, 8, 4);
        cell("ALL reference", ui.gridLayout_3, ui.pushButton_ALL_reference_open, 2, 2, 1, 2);
        cell("ALL upper", ui.gridLayout_3, ui.pushButton_ALL_frequency_limit_upper_1, 4, 1);
        cell("ALL threshold 2", ui.gridLayout_3, ui.pushButton_ALL_threshold_2, 4, 3);
        cell("DVGA reflected attenuation", ui.gridLayout_3, ui.pushButton_DVGA_attenuation_reflected_1, 6, 3);
        cell("DVGA forward amplifier", ui.gridLayout_3, ui.pushButton_DVGA_amplifier_forward_1, 7, 1);
        cell("sweep start", ui.gridLayout_12, ui.pushButton_SWP_start_frequency_1, 0, 2);
        cell("sweep power watt", ui.gridLayout_12, ui.pushButton_SWP_power_watt_1, 1, 5);
        cell("sweep step", ui.gridLayout_12, ui.pushButton_SWP_step_frequency_1, 5, 2);
        cell("sweep empty label", ui.gridLayout_12, ui.SWP_empty_label, 5, 4, 1, 2);
        // Keypad.
        cell("display row", ui.gridLayout, ui.horizontalLayout_8, 0, 1, 1, 5);
        cell("key 7", ui.gridLayout, ui.numpadButton_7, 1, 1);
        cell("key 9", ui.gridLayout, ui.numpadButton_9, 1, 3);
        cell("key OK", ui.gridLayout, ui.numpadButton_ok, 1, 4, 1, 2);
        cell("key left", ui.gridLayout, ui.numpadButton_arrow_left, 2, 4);
        cell("key right", ui.gridLayout, ui.numpadButton_arrow_right, 2, 5);
        cell("key 5", ui.gridLayout, ui.numpadButton_5, 2, 2);
        cell("key minus", ui.gridLayout, ui.numpadButton_minus, 3, 4);
        cell("key plus", ui.gridLayout, ui.numpadButton_plus, 3, 5);
        cell("key 0", ui.gridLayout, ui.numpadButton_0, 4, 1, 1, 2);
        cell("key period", ui.gridLayout, ui.numpadButton_period, 4, 3);
        cell("key backspace", ui.gridLayout, ui.numpadButton_backspace, 4, 4);
        cell("key clear", ui.gridLayout, ui.numpadButton_clear_all, 4, 5);
        // Logo page.
        cell("logo", ui.gridLayout_8, ui.logo_label, 0, 0, 1, 3);
        cell("DLL lock value", ui.gridLayout_8, ui.label_DLL_frequency_lock_2, 1, 1);
        cell("temperature unit", ui.gridLayout_8, ui.label_temperature_3, 2, 2);
        cell("notification", ui.gridLayout_8, ui.label_notification, 3, 0, 1, 3);
        cell("warning", ui.gridLayout_8, ui.label_error_message, 4, 0, 1, 3);
        // RF buttons and readings.
        cell("RF button", ui.gridLayout_6, ui.pushButton_RF_enable_1, 0, 1, 3, 1);
        cell("sweep button", ui.gridLayout_6, ui.pushButton_SWP_execute_1, 0, 3, 3, 1);
        cell("accent line middle", ui.gridLayout_6, ui.velkline_2, 1, 2);
        cell("spacer above", ui.gridLayout_6, ui.verticalSpacer, 0, 0);
        cell("spacer below", ui.gridLayout_6, ui.verticalSpacer_4, 2, 4);
        cell("forward title", ui.gridLayout_7, ui.forward_power_title_label, 0, 0, 1, 2);
        cell("S11 title", ui.gridLayout_7, ui.S11_title_label, 0, 6, 1, 2);
        cell("reflected value", ui.gridLayout_7, ui.label_power_reflected, 1, 3);
        cell("S11 unit", ui.gridLayout_7, ui.pushButton_unit_S11_1, 1, 7);
        cell("readings gap", ui.gridLayout_7, ui.horizontalSpacer_6, 0, 5, 2, 1);
        // Full-screen pages.
        cell("ALL back", ui.gridLayout_10, ui.pushButton_ALL_reference_back, 0, 1);
        cell("ALL schematic", ui.gridLayout_10, ui.label_ALL_schematic, 1, 1);
        cell("chain mode row", ui.gridLayout_41, ui.horizontalLayout_4, 3, 0);
        cell("remote command row", ui.gridLayout_41, ui.horizontalLayout_3, 6, 0);
        cell("settings log", ui.gridLayout_41, ui.settings_plainTextEdit, 7, 0);
        cell("identity", ui.gridLayout_41, ui.gridLayout_40, 8, 0);
        cell("board identity", ui.gridLayout_40, ui.SG_board_identity_label_2, 0, 3);
        cell("firmware", ui.gridLayout_40, ui.firmware_version_label_2, 1, 3);
        cell("sweep buttons", ui.gridLayout_17, ui.verticalLayout_3, 0, 0);
        cell("sweep plot", ui.gridLayout_17, ui.SWP_plot, 0, 1);
        cell("help list", ui.gridLayout_5, ui.listWidget, 0, 0);
        cell("help browser", ui.gridLayout_5, ui.textBrowser, 0, 1);
        cell("shut down background", ui.gridLayout_46, ui.horizontalLayout_12, 1, 0, 1, 3);
        cell("shut down", ui.gridLayout_46, ui.pushButton_shutdown_controller_1, 1, 3);
        cell("reboot background", ui.gridLayout_46, ui.horizontalLayout_13, 3, 1);
        cell("exit", ui.gridLayout_46, ui.pushButton_exit_program_1, 5, 3);
        cell("power accent line", ui.gridLayout_46, ui.velkline_7, 8, 0, 1, 6);
        cell("power bottom spacer", ui.gridLayout_46, ui.verticalSpacer_33, 10, 0, 1, 6);
        cell("question", ui.gridLayout_19, ui.power_menu_confirm_label, 1, 0, 1, 5);
        cell("yes", ui.gridLayout_19, ui.Exit_Yes_button, 3, 1);
        cell("no", ui.gridLayout_19, ui.Exit_No_button, 3, 3);
        cell("confirm accent line", ui.gridLayout_19, ui.velkline_6, 5, 0, 1, 5);
    }
    // The found position is packed into a vector and compared as a whole, so a wrong span fails
    // even when the row and column are right.
    void placesItemsInTheirGridCells()
    {
        QFETCH(QGridLayout *, grid);
        QFETCH(void *, item);
        QFETCH(QVector<int>, cell);
        // position is only read after gridPosition has returned true, which means it has filled
        // all four values.
        int position[4];
        // A false result means the item is not a direct item of that grid. This also catches an
        // item that was moved into a nested layout.
        QVERIFY(gridPosition(grid, item, position));
        QCOMPARE((QVector<int>{position[0], position[1], position[2], position[3]}), cell);
    }

    // Each row lists the items of a box layout in index order. A widget contributes its object
    // name, and any other item contributes an empty string.
    void ordersBoxRows_data()
    {
        QTest::addColumn<QBoxLayout *>("box");
        QTest::addColumn<QStringList>("names");
        const Ui_MainWindow &ui = form->ui;
        QTest::newRow("menu") << static_cast<QBoxLayout *>(ui.horizontalLayout)
                              << QStringList{"menu_home_Button",  "menu_ALL_Button",      "menu_DLL_Button",
                                             "menu_sweep_Button", "menu_settings_Button", "menu_help_Button",
                                             "menu_power_Button"};
        QTest::newRow("modes") << static_cast<QBoxLayout *>(ui.horizontalLayout_11)
                               << QStringList{"pushButton_CW_enable_1", "pushButton_PWM_enable_1",
                                              "pushButton_ALL_enable_1", "pushButton_DLL_enable_1"};
        QTest::newRow("status") << static_cast<QBoxLayout *>(ui.horizontalLayout_10)
                                << QStringList{"label_error_1", "label_error_2"};
        QTest::newRow("keypad display")
            << static_cast<QBoxLayout *>(ui.horizontalLayout_8)
            << QStringList{"numpadButton_sign", "numpadLabel_display", "numpadLabel_unit"};
        QTest::newRow("power control")
            << static_cast<QBoxLayout *>(ui.horizontalLayout_6)
            << QStringList{"label_power_control_mode_1", "pushButton_power_control_normal_1",
                           "pushButton_power_control_analog_1", "pushButton_power_control_feedforward_1",
                           "pushButton_power_control_amplifier_1"};
        QTest::newRow("chain mode") << static_cast<QBoxLayout *>(ui.horizontalLayout_4)
                                    << QStringList{"label_clock_source_1",
                                                   "pushButton_clock_source_standalone_1",
                                                   "pushButton_clock_source_master_1",
                                                   "pushButton_clock_source_slave_inline_1",
                                                   "pushButton_clock_source_slave_end_1"};
        QTest::newRow("remote command")
            << static_cast<QBoxLayout *>(ui.horizontalLayout_3)
            << QStringList{"RCM_label", "pushButton_remote_command_OFF_1", "pushButton_remote_command_USB_1",
                           "pushButton_remote_command_TCP_1"};
        // The empty entry is an item that holds no widget at index 1 of the sweep button column.
        // Removing it, or putting a widget there, fails the row.
        QTest::newRow("sweep buttons")
            << static_cast<QBoxLayout *>(ui.verticalLayout_3)
            << QStringList{"pushButton_SWP_back", "", "pushButton_SWP_unit", "pushButton_SWP_execute_2"};
    }
    // Every item counts, including spacers and nested layouts, so the list length equals
    // box->count().
    void ordersBoxRows()
    {
        QFETCH(QBoxLayout *, box);
        QFETCH(QStringList, names);
        QStringList found;
        for (int i = 0; i < box->count(); ++i) {
            QLayoutItem *item = box->itemAt(i);
            // Items that are not widgets become an empty QString, which compares equal to the
            // empty string literal in the expected list.
            found << (item->widget() ? item->widget()->objectName() : QString());
        }
        QCOMPARE(found, names);
    }

    // The power button's minimum and maximum sizes are the same, so it keeps 79 by 58 however the
    // menu row stretches.
    void keepsTheMenuRowAndPowerButtonAtTheirSize()
    {
        const Ui_MainWindow &ui = form->ui;
        QCOMPARE(ui.menu_power_Button->minimumSize(), QSize(79, 58));
        QCOMPARE(ui.menu_power_Button->maximumSize(), QSize(79, 58));
        QCOMPARE(ui.menu_power_Button->iconSize(), QSize(37, 37));
        // The icon is null, so any picture on this button must come from elsewhere, such as the
        // style applied at run time.
        QVERIFY(ui.menu_power_Button->icon().isNull());
        // Three pixels separate the menu buttons. Together with the vertical spacing of
        // gridLayout_16 this sets the gaps around the menu row.
        QCOMPARE(ui.horizontalLayout->spacing(), 3);
        // The home button's own sheet has a rule without a property, so it styles nothing.
        QCOMPARE(ui.menu_home_Button->styleSheet(), QString("QPushButton\n{\n\turl(:/widget.css)\n}"));
        QCOMPARE(ui.gridLayout_16->verticalSpacing(), 3);
        QCOMPARE(ui.gridLayout_16->horizontalSpacing(), 0);
        // 800 by 480 is the minimum for both the central widget and the window, so the form cannot
        // be shrunk below that size.
        QCOMPARE(ui.centralWidget->minimumSize(), QSize(800, 480));
        QCOMPARE(ui.centralWidget->sizePolicy().horizontalStretch(), 10);
        QCOMPARE(form->window.minimumSize(), QSize(800, 480));
        // Application modality blocks input to every other window of the application while this
        // one is shown.
        QCOMPARE(form->window.windowModality(), Qt::ApplicationModal);
    }

    // The dashboard widgets carry their own sheets, and the loop at the end checks that nothing
    // outside the dashboard does, except the home menu button.
    void keepsTheDashboardColoursOnItsOwnWidgets()
    {
        const Ui_MainWindow &ui = form->ui;
        QCOMPARE(ui.minimalist_header->styleSheet(),
                 QString("background-color:rgb(1,89,161);\ncolor:rgb(255,255,255);"));
        QCOMPARE(ui.minimalist_velkline->styleSheet(), QString("background-color:rgb(\t231, 78, 145);"));
        // Only the start, one middle rule and the end of this sheet are checked, so the rules
        // between them may change without failing.
        QVERIFY(ui.RF_enableButton_2->styleSheet().startsWith("QPushButton:pressed {\n"));
        QVERIFY(ui.RF_enableButton_2->styleSheet().contains(
            "QPushButton:checked {\n    background-color: rgb(231,78,145);"));
        QVERIFY(ui.RF_enableButton_2->styleSheet().endsWith("QPushButton:flat {\n    border: none;\n}"));
        QCOMPARE(ui.label_16->styleSheet(), QString("background-color:rgb(162,213,254);"));
        QCOMPARE(ui.label_17->styleSheet(), QString("background-color:rgb(187,224,254);"));
        QCOMPARE(ui.label_8->styleSheet(),
                 QString("background-color:rgb(87,180,245);\ncolor:rgb(255,255,255);"));
        // Outside the dashboard no widget but the home menu button carries a sheet of its own.
        for (QWidget *w : form->window.findChildren<QWidget *>()) {
            // Widgets with no sheet of their own and the home menu button are skipped. Every other
            // widget with a sheet must sit under the dashboard page.
            if (w->styleSheet().isEmpty() || w == ui.menu_home_Button)
                continue;
            // isAncestorOf follows the parent chain, so dashboard widgets nested inside its
            // layouts and frames still count as under the page.
            QVERIFY2(ui.Rotary_Encoder_page->isAncestorOf(w), qPrintable(w->objectName()));
        }
    }

    // A new window is used because clicking changes the check state, which would break the
    // start-state checks run on the shared form.
    void dashboardRfButtonOnlyTogglesItself()
    {
        FormWindow fresh;
        QPushButton *b = fresh.ui.RF_enableButton_2;
        // click() toggles a checkable button, so the first click leaves it checked.
        b->click();
        QVERIFY(b->isChecked());
        // The text stays "RF is OFF" because nothing in the form alone connects the button to a
        // handler. Only the controller may change it.
        QCOMPARE(b->text(), QString("RF is OFF"));
        // The two RF buttons are independent in the form. Checking one leaves the other unchecked.
        QVERIFY(!fresh.ui.pushButton_RF_enable_1->isChecked());
    }

    void helpPageStartsEmptyAndFollowsNoLink()
    {
        const Ui_MainWindow &ui = form->ui;
        QCOMPARE(ui.listWidget->count(), 0);
        QCOMPARE(ui.listWidget->maximumWidth(), 150);
        // The text is trimmed before the emptiness check because the browser's plain text may hold
        // whitespace left by the stored HTML.
        QVERIFY(ui.textBrowser->toPlainText().trimmed().isEmpty());
        QVERIFY(ui.textBrowser->toHtml().contains("white-space: pre-wrap"));
        // Only mouse selection is allowed, with no link activation or keyboard interaction, so
        // clicking a link in help content does nothing.
        QCOMPARE(ui.textBrowser->textInteractionFlags(), Qt::TextSelectableByMouse);
        QCOMPARE(ui.textBrowser->font().pointSize(), 12);
    }

    // A new window is shown so that key events reach the log through real focus. Typing into the
    // shared form would leave text behind.
    void settingsLogTakesNoTypingAndShowsNoCursor()
    {
        FormWindow fresh;
        QPlainTextEdit *log = fresh.ui.settings_plainTextEdit;
        fresh.window.show();
        // Key clicks are only delivered after the window is exposed. Without this wait the typing
        // could be lost, and the log would look read-only for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(&fresh.window));
        log->setFocus();
        // keyClicks sends one key press per character, and Return is sent apart from them. Neither
        // may change the text while interaction is off.
        QTest::keyClicks(log, "typed");
        QTest::keyClick(log, Qt::Key_Return);
        QVERIFY(log->toPlainText().isEmpty());
        // With NoTextInteraction, neither keyboard nor mouse edits or selects. This is why the
        // typed keys above left the log empty.
        QCOMPARE(log->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(log->cursorWidth(), 0);
        QVERIFY(!log->isUndoRedoEnabled());
        QCOMPARE(log->frameShape(), QFrame::NoFrame);
        QCOMPARE(log->tabStopDistance(), 40.0);
        QCOMPARE(log->font().pointSize(), 16);
        // What the controller appends is all it shows.
        log->appendPlainText(">\tline");
        // The tab is kept as typed, and nothing else was added to the log before, so its whole
        // content is this one line.
        QCOMPARE(log->toPlainText(), QString(">\tline"));
    }

    // setupUi only sets the window's object name when it is still empty. A name given through the
    // second FormWindow constructor therefore survives, and an unnamed window becomes
    // "MainWindow".
    void keepsAPresetWindowNameAndNamesAnUnnamedOne()
    {
        QCOMPARE(form->window.objectName(), QString("MainWindow"));
        // This window is built after the shared one and is destroyed at the end of the slot, so
        // the shared form is not affected.
        FormWindow named("OperatorWindow");
        QCOMPARE(named.window.objectName(), QString("OperatorWindow"));
    }

    void carriesTheEmbeddedImages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("power symbol") << ":/Power_symbol.png";
        QTest::newRow("ALL reference") << ":/ALL_ref.png";
    }
    // The paths start with ":/", so the images come from compiled-in Qt resources. They load only
    // when the resource library is linked into the test.
    void carriesTheEmbeddedImages()
    {
        QFETCH(QString, path);
        // A QImage that cannot find or decode its file is null, which the next line reports along
        // with the path.
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        // Both sides must exceed 32 pixels, which rules out a placeholder or an image that decoded
        // to a tiny size.
        QVERIFY(image.width() > 32 && image.height() > 32);
    }

    // The program itself carries the images as drawn: the resource library is linked whole into it.
    void rfControlEmbedsTheImages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("power symbol") << "Power_symbol.png";
        QTest::newRow("ALL reference") << "ALL_ref.png";
    }
    void rfControlEmbedsTheImages()
    {
        QFETCH(QString, file);
        // The source folder comes from the RFC_SOURCE_DIR environment variable, and the program is
        // looked up in runtimeDir. Both must be in place before this test runs.
        const QString sourceDir = QProcessEnvironment::systemEnvironment().value("RFC_SOURCE_DIR");
        QFile drawn(sourceDir + "/resources/" + file);
        // A file that cannot be opened fails with its full path as the message, so a wrong source
        // folder shows up at once.
        QVERIFY2(drawn.open(QIODevice::ReadOnly), qPrintable(drawn.fileName()));
        QFile program(runtimeDir() + "/rf-control");
        QVERIFY2(program.open(QIODevice::ReadOnly),
                 qPrintable("build rf-control first: " + program.fileName()));
        // The raw bytes of the drawn image must occur unchanged inside the built program. An image
        // that was recompressed or left out fails the search.
        QVERIFY(program.readAll().contains(drawn.readAll()));
    }
};

// A window with slots named after the form's widgets, to see the binding by name.
class SlotWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Each slot appends a fixed tag, so the order of entries shows which slots ran and in what
    // order.
    QStringList calls;
public slots:
    // This matches the clicked() signal of pushButton_RF_enable_1 under connectSlotsByName's
    // naming pattern, so setupUi connects it.
    void on_pushButton_RF_enable_1_clicked() { calls << "RF"; }
    void on_pushButton_PWM_enable_1_clicked() { calls << "PWM"; }
    // This has the same name with a bool argument, so it matches clicked(bool) as well. The
    // argument is formatted as an int, so a checked state prints 1.
    void on_pushButton_PWM_enable_1_clicked(bool checked) { calls << QString("PWM(%1)").arg(checked); }
    void on_numpadButton_ok_clicked() { calls << "OK"; }
    // The parameters are unnamed because only the fact that currentItemChanged fired is recorded,
    // not which items changed.
    void on_listWidget_currentItemChanged(QListWidgetItem *, QListWidgetItem *) { calls << "list"; }
    // No widget carries this name, so connectSlotsByName finds no signal for it and prints the
    // warning that the test expects.
    void on_pushButton_RF_enable_2_clicked() { calls << "no such widget"; }
};

class TestFormSlots : public QObject
{
    Q_OBJECT
private slots:
    // setupUi on SlotWindow runs connectSlotsByName, which binds each on_<object>_<signal> slot to
    // the widget of that name. The clicks below then show which slots ran, and in what order.
    void bindsSlotsByNameOnceEach()
    {
        // The expected warning must be registered before setupUi. Otherwise the warning from the
        // slot with no matching widget would appear as unexpected output.
        QTest::ignoreMessage(
            QtWarningMsg,
            "QMetaObject::connectSlotsByName: No matching signal for on_pushButton_RF_enable_2_clicked()");
        SlotWindow window;
        Ui_MainWindow ui;
        // setupUi builds the whole form into this window, and its last step connects the slots by
        // name.
        ui.setupUi(&window);

        // click() emits clicked, which reaches only the one matching slot. The single "RF" entry
        // proves it ran exactly once.
        ui.pushButton_RF_enable_1->click();
        QCOMPARE(window.calls, QStringList{"RF"});
        // The log is cleared between steps, so each comparison only sees calls from its own
        // clicks.
        window.calls.clear();
        // Both slots of the PWM button run, the one without argument first.
        ui.pushButton_PWM_enable_1->click();
        // The PWM button is checkable, so this first click checks it. clicked(bool) therefore
        // carries true and logs "PWM(1)", after the slot without an argument.
        QCOMPARE(window.calls, (QStringList{"PWM", "PWM(1)"}));
        window.calls.clear();
        // The OK button's slot logs "OK", and the list change below follows it in the same log.
        ui.numpadButton_ok->click();
        ui.listWidget->addItem("item");
        // Making row 0 current changes the current item and emits currentItemChanged. The test
        // expects exactly one "list" entry from adding and selecting the item.
        ui.listWidget->setCurrentRow(0);
        QCOMPARE(window.calls, (QStringList{"OK", "list"}));
    }
};

// A QApplication is created because the tests build widgets. Both test objects run in one process,
// sharing that application.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestForm form;
    TestFormSlots slotBinding;
    // Bitwise OR rather than logical OR makes both test objects run even when the first fails, and
    // any failure gives a non-zero exit code.
    return QTest::qExec(&form, argc, argv) | QTest::qExec(&slotBinding, argc, argv);
}

#include "tst_form.moc"
