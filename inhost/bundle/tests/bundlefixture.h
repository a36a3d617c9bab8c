#pragma once

#include "hostkit/objects.h"

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

// Settings files and the bundle's default resource for in-process tests of the bundle's code.
namespace bundletest {

// Writes the application's preference file with the selected theme.
void writeSelectedTheme(const QString &name);
// The same with a value of any kind under the selected theme's key.
void writeSelectedThemeValue(const hk::Obj &value);
// Writes the theme's settings file; values are strings, booleans or integers as plist values.
void writePluginHelper(const std::vector<std::pair<QString, hk::Obj>> &entries);
// Makes a bundle with the helper's identifier whose default settings hold these strings.
void makeDefaultsBundle(const std::map<QString, QString> &defaults);
// The swap log's changes (adds, replaces, exchanges), categories left out.
QStringList swaps();

} // namespace bundletest
