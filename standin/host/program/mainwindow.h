#pragma once

#include "hostmethods.h"

// The single main window of hosts from 11.1 ("<song>"): the action bar, and the main split view
// with the inspector, arrange area, mixer and legend, library, loop browser, note pad and file
// browser. Its window controller answers inspectorIsVisible, toggleInspectors, mainSplitView,
// browserUnilibView and actionBarView. Older hosts show separate arrange and mixer windows only.
namespace standin {

struct MainWindow
{
    Obj window;
    Obj controller; // the window holds its controller weakly: the document keeps it
};
MainWindow makeMainWindow(rt::Id songDocument, rt::Id fenster);

std::span<const rt::MethodDefinition> mainWindowControllerMethods();
std::span<const rt::MethodDefinition> rupertViewMethods();
std::span<const rt::MethodDefinition> loopBrowserViewMethods();
std::span<const rt::MethodDefinition> loopBrowserControllerMethods();
std::span<const rt::MethodDefinition> actionBarViewMethods();

} // namespace standin
