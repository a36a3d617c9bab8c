// Colours that live in the host's asset catalogues.
#include "assetcarhelper.h"
#include "colorizethemehelper.h"
#include "common/hostparts.h"
#include "coreconstants.h"
#include "hostfiles.h"
#include "portinglogging.h"
#include "utility.h"

#include <QFile>

Result<void> Utility::restoreAssetCarFile(int index)
{
    QString backup, live;
    {
        std::lock_guard lock(m_mutex);
        backup = backupResourceFolderPaths().value(index) + QLatin1String("/Assets.car");
        live = logicProFrameworkPaths().value(index) + QLatin1String("/Assets.car");
    }
    // A catalogue that is not whole never goes over the live one: the host keeps what it has.
    return hostfiles::putBack(backup, live);
}

Result<void> Utility::UpdateAssetCar(const AssetCarColorCollection &collection)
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
        return {};
    // Each catalogue is the backup's with the theme's colours, written once over the live one. A
    // backup that cannot be read as a catalogue is put back as before: that fails and leaves the
    // live one alone, as the colours would land on an earlier theme's catalogue.
    ResultCollector steps;
    const auto update = [&](int part, const QHash<QString, Color> &colours) {
        QString backup, live;
        {
            std::lock_guard lock(m_mutex);
            backup = backupResourceFolderPaths().value(part) + QLatin1String("/Assets.car");
            live = logicProFrameworkPaths().value(part) + QLatin1String("/Assets.car");
        }
        if (const Result<QByteArray> patched = AssetCarHelper::updatedColors(backup, colours))
            steps.add(hostfiles::writeAtomically(live, *patched));
        else if (steps.add(restoreAssetCarFile(part)))
            steps.addFailure(patched.error());
        ColorizeThemeHelper::reached(ColorizeThemeHelper::Step::CatalogueWritten);
    };
    update(core::kMAResources, resources);
    if (hostparts::existsIn(core::kMAGenerativeInstrumentsUI, code))
        update(core::kMAGenerativeInstrumentsUI, generative);
    return steps.result();
}

Color Utility::uiColorWithRed(double red, double green, double blue, double alpha)
{
    return Color::calibrated(red, green, blue, alpha);
}
