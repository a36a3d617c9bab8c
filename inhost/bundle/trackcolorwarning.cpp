/*
 * Reacts to a song opening by checking whether the arrange view shows its track colour bars, and
 * warns the user when it doesn't and the theme relies on them. handleDocumentDidOpen walks from
 * the notice to the arrange view, asks isArrangeColorBarVisible and the theme store, then hands
 * over to showArrangeUseTrackColorAlert. That function consults the user defaults and queues
 * presentAlert, which stores the user's wish not to be asked again. The Help button works through
 * the runtime class "Utility", so registerWarningMethods must have run before an alert is built.
 */
#include "trackcolorwarning.h"

#include "bundlelogging.h"
#include "hostkit/hostservices.h"
#include "themeutility.h"

namespace bundle {

namespace {

using rt::operator""_sel;

// Written by presentAlert and read by showArrangeUseTrackColorAlert; changing it brings the
// warning back for users who had turned it off.
constexpr char kSkipKey[] = "SkipTrackColorWarning";

hk::Obj standardDefaults()
{
    return rt::send<hk::Obj>(rt::lookUpClass("NSUserDefaults"), "standardUserDefaults"_sel);
}

// Sent as a button's action, which may pass the button along.
void showUseTrackColorHelp(rt::Id, rt::Sel, rt::Args)
{
    const hk::Obj url =
        rt::send<hk::Obj>(rt::lookUpClass("NSURL"), "URLWithString:"_sel, hk::str(kUseTrackColorHelpAddress));
    rt::send(rt::send<hk::Obj>(rt::lookUpClass("NSWorkspace"), "sharedWorkspace"_sel), "openURL:"_sel, url);
}

// The object is made once, from the class that receives the first call, and is held through a
// pointer that is never deleted, so it lives until the process ends.
hk::Obj utilitySharedInstance(rt::Class *cls, rt::Sel)
{
    static rt::OnceToken token;
    static hk::Obj *shared = nullptr;
    rt::once(token, [cls] { shared = new hk::Obj(rt::createInstance(cls)); });
    return *shared;
}

// Needs the main thread, as AppKit windows do, and does not return until the alert is dismissed.
void presentAlert()
{
    const hk::Obj alert =
        rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSAlert"), "alloc"_sel), "init"_sel);
    if (rt::respondsToSelector(alert, "setAlertStyle:"_sel))
        rt::send(alert, "setAlertStyle:"_sel, 0); // warning
    rt::send(rt::send<hk::Obj>(alert, "window"_sel), "setAppearance:"_sel,
             rt::send<hk::Obj>(rt::lookUpClass("NSAppearance"), "appearanceNamed:"_sel,
                               hk::str("NSAppearanceNameVibrantDark")));
    rt::send(alert, "setMessageText:"_sel, hk::str("Tintora Use Track Color Warning"));
    rt::send(
        alert, "setInformativeText:"_sel,
        hk::str(
            "Track header color not enabled in this Logic Pro Project. Please navigate to one of the track "
            "headers in your project and right click onto track header in Arrange Area > Track Header "
            "Components > Track Color Bars, to activate track colors."));
    rt::send(alert, "addButtonWithTitle:"_sel, hk::str("Close"));
    const hk::Obj help = rt::send<hk::Obj>(alert, "addButtonWithTitle:"_sel, hk::str("Help"));
    // A control does not retain its target, so the target has to be an object that outlives the
    // alert, as the shared instance does.
    rt::send(help, "setTarget:"_sel, rt::send<hk::Obj>(rt::lookUpClass("Utility"), "sharedInstance"_sel));
    // Replacing the button's own action also means that Help opens the page without ending the
    // modal session; Close ends it.
    rt::send(help, "setAction:"_sel, "showUseTrackColorHelp"_sel);
    rt::send(alert, "setShowsSuppressionButton:"_sel, true);
    rt::send(rt::send<hk::Obj>(alert, "suppressionButton"_sel), "setTitle:"_sel,
             hk::str("Don't show this again"));
    rt::send(alert, "runModal"_sel);
    // Read only after runModal returns, when the checkbox holds the user's final choice; 0 is
    // unchecked.
    if (rt::send<qint64>(rt::send<hk::Obj>(alert, "suppressionButton"_sel), "state"_sel) != 0) {
        const hk::Obj defaults = standardDefaults();
        rt::send(defaults, "setBool:forKey:"_sel, true, hk::str(kSkipKey));
        rt::send(defaults, "synchronize"_sel);
    }
}

} // namespace

// Does nothing until "Utility" exists, which is why registerUtilityClass calls it straight after
// registering the class.
void registerWarningMethods()
{
    rt::Class *utility = rt::lookUpClass("Utility");
    if (!utility)
        return;
    const rt::MethodDefinition instanceMethods[] = {rt::def<&showUseTrackColorHelp>("showUseTrackColorHelp")};
    const rt::MethodDefinition classMethods[] = {rt::def<&utilitySharedInstance>("sharedInstance")};
    rt::addMethods(utility, instanceMethods);
    // Class methods live on the metaclass, so sharedInstance goes there while the help action goes
    // on the class itself.
    rt::addMethods(utility->metaclass(), classMethods);
}

bool isArrangeColorBarVisible(rt::Id arrangeView)
{
    // An exception raised while the host is being questioned ends as false, the same answer as a
    // hidden bar.
    try {
        rt::Class *controller = rt::lookUpClass("TrackHeaderConfigController");
        if (!controller || !rt::respondsToSelector(controller, "createSaveConfigDict:"_sel))
            return false;
        const hk::Obj window = rt::send<hk::Obj>(arrangeView, "fenster"_sel);
        const hk::Obj config = rt::send<hk::Obj>(controller, "createSaveConfigDict:"_sel, window);
        const hk::Obj shown = rt::send<hk::Obj>(config, "objectForKey:"_sel, hk::str("trackelemShow"));
        // The configuration lists one flag per header component; index 12, the thirteenth entry,
        // is the one taken for the colour bar.
        return rt::send<bool>(rt::send<hk::Obj>(shown, "objectAtIndex:"_sel, 12), "boolValue"_sel);
    } catch (const std::exception &e) {
        bundle::logCaught("reading the track header configuration", e);
        return false;
    }
}

void showArrangeUseTrackColorAlert()
{
    if (rt::send<bool>(standardDefaults(), "boolForKey:"_sel, hk::str(kSkipKey)))
        return;
    // Queued so that the modal alert does not hold up the caller, which is still handling the
    // document's opening.
    hk::mainQueue()->async([] {
        try {
            presentAlert();
        } catch (const std::exception &e) {
            // Nothing may escape into the host's run loop.
            bundle::logCaught("the use-track-colour alert", e);
        }
    });
}

void handleDocumentDidOpen(rt::Id notification)
{
    const hk::Obj info = rt::send<hk::Obj>(notification, "userInfo"_sel);
    const hk::Obj document = hk::objectForKey(info, QStringLiteral("CLgSongDocument"));
    if (!document || !rt::respondsToSelector(document, "unilibDocManager"_sel))
        return;
    const hk::Obj manager = rt::send<hk::Obj>(document, "unilibDocManager"_sel);
    if (!manager || !rt::respondsToSelector(manager, "visibleUnilibViews"_sel))
        return;
    hk::Obj arrange;
    // The first view whose class name matches exactly decides; later arrange views are not
    // examined.
    for (const hk::Obj &view : hk::items(rt::send<hk::Obj>(manager, "visibleUnilibViews"_sel)))
        if (rt::className(view) == "CLgArrangeView") {
            arrange = view;
            break;
        }
    if (!arrange)
        return;
    // Both conditions must hold: a hidden bar with the theme option off gives no warning, and a
    // visible bar ends the test before the theme store is asked.
    if (!isArrangeColorBarVisible(arrange) && ThemeUtility::shared().useTrackColorAsArrangeStripBackground())
        showArrangeUseTrackColorAlert();
}

} // namespace bundle
