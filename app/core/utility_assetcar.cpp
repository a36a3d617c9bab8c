// Colours that live in the host's asset catalogues.
#include "assetcarhelper.h"
#include "common/hostparts.h"
#include "coreconstants.h"
#include "hostfiles.h"
#include "portinglogging.h"
#include "utility.h"

#include <QFile>

void Utility::restoreAssetCarFile(int index)
{
    QString backup, live;
    {
        std::lock_guard lock(m_mutex);
        backup = backupResourceFolderPaths().value(index) + QLatin1String("/Assets.car");
        live = logicProFrameworkPaths().value(index) + QLatin1String("/Assets.car");
    }
    // A catalogue that is not whole never goes over the live one: the host keeps what it has.
    if (!hostfiles::putBack(backup, live))
        qCWarning(lcPorting) << "cannot restore the catalogue" << live;
}

void Utility::UpdateAssetCar(const AssetCarColorCollection &collection)
{
    static const QString kResources = QStringLiteral("Asset_Car.");
    static const QString kGenerative = QStringLiteral("Asset_Car_GI.");
    QHash<QString, Color> resources, generative;
    for (auto it = collection.cbegin(); it != collection.cend(); ++it) {
        const QString &key = it.key();
        if (key.startsWith(kResources))
            resources.insert(key.mid(kResources.size()).replace(QLatin1Char('.'), QLatin1Char('/')),
                             it.value());
        else if (key.startsWith(kGenerative))
            generative.insert(key.mid(kGenerative.size()).replace(QLatin1Char('.'), QLatin1Char('/')),
                              it.value());
    }
    const int code = getLogicProversion();
    if (code < hostversion::k10_7_0)
        return;
    restoreAssetCarFile(core::kMAResources);
    AssetCarHelper::updateColors(
        logicProFrameworkPaths().value(core::kMAResources) + QLatin1String("/Assets.car"), resources);
    if (!hostparts::existsIn(core::kMAGenerativeInstrumentsUI, code))
        return;
    restoreAssetCarFile(core::kMAGenerativeInstrumentsUI);
    AssetCarHelper::updateColors(logicProFrameworkPaths().value(core::kMAGenerativeInstrumentsUI) +
                                     QLatin1String("/Assets.car"),
                                 generative);
}

Color Utility::uiColorWithRed(double red, double green, double blue, double alpha)
{
    return Color::calibrated(red, green, blue, alpha);
}
