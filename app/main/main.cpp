#include "appdelegate.h"
#include "colorpanel/widgets/widgetscolorpanel.h"
#include "imagefile.h"
#include "modal/widgets/widgetsmodalui.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    imagefile::retainFreedMemory(); // before any thread: images are recoloured on many at once
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintora"));
    QApplication::setOrganizationDomain(QStringLiteral("veltrosa.com"));

    modal::WidgetsModalUI modalUI;
    modal::install(&modalUI);
    WidgetsColorPanel colorPanel;
    colorpanel::install(&colorPanel);

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    return app.exec();
}
