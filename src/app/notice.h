// The notice seam showNotice, and the handler the window installs for it.

#ifndef NOTICE_H
#define NOTICE_H

#include <QString>

#include <functional>

// Notices for the operator from the layers below the window (the configuration reader, the board
// link): they say what to tell and how gravely; the window decides how it is shown (a modal message
// box), so these layers need no widgets. Same kind of seam as the terminate handler.

// How grave a notice is: the icon of its box.
enum class NoticeKind { Critical, Warning };

// Shows a notice and returns once the operator has seen it (for a box: acknowledged it). The window
// installs one as it is constructed, before anything can raise a notice; an empty handler removes it.
using NoticeHandler = std::function<void(NoticeKind kind, const QString &title, const QString &text)>;
void setNoticeHandler(NoticeHandler handler);

// Tells the operator through the installed handler. Without one (a program or test with no window),
// once a stop signal arrived (quitsignals.h) and while the program tears down (terminate.h), the
// notice is written to the console, so it is never silent, and the call returns at once.
void showNotice(NoticeKind kind, const QString &title, const QString &text);

#endif // NOTICE_H
