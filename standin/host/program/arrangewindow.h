#pragma once

#include "hostmethods.h"

#include <QImage>

namespace standin {

// The arrange window ("<song> - Tracks") of a document, with all its views.
Obj makeArrangeWindow(rt::Id songDocument, rt::Id fenster);

// The window's content drawn as the host draws it: the view tree through the runtime.
QImage renderArrangeContent(rt::Id window);
// The same drawing with every view and getter called directly, without message send.
QImage renderArrangeContentDirectly(rt::Id window);

} // namespace standin
