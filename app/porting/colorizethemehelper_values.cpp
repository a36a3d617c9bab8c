// Writing single theme values into the combined asset dictionary.
#include "colorizethemehelper.h"
#include "common/hexstring.h"
#include "common/hostparts.h"
#include "common/keypath.h"
#include "coreconstants.h"
#include "nstreenodeutility.h"
#include "portinglogging.h"

#include <cmath>

namespace {

bool isNumericComponent(QStringView last)
{
    return last.startsWith(QLatin1String("UseTrackColor")) ||
           last.startsWith(QLatin1String("useSharedPanner")) ||
           last.startsWith(QLatin1String("useSharedFader"));
}

const char *const kImageKinds[] = {
    "CharacterWhiteImage:",  "CharacterRGBImage:",      "SystemSymbolWhiteImage:",
    "SystemSymbolRGBImage:", "CustomSymbolWhiteImage:", "CustomSymbolRGBImage:"};

bool isImageKind(const QString &text)
{
    for (const char *kind : kImageKinds) {
        if (text.startsWith(QLatin1String(kind)))
            return true;
    }
    return false;
}

// The last component of a key path, the whole path when it has no dot.
QStringView lastComponent(const QString &keyPath)
{
    return QStringView(keyPath).mid(keyPath.lastIndexOf(QLatin1Char('.')) + 1);
}

// A colour string's kind: what comes before its first colon, the whole text without one.
QStringView kindOf(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringView(text) : QStringView(text).first(colon);
}

} // namespace

bool ColorizeThemeHelper::isValidColor(const PlistValue &value, const QString &keyPath,
                                       const PlistDict &dictionary)
{
    const QStringView last = lastComponent(keyPath);
    if (last == QLatin1String("BaseHue") || keyPath.endsWith(QLatin1String("emptySlotBGCornerRadius")) ||
        isNumericComponent(last))
        return true;
    return Utility::sharedInstance().isValidColorString(value, dictionary);
}

void ColorizeThemeHelper::SetValueForKeyPath(const QString &keyPath, PlistValue value, PlistDict &dictionary,
                                             const PlistDict &backupDict, const NSTreeNode *rootTreeNode,
                                             bool forceUpdate)
{
    if (keyPath.isNull())
        return;
    Utility &u = Utility::sharedInstance();
    SetValueForKeyPath(keyPath, std::move(value), dictionary, backupDict, rootTreeNode, forceUpdate,
                       {u.frameworkNamePrefixes(), u.getLogicProversion()});
}

void ColorizeThemeHelper::SetValueForKeyPath(const QString &keyPath, PlistValue value, PlistDict &dictionary,
                                             const PlistDict &backupDict, const NSTreeNode *rootTreeNode,
                                             bool forceUpdate, const keypath::Rules &rules)
{
    if (keyPath.isNull())
        return;
    Utility &u = Utility::sharedInstance();
    const int code = rules.versionCode;
    const QStringView last = lastComponent(keyPath);
    const int part = keypath::frameworkType(keyPath, rules.partKeys);
    const PlistValue existing = Utility::objectAtKeyPath(keyPath, backupDict, rules).value_or(PlistValue());

    // MAGUI keys only exist in hosts without the mixer framework, MAMixer keys in hosts with it.
    if (hostparts::existsIn(core::kMAMixer, code) ? part == core::kMAGUI : part == core::kMAMixer)
        return;
    if (!forceUpdate && existing.isString() && !u.isValidColorString(existing, dictionary))
        return;

    const QString old = existing.toString();
    if (existing.isString() && isImageKind(old)) {
        // Keep the image kind, character or symbol and size of what the host has there.
        if (const auto c = NSTreeNodeUtility::colorForKey(value, backupDict, rootTreeNode, true))
            if (const auto text = HexString::toStringValue(*c, old))
                value = PlistValue(*text);
    } else if (value.isString()) {
        const QString text = value.toString();
        if (text.contains(QLatin1String("AssetRef"))) {
            if (const auto c = NSTreeNodeUtility::colorForKey(value, backupDict, rootTreeNode, true))
                if (const auto resolved = HexString::toStringValue(*c))
                    value = PlistValue(*resolved);
        } else if (existing.isString()) {
            const bool keepAsIs =
                isNumericComponent(last) || last.startsWith(QLatin1String("emptySlotBGCornerRadius"));
            const QStringView oldKind = kindOf(old);
            const QStringView newKind = kindOf(text);
            if (!keepAsIs && oldKind != newKind && oldKind != QLatin1String("GrayColor")) {
                // The host file keeps the kind of colour string it had.
                if (const auto c = HexString::fromString(text, true))
                    if (const auto rewritten = HexString::toStringValue(*c, old))
                        value = PlistValue(*rewritten);
            }
        }
    }

    // A theme's text goes into a host file only as a whole, printable, short colour string (or a
    // number's text). Forced values are the application's own, such as the names of its images:
    // they only have to be printable and short.
    if (value.isString()) {
        const bool numeric = isNumericComponent(last) || last.startsWith(QLatin1String("BaseHue")) ||
                             keyPath.endsWith(QLatin1String("emptySlotBGCornerRadius"));
        if (!HexString::isPrintableAndShort(value.toString()) ||
            (!numeric && !forceUpdate && !u.isValidColorString(value, dictionary))) {
            qCWarning(lcPorting).noquote() << "Not a value for the host file, not written:" << keyPath;
            return;
        }
    }

    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    PlistValue *container = keypath::findMutable(dot < 0 ? QString() : keyPath.left(dot), dictionary, rules);
    if (!container)
        return;
    const QString name = last.toString();
    if (container->isDict()) {
        PlistDict &d = container->dict();
        if (name == QLatin1String("BaseHue")) {
            if (const auto c = HexString::fromString(value.toString(), true))
                // A hue just short of a full turn rounds to 360, which is 0 degrees.
                d.insert(name, PlistValue(qint64(std::round(c->hueComponent() * 360.0)) % 360));
            return;
        }
        const PlistValue &current = d.value(name);
        if (!forceUpdate && (current.isNull() || !current.isSameKind(value)))
            return;
        d.insert(name, value);
    } else if (container->isArray()) {
        const std::optional<qint64> n = keypath::arrayIndex(name);
        PlistArray &a = container->array();
        if (n && *n >= 0 && *n < a.size())
            a[*n] = value;
    }
}
