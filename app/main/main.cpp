#include "appdelegate.h"

#include "modal/widgets/widgetsmodalui.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintora"));
    QApplication::setOrganizationDomain(QStringLiteral("veltrosa.com"));

    modal::WidgetsModalUI modalUI;
    modal::install(&modalUI);

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    return app.exec();
}
