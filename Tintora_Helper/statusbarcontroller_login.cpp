// The login item and the default handler of host projects.
#include "statusbarcontroller.h"

void StatusBarController::seedOpenAtLoginOnFirstRunIfNeeded()
{
    updateOpenAtLoginMenuItemState();
}

void StatusBarController::updateOpenAtLoginMenuItemState() {}

void StatusBarController::toggleOpenAtLogin() {}

void StatusBarController::offerDefaultHandlerIfNeeded() {}

void StatusBarController::setAsDefaultHandlerForLogicX() {}
