#pragma once

#include "hostmethods.h"

namespace standin {

// The mixer window ("<song> - Mixer") of a document: a legend and the node view of its strips.
Obj makeMixerWindow(rt::Id songDocument, rt::Id fenster);

} // namespace standin
