#pragma once

#include "hostmethods.h"

#include <QImage>

namespace standin {

// The arrange view of a document with its sections (track headers, contents, ruler, global
// tracks), the size of the arrange window's content, at that origin of its superview.
Obj makeArrangeView(rt::Id songDocument, rt::Id fenster, const rt::Point &origin);
// The arrange window ("<song> - Tracks") of a document, with all its views.
Obj makeArrangeWindow(rt::Id songDocument, rt::Id fenster);

// The window's content drawn as the host draws it: the view tree through the runtime.
QImage renderArrangeContent(rt::Id window);
// The same drawing with every view and getter called directly, without message send.
QImage renderArrangeContentDirectly(rt::Id window);

} // namespace standin
