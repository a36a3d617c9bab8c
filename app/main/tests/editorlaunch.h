#pragma once

#include "appdelegate.h"
#include "common/defaultskeys.h"
#include "common/exchangepaths.h"
#include "editorwindowentry.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "hostinstaller.h"
#include "previewwindow.h"
#include "testsupport/modalresponder.h"
#include "testsupport/windowactivation.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace launchtest {

// Starts the application on a generated host of that version, up to its exposed and active editor
// window; null, with the failure recorded, when it does not get there.
inline EditorWindowEntry *launchToEditor(std::unique_ptr<AppDelegate> &delegate, const QString &hostVersion)
{
    const hostinstaller::Result host = hostinstaller::install(hostVersion, standardpaths::applications());
    if (!host) {
        ADD_FAILURE() << host.error.toStdString();
        return nullptr;
    }
    // The helper the start launches offers, on its first run, to open the user's projects, in an alert
    // that takes the keyboard. On a loaded machine it can come after the editor is made active, and
    // the cases' keys and clicks would then reach it instead. The helper's own tests cover the offer.
    UserDefaults helper{QLatin1String(exchange::kHelperApplicationIdentifier)};
    if (const Result<void> written =
            helper.setObject(QLatin1String(defaultskeys::kHelperDidOfferDefaultHandler), true);
        !written) {
        ADD_FAILURE() << "the helper's defaults were not written: " << written.error().toStdString();
        return nullptr;
    }
    delegate = std::make_unique<AppDelegate>();
    delegate->start();
    if (!QTest::qWaitFor([&] { return delegate->bridge().editorWindow() != nullptr; }, 120000)) {
        ADD_FAILURE() << "no editor window";
        return nullptr;
    }
    auto *entry = dynamic_cast<EditorWindowEntry *>(delegate->bridge().editorWindow());
    if (!entry || !QTest::qWaitForWindowExposed(entry->window()) ||
        !testsupport::activateWindow(entry->window())) {
        ADD_FAILURE() << "the editor window was not shown and made active";
        return nullptr;
    }
    // The start's own alerts (the helper's installation) are not the cases' concern.
    testsupport::ModalResponder::current().alerts.clear();
    return entry;
}

} // namespace launchtest
