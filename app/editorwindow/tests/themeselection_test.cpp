// The built-in theme update dialog over a bundle of five built-in themes of its own.
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "previewviewcontroller.h"
#include "testsupport/modalresponder.h"
#include "themeselectionviewcontroller.h"
#include "utility.h"
#include "widgets/sceneregistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Not in sorted order: ignoring case, the rows become Alpha, beta, delta, Epsilon, Gamma, which
// puts Gamma at row 4.
const QStringList kFive{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Gamma"),
                        QStringLiteral("delta"), QStringLiteral("Epsilon")};

// A path that cannot be opened gives an empty array, the same as an empty file. The failed-copy
// test leans on this when a folder stands at the path.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders and replaces earlier content. If the open fails, the ASSERT
// records it and returns from this helper only; the test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Keeps the stored order, so comparisons also check where an update adds its names.
QStringList stored(const QString &key)
{
    QStringList names;
    // Kept: the loop reads the array inside it.
    const PlistValue value = UserDefaults::standard().object(key);
    for (const PlistValue &v : value.toArray())
        names << v.toString();
    return names;
}

// Overwrites the whole list, so each case starts from exactly these names whatever the previous
// one recorded.
void storeRestored(const QStringList &names)
{
    PlistArray array;
    for (const QString &n : names)
        array.append(PlistValue(n));
    ASSERT_TRUE(UserDefaults::standard().setObject(QStringLiteral("restoredThemes"), PlistValue(array)));
}

// Points TINTORA_BUNDLE_DIR at a temporary folder for the length of one test. The variable has to
// be set before a dialog is constructed, since the dialog lists its themes then.
class ThemeSelection : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bundle.isValid());
        m_previous = qgetenv("TINTORA_BUNDLE_DIR");
        qputenv("TINTORA_BUNDLE_DIR", m_bundle.path().toUtf8());
        // Each file's content names its theme, so a copied built-in theme can be told from a
        // user's file holding "mine".
        for (const QString &name : kFive)
            writeFile(builtIn(name), "built-in " + name.toUtf8());
        QDir().mkpath(themeFolder());
    }
    // Runs before m_bundle is destroyed and its folder removed, so the variable does not go on
    // naming a deleted folder.
    void TearDown() override { qputenv("TINTORA_BUNDLE_DIR", m_previous); }

    QString builtIn(const QString &name) const
    {
        return m_bundle.path() + QStringLiteral("/Contents/Resources/theme/") + name +
               QStringLiteral(".qorvt");
    }
    static QString themeFolder() { return Utility::sharedInstance().getThemeFolderPath(); }
    static QString userTheme(const QString &name)
    {
        return themeFolder() + QLatin1Char('/') + name + ".qorvt";
    }
    static testsupport::ModalResponder &modal() { return testsupport::ModalResponder::current(); }

    // A QSet has no fixed order, so the names are sorted to be comparable. This sort respects case
    // and puts capitals first: "Epsilon" comes before "beta", unlike the order of the table rows.
    static QStringList selected(const ThemeSelectionViewController &d)
    {
        QStringList names(d.selectedThemes.cbegin(), d.selectedThemes.cend());
        names.sort();
        return names;
    }

    QTemporaryDir m_bundle;
    QByteArray m_previous;
};

TEST_F(ThemeSelection, listsTheBuiltInThemesSorted_andPreselectsThoseNotUpdated)
{
    // With Gamma recorded as updated, the other four themes start out selected.
    storeRestored({QStringLiteral("Gamma")});
    ThemeSelectionViewController d;
    EXPECT_EQ(d.bundleThemes, (QStringList{"Alpha", "beta", "delta", "Epsilon", "Gamma"}));
    EXPECT_EQ(selected(d), (QStringList{"Alpha", "Epsilon", "beta", "delta"}));
    EXPECT_EQ(d.viewTitle->text(), QStringLiteral("Update Bundle Themes"));
    ASSERT_EQ(d.tableView->rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const bool updated = d.bundleThemes[row] == QLatin1String("Gamma");
        EXPECT_EQ(d.tableView->item(row, ThemeSelectionViewController::kNameColumn)->text(),
                  d.bundleThemes[row]);
        EXPECT_EQ(d.tableView->item(row, ThemeSelectionViewController::kStatusColumn)->text(),
                  updated ? QStringLiteral("Updated") : QString());
        EXPECT_EQ(d.checkBoxAt(row)->isChecked(), !updated);
        EXPECT_EQ(d.checkBoxAt(row)->property("row").toInt(), row);
    }
    EXPECT_EQ(d.statusLabel->text(), QStringLiteral("4 themes selected"));
    // 1 means that all themes that can still be chosen are selected, here 4 of 4; the updated
    // Gamma does not count against it.
    EXPECT_EQ(d.headerView->checkState(), 1);
    EXPECT_TRUE(d.updateBundleButton->isEnabled());

    // A row of an updated theme cannot be chosen; others toggle.
    d.toggleTheme(4);
    EXPECT_FALSE(d.selectedThemes.contains(QStringLiteral("Gamma")));
    EXPECT_FALSE(d.checkBoxAt(4)->isChecked());
    // Switching off rows 0 to 2 leaves only Epsilon, 1 of 4, which the header shows as -1. The
    // label then drops its plural, and takes it up again for zero.
    d.toggleTheme(0);
    d.toggleTheme(1);
    d.toggleTheme(2);
    EXPECT_EQ(d.statusLabel->text(), QStringLiteral("1 theme selected"));
    EXPECT_EQ(d.headerView->checkState(), -1);
    d.toggleTheme(3);
    EXPECT_EQ(d.statusLabel->text(), QStringLiteral("0 themes selected"));
    EXPECT_EQ(d.headerView->checkState(), 0);
}

TEST_F(ThemeSelection, headerStates_andHeaderClicks)
{
    struct Case
    {
        const char *what;
        QStringList restored;
        QStringList deselect; // rows' names toggled off before the header click
        // 1 for all eligible themes selected, -1 for some, 0 for none, which includes having no
        // eligible theme at all.
        int stateBefore;
        QStringList selectedAfterClick;
        bool updateEnabled;
    };
    // A click on a full selection clears it, and any other state selects everything eligible. In
    // the third case Alpha is updated and delta switched off, so 3 of 4 are selected and the click
    // brings delta back instead of clearing the rest.
    const Case cases[] = {
        {"all updated", kFive, {}, 0, {}, false},
        {"three updated, both others selected", {"Alpha", "beta", "Gamma"}, {}, 1, {}, true},
        {"some of the eligible selected",
         {"Alpha"},
         {"delta"},
         -1,
         {"Epsilon", "Gamma", "beta", "delta"},
         true},
        {"none selected", {}, kFive, 0, {"Alpha", "Epsilon", "Gamma", "beta", "delta"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Stored before the dialog is made, because construction works out the initial selection
        // from this list.
        storeRestored(c.restored);
        ThemeSelectionViewController d;
        for (const QString &name : c.deselect)
            d.toggleTheme(int(d.bundleThemes.indexOf(name)));
        EXPECT_EQ(d.headerView->checkState(), c.stateBefore);
        // The button depends on whether a theme is left to update, not on the selection: in the
        // last case nothing is selected and it is still enabled.
        EXPECT_EQ(d.updateBundleButton->isEnabled(), c.updateEnabled);
        emit d.headerView->checkSectionPressed();
        EXPECT_EQ(selected(d), c.selectedAfterClick);
        // The boxes and the set are separate state, so a header click must bring both to the same
        // result.
        for (int row = 0; row < d.tableView->rowCount(); ++row)
            EXPECT_EQ(d.checkBoxAt(row)->isChecked(), d.selectedThemes.contains(d.bundleThemes[row]));
    }
    // With everything updated every row says so.
    storeRestored(kFive);
    ThemeSelectionViewController all;
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(all.tableView->item(row, ThemeSelectionViewController::kStatusColumn)->text(), "Updated");
}

TEST_F(ThemeSelection, headerBox_sitsOnePointUpAndLeftOfTheCentre)
{
    // The box is 16 wide: (40 - 16) / 2 = 12, less one gives 11, and (24 - 16) / 2 = 4, less one
    // gives 3. In the second rectangle the odd remainders round down: 100 + 12 - 1 = 111 and 10 +
    // 4 - 1 = 13.
    EXPECT_EQ(CheckboxHeaderView::boxRect(QRect(0, 0, 40, 24)), QRect(11, 3, 16, 16));
    EXPECT_EQ(CheckboxHeaderView::boxRect(QRect(100, 10, 41, 25)), QRect(111, 13, 16, 16));
}

TEST_F(ThemeSelection, updateAlerts_byCaseOfSelectionAndAnswer)
{
    // Nothing selected: one alert, no question, the version left unset.
    storeRestored({"Alpha", "beta", "Gamma"});
    {
        ThemeSelectionViewController d;
        // Emptied directly rather than through toggles, so the click handler itself has to notice
        // that nothing is selected.
        d.selectedThemes.clear();
        d.updateBundleButtonClicked();
        ASSERT_EQ(modal().alerts.size(), 1u);
        EXPECT_EQ(modal().alerts[0].title, QStringLiteral("No Themes Selected"));
        EXPECT_EQ(modal().alerts[0].firstButton, QStringLiteral("Ok"));
        EXPECT_TRUE(modal().alerts[0].secondButton.isEmpty());
        EXPECT_EQ(modal().alerts[0].informativeText,
                  QStringLiteral("Please select at least one theme to update."));
        EXPECT_TRUE(UserDefaults::standard().object(QStringLiteral("restoreThemeVersion")).isNull());
    }
    // Cancel: the version is set, nothing else changes.
    modal().reset();
    writeFile(userTheme(QStringLiteral("delta")), "mine");
    // Queued before the click, because the question is answered while updateBundleButtonClicked()
    // is still running.
    modal().alertAnswers.push_back(modal::kSecondButton);
    {
        ThemeSelectionViewController d;
        d.updateBundleButtonClicked();
        ASSERT_EQ(modal().alerts.size(), 1u);
        EXPECT_EQ(modal().alerts[0].title, QStringLiteral("Update Bundle Themes"));
        EXPECT_EQ(modal().alerts[0].firstButton, QStringLiteral("Update"));
        EXPECT_EQ(modal().alerts[0].secondButton, QStringLiteral("Cancel"));
        // Two of the five remain, delta and Epsilon, as three are already recorded.
        EXPECT_EQ(modal().alerts[0].informativeText,
                  QStringLiteral("Update bundle themes with 2 selected theme(s)?"));
        // Reaching the question is enough to set the version, even when the answer is Cancel.
        EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("restoreThemeVersion")), 1);
        EXPECT_EQ(selected(d), (QStringList{"Epsilon", "delta"}));
        EXPECT_TRUE(d.updateBundleButton->isEnabled());
    }
    EXPECT_EQ(bytesOf(userTheme(QStringLiteral("delta"))), "mine");
    EXPECT_EQ(stored(QStringLiteral("restoredThemes")), (QStringList{"Alpha", "beta", "Gamma"}));
}

TEST_F(ThemeSelection, update_copiesAfterTheDelay_recordsAndReports)
{
    storeRestored({"Alpha", "beta", "Gamma"});
    // The user has a delta but no Epsilon, so the update covers both replacing a file and creating
    // one.
    writeFile(userTheme(QStringLiteral("delta")), "mine");
    ThemeSelectionViewController d;
    int refreshed = 0;
    d.themesUpdated = [&] {
        ++refreshed;
    };
    d.updateBundleButtonClicked(); // the responder presses "Update"
    // Between the answer and the copy the button is off, so a second update cannot be started by
    // clicking it.
    EXPECT_FALSE(d.updateBundleButton->isEnabled());
    EXPECT_EQ(d.statusLabel->text(), QStringLiteral("Updating bundle..."));
    EXPECT_EQ(bytesOf(userTheme(QStringLiteral("delta"))), "mine") << "nothing copied before the delay";

    // The copy runs from the event loop after a delay, so nothing happens until exec(). The
    // callback is exchanged first for one that also ends the loop.
    QEventLoop loop;
    d.themesUpdated = [&] {
        ++refreshed;
        loop.quit();
    };
    // The limit only keeps a broken timer from hanging the run.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // Also catches the time limit: had that ended the loop, the count would still be 0.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(bytesOf(userTheme(QStringLiteral("delta"))), "built-in delta");
    EXPECT_EQ(bytesOf(userTheme(QStringLiteral("Epsilon"))), "built-in Epsilon");
    // Newly updated names go after those already stored.
    EXPECT_EQ(stored(QStringLiteral("restoredThemes")),
              (QStringList{"Alpha", "beta", "Gamma", "delta", "Epsilon"}));
    EXPECT_TRUE(d.selectedThemes.isEmpty());
    EXPECT_EQ(d.statusLabel->text(), QStringLiteral("Themes updated successfully!"));
    // Off again for a different reason: all five themes are now updated and none is left to
    // choose.
    EXPECT_FALSE(d.updateBundleButton->isEnabled());
    // The first alert was the question and the second is the report, which has a single button.
    ASSERT_EQ(modal().alerts.size(), 2u);
    EXPECT_EQ(modal().alerts[1].title, QStringLiteral("Themes Updated"));
    EXPECT_TRUE(modal().alerts[1].secondButton.isEmpty());
    EXPECT_EQ(modal().alerts[1].informativeText, QStringLiteral("Successfully updated 2 theme(s)."));
    EXPECT_EQ(
        d.tableView->item(int(d.bundleThemes.indexOf("delta")), ThemeSelectionViewController::kStatusColumn)
            ->text(),
        QStringLiteral("Updated"));
}

// A copy that fails, reading the built-in file or writing the user's, leaves the user's theme in
// place, is neither recorded nor counted, and is named in the report, which does not claim success.
TEST_F(ThemeSelection, aFailedCopy_keepsTheUsersTheme_isNotRecorded_andIsNamedInTheReport)
{
    // breakDelta makes the copy of delta fail in one particular way, and reason is the text the
    // report must then contain. The first lambda captures this because builtIn() needs the
    // fixture's folder, while userTheme() is static.
    const struct
    {
        const char *why;
        std::function<void()> breakDelta;
        const char *reason;
    } cases[] = {
        {"the built-in file is missing",
         [this] {
             writeFile(userTheme(QStringLiteral("delta")), "mine");
             ASSERT_TRUE(QFile::remove(builtIn(QStringLiteral("delta"))));
         },
         "Cannot read"},
        {"the user's file cannot be replaced (a folder stands in its place)",
         [] { ASSERT_TRUE(QDir().mkpath(userTheme(QStringLiteral("delta")))); }, "Cannot write"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        storeRestored({"Alpha", "beta", "Gamma"});
        // The cases damage different places: the first removes the built-in delta and the second
        // leaves a folder among the user's themes. Both are rebuilt here so that a case does not
        // inherit the other's damage.
        QDir(themeFolder()).removeRecursively();
        QDir().mkpath(themeFolder());
        writeFile(builtIn(QStringLiteral("delta")), "built-in delta");
        writeFile(userTheme(QStringLiteral("Epsilon")), "mine too");
        // Has to follow the rebuilding above, which would undo it.
        c.breakDelta();
        // In the folder case this is empty before and after, so the comparison then shows only
        // that no readable file took its place.
        const QByteArray deltaBefore = bytesOf(userTheme(QStringLiteral("delta")));
        modal().reset();
        ThemeSelectionViewController d;
        // Called directly, which skips the question and the delay. The result counts successful
        // copies: delta fails first, yet Epsilon is still copied, giving 1.
        EXPECT_EQ(d.copySelectedThemes({QStringLiteral("delta"), QStringLiteral("Epsilon")}), 1);
        EXPECT_EQ(bytesOf(userTheme(QStringLiteral("delta"))), deltaBefore);
        EXPECT_EQ(bytesOf(userTheme(QStringLiteral("Epsilon"))), "built-in Epsilon");
        EXPECT_EQ(stored(QStringLiteral("restoredThemes")),
                  (QStringList{"Alpha", "beta", "Gamma", "Epsilon"}));
        // With its built-in file missing, delta was not listed and so not preselected. Finding it
        // here shows that the copy itself puts failed names into the selection.
        EXPECT_EQ(d.selectedThemes, QSet<QString>{QStringLiteral("delta")}) << "kept for another try";
        EXPECT_EQ(d.statusLabel->text(), QStringLiteral("1 theme(s) not updated."));
        ASSERT_EQ(modal().alerts.size(), 1u);
        EXPECT_EQ(modal().alerts[0].title, QStringLiteral("Some Themes Not Updated"));
        const QString report = modal().alerts[0].informativeText;
        EXPECT_TRUE(
            report.startsWith(QStringLiteral("Successfully updated 1 theme(s).\n\nThese themes were not "
                                             "updated:\ndelta: ")))
            << report.toStdString();
        EXPECT_TRUE(report.contains(QLatin1String(c.reason))) << report.toStdString();
        // The report names failures only; successes appear just as a number.
        EXPECT_FALSE(report.contains(QStringLiteral("Epsilon")));
        // No stray temporary file is left beside the user's themes.
        EXPECT_EQ(QDir(themeFolder()).entryList(QDir::Files | QDir::Hidden).size(),
                  QFileInfo(userTheme(QStringLiteral("delta"))).isFile() ? 2 : 1);
    }
}

TEST_F(ThemeSelection, entriesDifferingOnlyInExtension_giveTheNameTwice)
{
    // Names are taken without their extension, so beta.qorvt and beta.txt both become "beta" and
    // the table has six rows instead of five.
    writeFile(m_bundle.path() + QStringLiteral("/Contents/Resources/theme/beta.txt"), "stray");
    ThemeSelectionViewController d;
    EXPECT_EQ(d.bundleThemes.count(QStringLiteral("beta")), 2);
    EXPECT_EQ(d.tableView->rowCount(), 6);
}

TEST_F(ThemeSelection, close_setsTheVersion_andHidesTheContainer)
{
    QWidget container;
    // On the heap because closing the dialog ends in its deletion.
    auto *d = new ThemeSelectionViewController(&container);
    // A top-level widget that was never shown already counts as hidden, so without this the check
    // after closing would prove nothing.
    container.show();
    QPointer<ThemeSelectionViewController> alive(d);
    d->closeButtonAction();
    EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("restoreThemeVersion")), 1);
    EXPECT_TRUE(container.isHidden());
    EXPECT_EQ(d->parentWidget(), nullptr);
    // No event loop runs in this test, so the deferred deletion must be delivered by hand before
    // the pointer can become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The editor window's restore command opens the dialog inside the window; once themes are copied
// the window is refreshed.
TEST_F(ThemeSelection, editorWindow_showsTheDialogInsideIt_andIsRefreshedAfterAnUpdate)
{
    // In place before the window is asked for the dialog, and kept in a local so that it lasts for
    // the whole test.
    SceneRegistry::Registration scene(QStringLiteral("ThemeSelectionViewController"),
                                      QStringLiteral("ThemeSelectionViewController"),
                                      [] { return std::make_unique<ThemeSelectionViewController>(); });
    PreviewViewController c;
    c.showRestoreThemeDialog();
    // Searching below the container checks the parent as well: a dialog opened as a separate
    // window would not be found.
    auto *d = c.childViewContainerView->findChild<ThemeSelectionViewController *>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(c.childViewContainerView->isHidden());
    // Calling an empty std::function throws, so the window must have set its callback before the
    // test invokes it in place of a real update.
    ASSERT_TRUE(d->themesUpdated);

    // Once themes are copied the window refreshes: the Default theme stays open.
    d->themesUpdated();
    EXPECT_EQ(c.selectedThemeName(), PreviewViewController::kDefaultThemeName);
}

} // namespace
