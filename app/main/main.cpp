#include "appdelegate.h"
#include "colorpanel/widgets/widgetscolorpanel.h"
#include "imagefile.h"
#include "modal/widgets/widgetsmodalui.h"
#include "previewcheck.h"
#include "web/enginesetup.h"
#include "web/webscheme.h"
#include "widgets/darkappearance.h"

#include <QApplication>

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
    // Before the first web view: the sandbox as root, software rendering without a GPU.
    web::prepareEngine();
    const std::optional<QString> check = previewcheck::requested(QApplication::arguments());

    // The check has no person to answer alerts: without the widgets they are logged and answered
    // with their first button.
    modal::WidgetsModalUI modalUI;
    if (!check)
        modal::install(&modalUI);
    WidgetsColorPanel colorPanel;
    colorpanel::install(&colorPanel);

    // The launch sequence runs once the event loop turns; the editor window keeps it going after.
    AppDelegate delegate;
    delegate.start();
    if (check)
        previewcheck::start(delegate, *check);
    return app.exec();
}
