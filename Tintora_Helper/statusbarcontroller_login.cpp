// The login item and the default handler of host projects.
#include "common/defaultskeys.h"
#include "documenthandler.h"
#include "foundation/userdefaults.h"
#include "loginitem.h"
#include "modal/modalui.h"
#include "statusbarcontroller.h"
#include "system/systemversion.h"

#include <QAction>
#include <QLoggingCategory>

// The warnings of this category go to the log only. The failed first-run registration is reported
// here and not in an alert, since the user did not ask for it.
Q_LOGGING_CATEGORY(lcLogin, "tintora.helper.login")

namespace {

const QString kFirstRunOpenAtLoginSeedKey = QStringLiteral("com.veltrosa.TintoraHelper.didSeedOpenAtLogin");
const QString kDidOfferDefaultHandlerKey = QLatin1String(defaultskeys::kHelperDidOfferDefaultHandler);

// The gate for the login item: seeding, the menu item's state and the toggle each ask it before
// they ask for the status or change anything.
bool loginItemsAvailable()
{
    return systeminfo::isAtLeast(QStringLiteral("13"));
}

} // namespace

// Keeps no copy of the state: each call asks for the status again. A status other than kEnabled
// counts as off, so a registration that exists but is not in force shows as unchecked.
bool StatusBarController::isOpenAtLoginEnabled13() const
{
    return loginitem::status(m_bundleIdentifier) == loginitem::kEnabled;
}

// Tries to register the helper once and then refreshes the menu item, which happens on each call,
// seeded or not. The flag is set even where login items are unavailable, so a later system upgrade
// does not bring the attempt back.
void StatusBarController::seedOpenAtLoginOnFirstRunIfNeeded()
{
    if (!m_helperDefaults.boolean(kFirstRunOpenAtLoginSeedKey)) {
        // Set before the attempt: the first-run registration is tried once only.
        (void)m_helperDefaults.setObject(kFirstRunOpenAtLoginSeedKey, true);
        QString error;
        // The order of the tests matters: the status is asked only where login items exist, and
        // registration runs only when the item is not yet enabled. The warning is thus logged for
        // a failed registration alone, not for a skipped one.
        if (loginItemsAvailable() && !isOpenAtLoginEnabled13() &&
            !loginitem::registerItem(m_bundleIdentifier, m_executablePath, &error))
            qCWarning(lcLogin).noquote() << "OpenAtLogin first-run seed failed: " + error;
    }
    updateOpenAtLoginMenuItemState();
}

// Sets the check mark, the enabled state and the tooltip in both branches, so nothing from an
// earlier call stays behind. The menu item must exist before this runs.
void StatusBarController::updateOpenAtLoginMenuItemState()
{
    m_openAtLoginItem->setCheckable(true);
    if (loginItemsAvailable()) {
        m_openAtLoginItem->setChecked(isOpenAtLoginEnabled13());
        m_openAtLoginItem->setEnabled(true);
        m_openAtLoginItem->setToolTip(QString());
    } else {
        m_openAtLoginItem->setChecked(false);
        m_openAtLoginItem->setEnabled(false);
        m_openAtLoginItem->setToolTip(QStringLiteral("Requires macOS 13 or newer"));
    }
}

void StatusBarController::toggleOpenAtLogin()
{
    if (!loginItemsAvailable())
        return;
    QString error;
    // The direction comes from the status asked now, not from the menu's check mark, which Qt has
    // already flipped by the time a checkable action reports its trigger.
    const bool changed = loginitem::status(m_bundleIdentifier) == loginitem::kEnabled
                             ? loginitem::unregisterItem(m_bundleIdentifier, &error)
                             : loginitem::registerItem(m_bundleIdentifier, m_executablePath, &error);
    if (!changed) {
        modal::AlertRequest alert;
        alert.title = QStringLiteral("Unable to Update Login Item");
        alert.informativeText =
            QStringLiteral("The system did not allow changing the login item.\nMake sure the app "
                           "is properly signed and has the Service Management entitlement.\n"
                           "Error: ") +
            error;
        alert.firstButton = QStringLiteral("OK");
        (void)modal::runAlert(alert);
    }
    // Runs after success and failure alike. After a refused change the check mark Qt flipped would
    // otherwise show a state the system does not have.
    updateOpenAtLoginMenuItemState();
}

// An empty bundle identifier and a missing default handler both answer no, so a caller cannot tell
// them from another application being the default.
bool StatusBarController::isDefaultHandlerForLogicX() const
{
    if (m_bundleIdentifier.isEmpty())
        return false;
    const std::optional<QString> handler = documenthandler::defaultHandler(
        documenthandler::mimeTypeFor(QLatin1String(documenthandler::kProjectContentType)));
    if (!handler)
        return false;
    // The handler may be named by its desktop file, so the suffix of 8 characters is cut before
    // comparing: "org.example.App.desktop" becomes "org.example.App". A name without the suffix is
    // compared as it is.
    QString identifier = *handler;
    if (identifier.endsWith(QLatin1String(".desktop")))
        identifier.chop(8);
    return identifier.compare(m_bundleIdentifier, Qt::CaseInsensitive) == 0;
}

// Registers the helper for the project's MIME type and, where there is one, for the type of the
// file extension. It shows nothing itself: the menu command reports the result, the first offer
// ignores it.
bool StatusBarController::applyDefaultHandlerForLogicX()
{
    if (m_bundleIdentifier.isEmpty())
        return false;
    // The type and the helper's entry must exist for the choice to mean anything.
    if (!documenthandler::ensureInstalled(m_bundleIdentifier, m_executablePath))
        return false;
    bool result = documenthandler::setDefaultHandler(
        documenthandler::mimeTypeFor(QLatin1String(documenthandler::kProjectContentType)),
        m_bundleIdentifier);
    // The extension's type is a second way for a project to be recognised. Success with either
    // type is enough for true, and a failure here does not undo a success above.
    if (const std::optional<QString> extension = documenthandler::extensionType()) {
        if (documenthandler::setDefaultHandler(*extension, m_bundleIdentifier))
            result = true;
    }
    return result;
}

// Asks the user at most once, with the stored flag as its memory. The flag is set after the
// question whatever the answer, and also when the change itself fails.
void StatusBarController::offerDefaultHandlerIfNeeded()
{
    if (m_helperDefaults.boolean(kDidOfferDefaultHandlerKey))
        return;
    // Being the default already counts as having been asked: if the user later picks another
    // application, the offer does not come up.
    if (isDefaultHandlerForLogicX()) {
        (void)m_helperDefaults.setObject(kDidOfferDefaultHandlerKey, true);
        return;
    }
    modal::AlertRequest alert;
    alert.title = QStringLiteral("Open Logic projects with your colors?");
    alert.informativeText = QStringLiteral("Allow Tintora Helper to open your Logic projects so your theme "
                                           "colors are applied automatically when you "
                                           "double-click a project in your file manager.\n\nYou can change "
                                           "this anytime from the Helper's menu, or in "
                                           "your file manager via Properties > Open With.");
    alert.firstButton = QStringLiteral("Use Tintora");
    alert.secondButton = QStringLiteral("Not Now");
    alert.style = modal::AlertStyle::Informational;
    // The helper has no window in front: the offer comes ahead of the application the user is in.
    alert.activatesApplication = true;
    // Only the first button changes the default. The flag is written after the alert returns, so a
    // helper that ends while the question is open will ask again at its next start.
    if (modal::runAlert(alert) == modal::kFirstButton)
        (void)applyDefaultHandlerForLogicX();
    (void)m_helperDefaults.setObject(kDidOfferDefaultHandlerKey, true);
}

// The user's own command, so unlike the offer it reports success and failure. It neither reads nor
// sets the offer's flag.
void StatusBarController::setAsDefaultHandlerForLogicX()
{
    if (m_bundleIdentifier.isEmpty()) {
        showError(QStringLiteral("Bundle identifier not found."));
        return;
    }
    modal::AlertRequest alert;
    alert.firstButton = QStringLiteral("OK");
    if (applyDefaultHandlerForLogicX()) {
        alert.title = QStringLiteral("Default App Updated");
        alert.informativeText =
            QStringLiteral("Tintora Helper is now set as the default app for Logic projects.\n"
                           "Close and reopen the file's Properties window to see the change.");
    } else {
        alert.title = QStringLiteral("Unable to Change Default App");
        alert.informativeText =
            QStringLiteral("The system did not accept the change. Ensure the helper's desktop entry in "
                           "~/.local/share/applications "
                           "declares the .logicx project type (MimeType=application/x-logicx-project;).\nYou "
                           "can also use your file "
                           "manager: Properties > Open With: Tintora Helper > Set as Default");
    }
    (void)modal::runAlert(alert);
}
