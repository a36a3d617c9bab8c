/*
 * Puts property lists where the code under test looks for its settings, building them as host
 * dictionaries and having the host runtime write them. The theme, helper-settings and
 * default-bundle writers share one dictionary writer. A reset before new cases makes the colour
 * store read again on next use, so a case writes its files before it first asks the store.
 */
#include "bundlefixture.h"

#include "common/exchangepaths.h"
#include "runtime/runtime.h"
#include "testsupport/testisolation.h"
#include "themeutility.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace bundletest {

using rt::operator""_sel;

namespace {

// A case is a new host run: the colour store reads the settings file again when next asked.
const int kNewHostRun = testsupport::addTestReset([] { ThemeUtility::reloadOnNextUseForTesting(); });

void writeDictionary(const QString &path, const std::vector<std::pair<QString, hk::Obj>> &entries)
{
    // The settings folder may not exist yet in a fresh home; an existing one is left as it is.
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::vector<std::pair<hk::Obj, hk::Obj>> keyed;
    for (const auto &[key, value] : entries)
        keyed.emplace_back(hk::str(key), value);
    const hk::Obj dict = hk::dictionary(keyed);
    rt::send(dict, "writeToFile:atomically:"_sel, hk::str(path), true);
}

} // namespace

void writeSelectedTheme(const QString &name)
{
    writeSelectedThemeValue(hk::str(name));
}

void writeSelectedThemeValue(const hk::Obj &value)
{
    writeDictionary(exchange::applicationPreferencesFile(), {{QStringLiteral("kLastSelectedTheme"), value}});
}

void writePluginHelper(const std::vector<std::pair<QString, hk::Obj>> &entries)
{
    writeDictionary(exchange::pluginHelperFile(), entries);
}

void makeDefaultsBundle(const std::map<QString, QString> &defaults)
{
    const QString root = QDir::homePath() + QStringLiteral("/DefaultsBundle/TintoraHelper.bundle");
    QDir().mkpath(root + QStringLiteral("/Contents/Resources"));
    writeDictionary(root + QStringLiteral("/Contents/Info.plist"),
                    {{QStringLiteral("CFBundleIdentifier"), hk::str("com.veltrosa.tintorahelper")}});
    std::vector<std::pair<QString, hk::Obj>> entries;
    for (const auto &[key, value] : defaults)
        entries.emplace_back(key, hk::str(value));
    writeDictionary(root + QStringLiteral("/Contents/Resources/PluginHelper.plist"), entries);
    // Sent last, when both plists are on disk; the answer is dropped, as only opening the bundle
    // matters.
    rt::send(rt::lookUpClass("NSBundle"), "bundleWithPath:"_sel, hk::str(root));
}

QStringList swaps()
{
    QStringList out;
    for (const std::string &line : rt::swapLogDescriptions()) {
        const QString text = QString::fromStdString(line);
        // A line ending in " failed" changed nothing, so it is dropped too; the rest keep their
        // order, which the order cases compare.
        if (!text.startsWith(QLatin1String("category")) && !text.endsWith(QLatin1String(" failed")))
            out << text;
    }
    return out;
}

} // namespace bundletest
