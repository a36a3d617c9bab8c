// Whether a value found in the asset dictionary is a colour the host can use.
#include "common/hexstring.h"
#include "coreconstants.h"
#include "portinglogging.h"
#include "utility.h"

namespace {

// References may point at references; a chain longer than this is a loop.
constexpr int kMaxReferenceDepth = 32;

} // namespace

bool Utility::isNumberTypeBool(const PlistValue &value)
{
    return value.isBool();
}

bool Utility::isValidColorString(const PlistValue &value, const PlistDict &dict)
{
    return isValidColorString(value, dict, 0);
}

// Classifies by type first, then by the text's prefix. References and framework prefixes both
// recurse with depth + 1, so a chain mixing the two still counts towards the limit.
bool Utility::isValidColorString(const PlistValue &value, const PlistDict &dict, int depth)
{
    // A plain number is never a colour. A boolean passes, whether true or false, once the host's
    // code is above 9; with no host recorded the code is 0 and it fails.
    if (value.isBool() || value.isNumber())
        return getLogicProversion() > 9 && isNumberTypeBool(value);
    if (!value.isString())
        return false;
    const QString text = value.toString();
    for (const char *kind : core::kColorStringKinds) {
        // The first matching kind settles the answer: malformed text is not retried as a reference
        // or framework name.
        if (text.startsWith(QLatin1String(kind)))
            return HexString::isWholeColorString(text);
    }
    static const QString kReference = QStringLiteral("AssetRef:Colors.");
    // Tested before the general colon search, which would otherwise take "AssetRef" for a
    // framework prefix.
    if (text.startsWith(kReference)) {
        if (depth >= kMaxReferenceDepth) {
            qCWarning(lcPorting).noquote() << "Problematic node" << text;
            return false;
        }
        QString path = text.mid(kReference.size());
        // Anything from the first '#' is dropped: "AssetRef:Colors.A.B#x" leaves "A.B", looked up
        // as AssetSets, Colors, A, B.
        path = path.section(QLatin1Char('#'), 0, 0);
        const PlistValue *s =
            &dict.value(QStringLiteral("AssetSets")).toDict().value(QStringLiteral("Colors"));
        if (!dict.value(QStringLiteral("AssetSets")).toDict().contains(QStringLiteral("Colors")))
            return false;
        for (const QString &raw : path.split(QLatin1Char('.'))) {
            const QString component = raw.trimmed();
            if (!s->isDict() || !s->toDict().contains(component))
                return false;
            s = &s->toDict().value(component);
        }
        // An entry naming itself is caught at once; longer loops run until the depth limit.
        if (s->isString() && s->toString() == text) {
            qCWarning(lcPorting).noquote() << "Problematic node" << text;
            return false;
        }
        return isValidColorString(*s, dict, depth + 1);
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString prefix = text.left(colon);
        // The index found here also identifies the framework in the version check; an unknown
        // prefix gives -1. The lock is held for this lookup only, not through the recursion.
        const qsizetype part = [&] {
            std::lock_guard lock(m_mutex);
            return frameworkNamePrefixes().indexOf(prefix);
        }();
        if (part < 0 || !isFrameworkValidForLPVersion(int(part), getLogicProversion()))
            return false;
        // The rest is judged against the framework's own dictionary, so a reference after the
        // prefix resolves in that framework's AssetSets, not the caller's.
        return isValidColorString(PlistValue(text.mid(colon + 1)), dict.value(prefix).toDict(), depth + 1);
    }
    return false;
}
