// Menu bar, power menu and help page against a fake board: the pages each menu id selects, RF switched
// off where the menus require it, the power menu's confirmation with Yes (a fake sudo records the
// operating-system command) and No, a board that will not switch RF off, and the help entries.

#include "boardwindow.h"
#include "mainwindow.h"
#include "terminate.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <optional>

namespace {

// Thrown by the test's terminate handler, so the program's exit returns to the test instead.
struct ProgramEnded
{
    int status;
};

// A fake sudo first on PATH that appends its arguments to a record file; the real command never runs.
class FakeSudo
{
public:
    FakeSudo() : previousPath(qgetenv("PATH"))
    {
        QFile script(dir.filePath("sudo"));
        script.open(QIODevice::WriteOnly);
        // The script appends its whole argument list as one line to record(). A call such as sudo
        // poweroff -f therefore leaves the line "poweroff -f" and a newline, which is exactly the
        // text yesCarriesOutTheAction compares against.
        script.write("#!/bin/sh\necho \"$@\" >> \"" + record().toUtf8() + "\"\n");
        script.close();
        // Owner execute permission lets the shell run the script when it finds it through PATH.
        // Without it, the lookup would pass over this file.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Prepends the temporary directory, so a lookup of sudo finds this script before anything
        // on the original PATH.
        qputenv("PATH", dir.path().toUtf8() + ":" + previousPath);
    }
    // Restores PATH even when a check fails part way, because the QTest macros return from the
    // test function and the destructor then runs.
    ~FakeSudo() { qputenv("PATH", previousPath); }
    QString record() const { return dir.filePath("sudo-calls.txt"); }
    // Returns an empty string until the first sudo call, because the record file only exists once
    // the script has appended to it.
    QString calls() const
    {
        QFile file(record());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir dir;
    QByteArray previousPath;
};

// Runs the Yes button's slot; the program's end shows as the status it would have ended with.
std::optional<int> confirm(MainWindow &w)
{
    // The handler throws instead of ending the process, so the stack unwinds to the catch below
    // carrying the status.
    setTerminateHandler([](int status) { throw ProgramEnded{status}; });
    std::optional<int> status;
    try {
        // If the slot returns normally, the action was cancelled and status stays empty;
        // yesIsCancelledWhileTheBoardKeepsRFOn relies on that.
        w.on_Exit_Yes_button_clicked();
    } catch (const ProgramEnded &ended) {
        status = ended.status;
    }
    // Removed again after either outcome, so the throwing handler never outlives this one call.
    setTerminateHandler(nullptr);
    return status;
}

// Yields null when no child has that object name. The QCOMPARE calls then fail on a pointer
// mismatch instead of dereferencing it.
QWidget *page(MainWindow &w, const QString &name)
{
    return w.findChild<QWidget *>(name);
}

} // namespace

// Each slot with a _data twin runs once per row added there. Every test builds its own
// BoardWindow, so no window state carries over between rows.
class SettingsMenusTest : public QObject
{
    Q_OBJECT

private slots:
    void menuSelectsPages_data();
    void menuSelectsPages();
    void rfIsSwitchedOffWhereTheMenuRequires_data();
    void rfIsSwitchedOffWhereTheMenuRequires();
    void actionAsksAndNoReturnsToThePowerMenu_data();
    void actionAsksAndNoReturnsToThePowerMenu();
    void yesCarriesOutTheAction_data();
    void yesCarriesOutTheAction();
    void yesIsCancelledWhileTheBoardKeepsRFOn();
    void helpEntriesFillTheBrowser_data();
    void helpEntriesFillTheBrowser();
};

void SettingsMenusTest::menuSelectsPages_data()
{
    // slot names the menu slot invoked by name. An empty slot means menuButton_manager is called
    // with id directly, which is how the out-of-range ids are reached.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("fullPage");
    QTest::addColumn<QString>("parameterPage");
    QTest::addColumn<bool>("sweepButtonShown");

    // Rows without a page name leave that stack where it was (the power menu and the DLL page).
    QTest::newRow("home") << "on_menu_home_Button_clicked" << 1 << "Main_page"
                          << "home_controls_page" << false;
    QTest::newRow("ALL") << "on_menu_ALL_Button_clicked" << 2 << "Main_page"
                         << "ALL_controls_page" << false;
    QTest::newRow("settings") << "on_menu_settings_Button_clicked" << 3 << "Settings_page"
                              << "" << false;
    QTest::newRow("sweep without a result") << "on_menu_sweep_Button_clicked" << 4 << "Main_page"
                                            << "sweep_controls_page" << true;
    QTest::newRow("help") << "on_menu_help_Button_clicked" << 5 << "Help_page"
                          << "" << false;
    QTest::newRow("DLL") << "on_menu_DLL_Button_clicked" << 6 << "Main_page"
                         << "DLL_controls_page" << false;
    // Out-of-range ids leave both page stacks on the pages set up below. The sweep button and
    // velkline_2 are still expected hidden, although id 4 had shown them.
    QTest::newRow("id 0") << "" << 0 << ""
                          << "" << false;
    QTest::newRow("id 7") << "" << 7 << ""
                          << "" << false;
    QTest::newRow("id -1") << "" << -1 << ""
                           << "" << false;
}

void SettingsMenusTest::menuSelectsPages()
{
    QFETCH(QString, slot);
    QFETCH(int, id);
    QFETCH(QString, fullPage);
    QFETCH(QString, parameterPage);
    QFETCH(bool, sweepButtonShown);

    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    // Start from the sweep menu (its button shown) on the power menu page, with the keypad open.
    w.menuButton_manager(4);
    w.ui->stackedWidget_3->setCurrentWidget(w.ui->power_menu_page);
    w.ui->stackedWidget->setCurrentWidget(w.ui->DLL_controls_page);
    w.ui->stackedWidget_2->setCurrentIndex(1);

    // invokeMethod finds the slot by name through the meta-object and returns false when
    // MainWindow declares no such slot, which fails the QVERIFY.
    if (slot.isEmpty())
        w.menuButton_manager(id);
    else
        QVERIFY(QMetaObject::invokeMethod(&w, slot.toLatin1().constData()));

    // An empty page name means the stack must still show the page set above. The settings and help
    // rows thus prove that the parameter stack is left alone.
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(),
             fullPage.isEmpty() ? w.ui->power_menu_page : page(w, fullPage));
    QCOMPARE(w.ui->stackedWidget->currentWidget(),
             parameterPage.isEmpty() ? w.ui->DLL_controls_page : page(w, parameterPage));
    // The keypad stack must be back on logo_page only when a parameter page was chosen.
    if (!parameterPage.isEmpty())
        QCOMPARE(w.ui->stackedWidget_2->currentWidget(), w.ui->logo_page);
    // isHidden reads the widget's own hidden flag, independent of whether its parents are shown.
    QCOMPARE(!w.ui->pushButton_SWP_execute_1->isHidden(), sweepButtonShown);
    QCOMPARE(!w.ui->velkline_2->isHidden(), sweepButtonShown);
}

void SettingsMenusTest::rfIsSwitchedOffWhereTheMenuRequires_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("sweepResult");
    QTest::addColumn<bool>("rfOn");
    QTest::addColumn<QStringList>("rfRequests");
    QTest::addColumn<QString>("fullPage");

    // The single ECS request expected wherever a menu switches RF off.
    const QStringList off = {"$ECS,1,0"};
    QTest::newRow("settings, RF on") << "on_menu_settings_Button_clicked" << false << true << off
                                     << "Settings_page";
    QTest::newRow("settings, RF off")
        << "on_menu_settings_Button_clicked" << false << false << QStringList{} << "Settings_page";
    // The sweep menu switches RF off only when the sweep button is checked and the graph page
    // opens. Without a result it goes to Main_page, sends nothing and RF keeps running.
    QTest::newRow("sweep graph, RF on")
        << "on_menu_sweep_Button_clicked" << true << true << off << "Sweep_graph_page";
    QTest::newRow("sweep parameters, RF on")
        << "on_menu_sweep_Button_clicked" << false << true << QStringList{} << "Main_page";
    QTest::newRow("power menu, RF on")
        << "on_menu_power_Button_clicked" << false << true << off << "power_menu_page";
    QTest::newRow("power menu, RF off")
        << "on_menu_power_Button_clicked" << false << false << QStringList{} << "power_menu_page";
    // Home requires no switch-off: no ECS request, and RF stays enabled.
    QTest::newRow("home, RF on") << "on_menu_home_Button_clicked" << false << true << QStringList{}
                                 << "Main_page";
}

void SettingsMenusTest::rfIsSwitchedOffWhereTheMenuRequires()
{
    QFETCH(QString, slot);
    QFETCH(bool, sweepResult);
    QFETCH(bool, rfOn);
    QFETCH(QStringList, rfRequests);
    QFETCH(QString, fullPage);

    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    // RF is switched on through its own button so that settings.RF_enabled is set by the window's
    // path. RF-off rows keep the start-up state, which the next check proves is off.
    if (rfOn)
        w.ui->pushButton_RF_enable_1->click();
    QCOMPARE(w.settings.RF_enabled, rfOn);
    // setChecked changes the checked state without emitting clicked, so no sweep runs; the row
    // only decides which sweep page the menu picks.
    w.ui->pushButton_SWP_execute_1->setChecked(sweepResult);
    // Drops the requests from start-up and from the RF switch-on, so only what the menu slot sends
    // is compared.
    bw.board->clearRequests();

    QVERIFY(QMetaObject::invokeMethod(&w, slot.toLatin1().constData()));

    QCOMPARE(bw.board->requests("ECS"), rfRequests);
    // RF stays enabled only if it was on and no switch-off was sent. For example, settings with RF
    // on expects one ECS request and RF_enabled false.
    QCOMPARE(w.settings.RF_enabled, rfOn && rfRequests.isEmpty());
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), page(w, fullPage));
}

void SettingsMenusTest::actionAsksAndNoReturnsToThePowerMenu_data()
{
    QTest::addColumn<QString>("buttonName");
    // action is the value power_menu_action must hold after the button is tapped.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("question");

    QTest::newRow("shut down") << "pushButton_shutdown_controller_1" << 1
                               << "Are you sure you want to shut down?";
    QTest::newRow("reboot") << "pushButton_reboot_controller_1" << 2 << "Are you sure you want to reboot?";
    QTest::newRow("exit") << "pushButton_exit_program_1" << 3 << "Are you sure you want to exit the program?";
}

void SettingsMenusTest::actionAsksAndNoReturnsToThePowerMenu()
{
    QFETCH(QString, buttonName);
    QFETCH(int, action);
    QFETCH(QString, question);

    FakeSudo sudo;
    BoardWindow bw;
    QVERIFY(bw.start("menu_power_enabled = 1\n"));
    MainWindow &w = *bw.window;
    // Settings is opened first, so a No that returned to the earlier page would land on
    // Settings_page and fail the check below.
    w.ui->menu_settings_Button->click();
    w.ui->menu_power_Button->click();
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->power_menu_page);

    w.findChild<QPushButton *>(buttonName)->click();
    QCOMPARE(w.power_menu_action, action);
    QCOMPARE(w.ui->power_menu_confirm_label->text(), question);
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->power_menu_confirm_page);

    bw.board->clearRequests();
    w.ui->Exit_No_button->click();
    // Back to the power menu itself, not to the page shown before it, and nothing was carried out.
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->power_menu_page);
    // No request of any kind reaches the board after No, not even an RF read.
    QCOMPARE(bw.board->requests(), QStringList{});
    // Waits so that a sudo process started in the background would have had time to write its
    // record before the empty check.
    QTest::qWait(200);
    QCOMPARE(sudo.calls(), QString());
}

void SettingsMenusTest::yesCarriesOutTheAction_data()
{
    QTest::addColumn<QString>("buttonName");
    // sudoCall is the full line the fake sudo records; an empty value means exiting the program
    // must not call sudo at all.
    QTest::addColumn<QString>("sudoCall");

    QTest::newRow("shut down") << "pushButton_shutdown_controller_1"
                               << "poweroff -f\n";
    QTest::newRow("reboot") << "pushButton_reboot_controller_1"
                            << "reboot -f\n";
    QTest::newRow("exit program") << "pushButton_exit_program_1"
                                  << "";
}

void SettingsMenusTest::yesCarriesOutTheAction()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, sudoCall);

    FakeSudo sudo;
    BoardWindow bw;
    QVERIFY(bw.start("menu_power_enabled = 1\n"));
    MainWindow &w = *bw.window;
    w.ui->menu_power_Button->click();
    w.findChild<QPushButton *>(buttonName)->click();
    // The board still reports RF on once (it was switched on from elsewhere), then off.
    bw.board->queueReply("ECG", "$ECG,1,1\r\n");
    bw.board->clearRequests();

    // Status 0 means the program ended through the terminate handler; an empty optional would mean
    // the action was cancelled.
    QCOMPARE(confirm(w), std::optional<int>(0));
    // The order is checked: RF is read, the queued on-reply causes one switch-off, and a second
    // read finds it off before the action proceeds.
    QCOMPARE(bw.board->requests(), (QStringList{"$ECG,1", "$ECS,1,0", "$ECG,1"}));
    if (sudoCall.isEmpty()) {
        // Exiting has no command to wait for, so a fixed pause gives any stray sudo time to
        // appear.
        QTest::qWait(500);
        QCOMPARE(sudo.calls(), QString());
    } else {
        // Polls until the record matches or ten seconds pass, because the command runs as a
        // separate process.
        QTRY_COMPARE_WITH_TIMEOUT(sudo.calls(), sudoCall, 10000);
    }
}

void SettingsMenusTest::yesIsCancelledWhileTheBoardKeepsRFOn()
{
    FakeSudo sudo;
    BoardWindow bw;
    QVERIFY(bw.start("menu_power_enabled = 1\n"));
    MainWindow &w = *bw.window;
    w.ui->menu_power_Button->click();
    w.ui->pushButton_shutdown_controller_1->click();
    // Unlike queueReply above, setReply answers every later ECG with RF on, so each read after a
    // switch-off attempt still sees RF on.
    bw.board->setReply("ECG", "$ECG,1,1\r\n");
    bw.board->clearRequests();
    // Drops the boxes from start-up, so sawTitle only sees what this confirmation raises.
    bw.boxes.clear();

    // An empty optional: the terminate handler never ran.
    QCOMPARE(confirm(w), std::optional<int>());
    // A bounded number of switch-off attempts, then a box; nothing is shut down.
    const int attempts = bw.board->requests("ECS").size();
    // The bound of 20 only checks that the retries stop; the exact count is left to the window.
    QVERIFY(attempts >= 1 && attempts <= 20);
    // Every ECS request is the same switch-off word, repeated once per attempt.
    QCOMPARE(bw.board->requests("ECS"), QVector<QString>(attempts, "$ECS,1,0").toList());
    QVERIFY(bw.boxes.sawTitle("RF still on"));
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->power_menu_page);
    QTest::qWait(300);
    QCOMPARE(sudo.calls(), QString());
    bw.board->setReply("ECG", "$ECG,1,0\r\n");
}

void SettingsMenusTest::helpEntriesFillTheBrowser_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");

    // The system entry is labelled lines separated by blank lines; the board values shown are the
    // fake board's identity answers.
    QTest::newRow("system")
        << "system"
        << "Vantor GUI version:\n1.4.8.1\n\nZarn firmware version:\n1.6.4\n\nZarn manufacturer:\n"
           "Fake Maker\n\nZarn model:\nFake Board\n\nZarn serial number:\nFB-0001\n\nPA type:\n0";
    // The documents are not among the program's resources, so the browser is cleared.
    QTest::newRow("licence") << "license"
                             << "";
    QTest::newRow("about") << "about"
                           << "";
    QTest::newRow("copyright") << "copyright"
                               << "";
    // An empty entry looks up no item, so the slot receives a null current item and must still
    // clear the browser.
    QTest::newRow("no entry") << ""
                              << "";
}

void SettingsMenusTest::helpEntriesFillTheBrowser()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);

    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    // Pointers to the window's own item members; value() yields nullptr for a name not in the map.
    const QMap<QString, QListWidgetItem *> entries = {{"system", &w.listWidgetItem_system},
                                                      {"license", &w.listWidgetItem_license},
                                                      {"about", &w.listWidgetItem_about},
                                                      {"copyright", &w.listWidgetItem_copyright}};
    // Text is set beforehand, so an empty expected text proves the slot cleared the browser rather
    // than leaving it untouched.
    w.ui->textBrowser->setPlainText("before");
    w.on_listWidget_currentItemChanged(entries.value(entry, nullptr), nullptr);
    QCOMPARE(w.ui->textBrowser->toPlainText(), text);
    // The slot must not add entries to listWidget, which is empty here.
    QCOMPARE(w.ui->listWidget->count(), 0);
}

QTEST_MAIN(SettingsMenusTest)
#include "tst_settings_menus.moc"
