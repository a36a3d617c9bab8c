#pragma once

#include "hostmethods.h"

// The host's notes area: the note pad and the notes list with its button matrix, shown in a window
// of its own ("<song> - Notes") that the control socket renders as "notes".
namespace standin {

std::span<const rt::MethodDefinition> notePadBackgroundViewMethods();
std::span<const rt::MethodDefinition> notesListViewMethods();
std::span<const rt::MethodDefinition> notePadDecorationViewMethods();

Obj makeNotesWindow(rt::Id songDocument);

} // namespace standin
