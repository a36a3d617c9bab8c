#include "appdelegate.h"

#include "foundation/userdefaults.h"
#include "nstreenodeutility.h"
#include "utility.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching()
{
    Utility &utility = Utility::sharedInstance();
    if (!utility.initialize())
        return false;

    UserDefaults &defaults = UserDefaults::standard();
    // Tested before registering, so the registered "Default" does not hide a first launch.
    m_launchedFirstTime = !defaults.hasStoredValue(QStringLiteral("kLastSelectedTheme"));
    defaults.registerDefaults({{QStringLiteral("kLastSelectedTheme"), PlistValue("Default")},
                               {QStringLiteral("kLastSelectedThemeType"), PlistValue("Theme")},
                               {QStringLiteral("kTypeOfSearch"), PlistValue(0)}});

    // The theme model's default colours and the built-in themes, once the host is recorded.
    NSTreeNodeUtility::sharedInstance().loadFromHost();

    // Until the editor window exists, a small window shows the host in use.
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Tintora"));
    auto *layout = new QVBoxLayout(m_window.get());
    layout->addWidget(new QLabel(QStringLiteral("Host: %1\nVersion %2 (code %3)")
                                     .arg(utility.logicProApplicationPath(), utility.getLogicProVersionStr())
                                     .arg(utility.getLogicProversion())));
    m_window->show();
    return true;
}
