#ifndef MODALBOXES_H
#define MODALBOXES_H

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

// Acknowledges modal message boxes from outside, the way an operator would: while armed it looks for
// the active modal QMessageBox every few milliseconds, records its title and text and presses its
// default (OK) button. Works under the offscreen platform, in nested event loops too.
class ModalBoxAcknowledger : public QObject
{
    Q_OBJECT
public:
    struct Box
    {
        QString title;
        QString text;
    };

    explicit ModalBoxAcknowledger(QObject *parent = nullptr);

    // Which button to press: the default/OK button, or the one whose text matches.
    void setAnswer(const QString &buttonText) { answer = buttonText; }

    QVector<Box> boxes;
    void clear() { boxes.clear(); }
    bool sawTitle(const QString &title) const;
    // Runs for each box before it is acknowledged, while it is open: what the window shows behind a
    // box can be looked at then.
    std::function<void(const Box &)> whileOpen;

private:
    void poll();
    QTimer timer;
    QString answer;
};

#endif // MODALBOXES_H
