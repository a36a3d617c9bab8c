/*
 * Holds the host's default colours for the process and reads version entries. loadFromHost fills
 * the dictionary from the backup, or from the live files when there is no backup, and then has the
 * built-in themes copied. Later readers fetch it through dictFromBackup under the mutex that also
 * guards its replacement.
 */
#include "nstreenodeutility.h"

#include "thememodellogging.h"
#include "utility.h"

#include <cmath>

NSTreeNodeUtility &NSTreeNodeUtility::sharedInstance()
{
    static NSTreeNodeUtility instance; // created once, safely from any thread
    return instance;
}

NSTreeNodeUtility::NSTreeNodeUtility() = default;

void NSTreeNodeUtility::loadFromHost()
{
    Utility &u = Utility::sharedInstance();
    std::optional<PlistDict> backup = u.GetBackupAssetDictionary();
    if (!backup)
        backup = u.GetAssetDictionary();
    if (!backup)
        qCInfo(lcThemeModel) << "no host asset dictionary: themes load without host default colours";
    // With neither source an empty dictionary is stored, so readers need no separate case.
    setDictFromBackup(backup.value_or(PlistDict()));
    CopyDefaulThemes();
}

PlistDict NSTreeNodeUtility::dictFromBackup() const
{
    // The result is returned by value, so the caller's copy is unaffected by a later replacement.
    std::lock_guard lock(m_mutex);
    return m_dictFromBackup;
}

void NSTreeNodeUtility::setDictFromBackup(const PlistDict &dict)
{
    std::lock_guard lock(m_mutex);
    m_dictFromBackup = dict;
}

std::optional<double> NSTreeNodeUtility::versionNumber(const PlistValue &version)
{
    if (version.isNumber())
        return version.toDouble();
    if (!version.isString())
        return std::nullopt;
    // As the platform reads a number from text: the leading decimal number, 0 when there is none.
    const QString text = version.toString().trimmed();
    // Finds the end of the leading number: "5.19b2" is cut to "5.19", "5.1.9" to "5.1", and an
    // exponent is not read.
    qsizetype end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('+') || text[end] == QLatin1Char('-')))
        ++end;
    while (end < text.size() && text[end].isDigit())
        ++end;
    if (end < text.size() && text[end] == QLatin1Char('.')) {
        ++end;
        while (end < text.size() && text[end].isDigit())
            ++end;
    }
    bool ok = false;
    // An empty prefix or a lone sign fails to convert and becomes 0, so a text always yields a
    // number.
    const double v = text.left(end).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}
