// ReadingSizes: the reading labels' sizes taken, kept and released, and the layouts run up to the window.

#include "readingsizes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>

#include <algorithm>

namespace {

int depthOf(const QWidget *w)
{
    int depth = 0;
    for (; w->parentWidget(); w = w->parentWidget())
        ++depth;
    return depth;
}

// Pixels kept free beside the widest text: a label's size hint is computed from the text's bounding
// box, which may round a pixel away from its advance.
constexpr int rounding_allowance = 2;

// What a reading is written with; a text of these characters is at most as wide as its length times
// the widest of them (measuring the shaped text costs as much as laying out a small page).
const QString reading_characters = QStringLiteral("0123456789.-+");

int textWidth(const QLabel *label, const QString &text)
{
    return label->fontMetrics().horizontalAdvance(text);
}

int widestReadingCharacter(const QLabel *label)
{
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QChar c : reading_characters)
        widest = std::max(widest, metrics.horizontalAdvance(c));
    return widest;
}

bool onlyReadingCharacters(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return reading_characters.contains(c); });
}

} // namespace

ReadingSizes::ReadingSizes(const QList<QLabel *> &labels, QObject *parent) : QObject(parent)
{
    QList<QWidget *> around;
    for (QLabel *label : labels) {
        kept.append({label, label->minimumSize(), label->maximumSize()});
        QWidget *page = label->parentWidget();
        if (page && !around.contains(page))
            page->installEventFilter(this);
        for (QWidget *w = page; w; w = w->parentWidget())
            if (!around.contains(w))
                around.append(w);
    }
    std::stable_sort(around.begin(), around.end(),
                     [](const QWidget *a, const QWidget *b) { return depthOf(a) > depthOf(b); });
    for (QWidget *w : around)
        chain.append(w);
}

void ReadingSizes::setText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    const auto k =
        std::find_if(kept.cbegin(), kept.cend(), [label](const Kept &k) { return k.label == label; });
    if (k == kept.cend() || k->room < 0)
        return; // a live label: its layout follows the text by itself
    const bool surely_fits = onlyReadingCharacters(text) && text.size() * k->widest_character <= k->room;
    if (!surely_fits && textWidth(label, text) > k->room)
        retake();
}

// A page's layout has just run for this event (a layout handles its widget's events before the
// widget's event filters) with the sizes kept before: take them again for the window as it is now.
// A new reading never gets here, since a kept label does not ask its layout again.
bool ReadingSizes::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!busy && (type == QEvent::Show || type == QEvent::Resize || type == QEvent::LayoutRequest) &&
        static_cast<QWidget *>(watched)->isVisible())
        scheduleRetake();
    return QObject::eventFilter(watched, event);
}

// The sizes are taken again once the events already posted have been handled: showing or resizing
// the window sends the pages several of these events in one go, and one taking serves them all (each
// costs a run of every layout up to the window). It still comes before the repaint, which Qt posts at
// a lower priority.
void ReadingSizes::scheduleRetake()
{
    if (retake_pending)
        return;
    retake_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            retake_pending = false;
            retake();
        },
        Qt::QueuedConnection);
}

void ReadingSizes::release()
{
    for (Kept &k : kept) {
        k.room = -1;
        if (!k.label)
            continue;
        k.label->setMinimumSize(k.form_minimum);
        k.label->setMaximumSize(k.form_maximum);
        // QLabel keeps its size hint, which it widens to the minimum size it had when computing it,
        // until its text or a layout property changes: setting the indent again drops it.
        k.label->setIndent(k.label->indent());
    }
    layOutUpToTheWindow();
}

void ReadingSizes::retake()
{
    if (busy)
        return;
    busy = true;
    release();
    for (Kept &k : kept) {
        if (!k.label || !k.label->isVisible())
            continue;
        // The hint with the form's bounds (QLabel widens its hint to its minimum size).
        const QSize hint = k.label->sizeHint();
        const QSize size = k.label->size();
        if (hint.width() >= size.width() || hint.height() > size.height())
            continue;
        k.room = size.width() - (hint.width() - textWidth(k.label, k.label->text())) - rounding_allowance;
        k.widest_character = widestReadingCharacter(k.label);
        k.label->setFixedSize(size);
    }
    layOutUpToTheWindow();
    // Every layout of the chain has just run; the requests the runs posted would only bring the pages
    // here again.
    for (const QPointer<QWidget> &w : chain)
        if (w)
            QCoreApplication::removePostedEvents(w, QEvent::LayoutRequest);
    busy = false;
}

void ReadingSizes::layOutUpToTheWindow()
{
    for (const QPointer<QWidget> &w : chain)
        if (w && w->layout())
            w->layout()->activate();
}
