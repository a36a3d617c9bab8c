#include "appdelegate.h"
#include "colorpanel/widgets/widgetscolorpanel.h"
#include "foundation/standardpaths.h"
#include "imagefile.h"
#include "instance/singleinstance.h"
#include "modal/widgets/widgetsmodalui.h"
#include "previewcheck.h"
#include "web/enginesetup.h"
#include "web/webscheme.h"
#include "widgets/darkappearance.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    imagefile::retainFreedMemory(); // before any thread: images are recoloured on many at once
    // The web engine and its page scheme must be known before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    web::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintora"));
    QApplication::setOrganizationDomain(QStringLiteral("veltrosa.com"));
    // One dark palette for every window: menus, dialogs and sheets as well as the editor.
    QApplication::setPalette(darkappearance::palette());
    const std::optional<QString> check = previewcheck::requested(QApplication::arguments());

    // One editor per user: two would each save their own copy of a theme over the other's edits. A
    // later start hands its arguments to the running one, which comes to the front. A check is a
    // start of its own or none.
    SingleInstance instance(standardpaths::runtime(), QLatin1String(AppDelegate::kInstanceName));
    if (check) {
        if (!instance.becomePrimary()) {
            std::fputs("Tintora is already running for this user; the check needs a start of its own.\n",
                       stderr);
            return 1;
        }
    } else {
        switch (instance.start(QApplication::arguments().mid(1))) {
        case SingleInstance::Start::Primary:
            break;
        case SingleInstance::Start::HandedOver:
            return 0;
        case SingleInstance::Start::Unreachable:
            std::fputs("Tintora is already running for this user but did not answer.\n", stderr);
            return 1;
        }
    }

    // Before the first web view: the sandbox as root, software rendering without a GPU.
    web::prepareEngine();

    // The check has no person to answer alerts: without the widgets they are logged and answered
    // with their first button.
    modal::WidgetsModalUI modalUI;
    if (!check)
        modal::install(&modalUI);
    WidgetsColorPanel colorPanel;
    colorpanel::install(&colorPanel);

    // The launch sequence runs once the event loop turns; the editor window keeps it going after.
    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate, &AppDelegate::reopen);
    delegate.start();
    if (check)
        previewcheck::start(delegate, *check);
    return app.exec();
}
