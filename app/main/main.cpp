#include "appdelegate.h"

#include "colorpanel/widgets/widgetscolorpanel.h"
#include "modal/widgets/widgetsmodalui.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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
