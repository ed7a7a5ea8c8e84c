// ReadingSizes, the size keeper of the reading labels.

#ifndef READINGSIZES_H
#define READINGSIZES_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

class QLabel;
class QWidget;

// Keeps the labels the readings timer rewrites at the size the form's layout gives them, so a new
// reading repaints its label and nothing else. Qt lays out the label's page again, and through it the
// whole window with every page of its stacked widgets, whenever a label's text changes, unless the
// label's minimum size equals its maximum size.
//
// The kept size is always the one the form's live layout gives the label:
// - whenever a page holding a kept label is shown, resized (a window that is not full screen can be
//   resized) or laid out for another reason (a neighbour's text or visibility changed), every kept
//   label gets the form's size bounds back, the layouts from the labels' pages up to the window run
//   with them, and the sizes they gave are kept again. All labels at once: a kept label's size is also
//   a minimum of the layouts around its page, which must not hold the page at its old size;
// - a new text keeps the size only where the live layout would not move anything for it: the label
//   had room beyond its text when the size was taken (the layout then gave it its share of the space,
//   which does not depend on the text), and the new text fits that room. Otherwise the sizes are taken
//   again, as for a neighbour's change.
// A label that is hidden, or that had no room beyond its text, keeps the form's bounds (it stays live)
// until the sizes are taken again.
class ReadingSizes : public QObject
{
public:
    explicit ReadingSizes(const QList<QLabel *> &labels, QObject *parent = nullptr);

    // Shows `text` on a kept label (as QLabel::setText, which does nothing for the same text).
    void setText(QLabel *label, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kept
    {
        QPointer<QLabel> label;
        QSize form_minimum;
        QSize form_maximum;
        // Widest text, in pixels, that keeps the kept size; -1 while the label has the form's bounds.
        int room = -1;
        int widest_character = 0; // of the characters readings are written with, when taken
    };
    void release();
    void retake();
    void scheduleRetake();
    // Runs every layout from the kept labels' pages up to the window, innermost first, so each sees
    // the size hints of the layouts inside it as they are now.
    void layOutUpToTheWindow();

    QList<Kept> kept;
    // The labels' pages and the widgets around them up to the window, innermost first.
    QList<QPointer<QWidget>> chain;
    bool busy = false;
    bool retake_pending = false;
};

#endif // READINGSIZES_H
