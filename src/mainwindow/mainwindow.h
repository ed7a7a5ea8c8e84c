#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class ConfigHandler;

// Placeholder until the controller lands: reads the configuration so the program starts.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private:
    ConfigHandler *config;
};

#endif // MAINWINDOW_H
