#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

// The tables of the theme format migration. A key step maps a leaf's current key path to the key
// under which a file of an older format holds the leaf's value; value steps then adjust values
// that older formats stored differently. Each table is declared once here and only iterated.
namespace thememigration {

enum class Test { Below, Equal };

struct KeyStep
{
    double threshold = 0;
    Test test = Test::Below;
    int minHostCode = 0;                       // the step needs at least this host version code
    QHash<QString, QString> renames;           // K -> older key, whatever the bundle-theme flag
    QSet<QString> droppedForBundleTheme;       // K -> none when the file has a built-in namesake
    QHash<QString, QString> renamesIfNoBundle; // K -> older key without a built-in namesake
    QHash<QString, QString> fixedValues;       // K -> the leaf's value is set, then K -> none
    // K -> (the file's value for K, trimmed, that triggers the rename; the older key)
    QHash<QString, std::pair<QString, QString>> renamesByValue;
    // K -> (older key for hosts below code 27; for code 27 and above)
    QHash<QString, std::pair<QString, QString>> renamesByHost;
    bool cutBeforeQuestionMark = false;
};

// In ascending order of their thresholds, as they run.
const std::vector<KeyStep> &keySteps();

// The key whose colour (with the value's alpha) a key of the 5.04 value step takes.
const QHash<QString, QString> &colorSourceKeys();

// The named tables, for tests that walk them whole.
const QHash<QString, QString> &tableA();
const std::vector<std::pair<double, std::pair<QString, QString>>> &tableC();
const QHash<QString, QString> &tableD();
const QHash<QString, QString> &tableE();

} // namespace thememigration
