/*
 * A 10 ms timer polls for the active modal QMessageBox. Each box is recorded once, passed to
 * whileOpen, and closed by clicking the chosen button. Because the timer runs from the event loop,
 * it also fires inside the box's own nested loop.
 */
#include "modalboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

ModalBoxAcknowledger::ModalBoxAcknowledger(QObject *parent) : QObject(parent)
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalBoxAcknowledger::poll);
    timer.start();
}

bool ModalBoxAcknowledger::sawTitle(const QString &title) const
{
    for (const Box &box : boxes)
        if (box.title == title)
            return true;
    return false;
}

void ModalBoxAcknowledger::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("rfcAcknowledged").toBool())
        return;
    // This marker stops later polls, which run before the box has closed, from recording or
    // clicking it again.
    box->setProperty("rfcAcknowledged", true);
    boxes.append({box->windowTitle(), box->text()});
    if (whileOpen)
        whileOpen(boxes.last());

    QAbstractButton *button = nullptr;
    if (!answer.isEmpty()) {
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text().remove('&') == answer)
                button = candidate;
    }
    if (!button)
        button = box->defaultButton() ? static_cast<QAbstractButton *>(box->defaultButton())
                                      : box->buttons().value(0);
    if (button)
        button->click();
    else
        box->done(0);
}
