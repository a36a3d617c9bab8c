#pragma once

#include "foundation/plistvalue.h"

#include <QString>
#include <QStringList>
#include <optional>

// Key paths address one value in the combined host asset dictionary: components split at ".",
// "DOT" inside a component stands for a literal ".", "[n]" indexes an array, and a first
// component that names a framework part starts at the top (else the walk starts in "AssetSets").
namespace keypath {

struct Rules
{
    QStringList partKeys; // the framework name prefixes, by index
    int versionCode = 0;
};

// The value at the path, without the "BaseHue" reading (that is the caller's).
const PlistValue *find(const QString &keyPath, const PlistDict &dict, const Rules &rules);
// The same walk over a dictionary that may then be changed through the answer.
PlistValue *findMutable(const QString &keyPath, PlistDict &dict, const Rules &rules);

// The index of an "[n]" component, read as the platform reads an integer: white space, then a
// sign and digits up to the first other character ("[]" is 0, "[1x]" is 1); none for a name.
std::optional<qint64> arrayIndex(QStringView component);

// The components as a walk takes them: split at every ".", "DOT" standing for a literal dot.
QStringList components(const QString &keyPath);

// Stores a value at the components below `container`, creating dictionaries, and arrays for
// "[n]" components, on the way. False when the path crosses a value of another kind or has a
// negative index.
bool insert(PlistDict &container, const QStringList &components, const PlistValue &value);

// Index of the part the first component names, or -1.
int frameworkType(const QString &keyPath, const QStringList &partKeys);

// The sRGB colour string of the fully saturated, fully bright colour of a hue in degrees.
QString colorStringForHue(qint64 degrees);

} // namespace keypath
