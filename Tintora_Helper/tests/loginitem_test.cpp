/*
 * Checks how the helper starts at login and becomes the default program for Logic projects, judged
 * by the files it leaves on disk. Plain tests call loginitem and documenthandler directly, while
 * the fixture tests drive a controller and then read the autostart entry, mimeapps.list, the
 * stored flags and the recorded alerts. Both kinds meet in the same files under one identifier, so
 * an entry written by hand is what the controller sees next. Flags, system version and type lookup
 * have to be set before the controller step that reads them.
 */
#include "documenthandler.h"
#include "helperfixture.h"
#include "loginitem.h"
#include "system/systemversion.h"
#include "testsupport/testisolation.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace helpertest;

namespace {

// The constant exists so that its initializer registers the hook before main runs. Both overrides
// are process-wide: without the reset, the "12.6" or the type lookup set by one test would still
// hold in the next.
const int kReset = testsupport::addTestReset([] {
    systeminfo::setSystemVersion(QString());
    documenthandler::setExtensionTypeLookupForTesting({});
});

// Names the autostart entry, the handler's .desktop file and the MIME package alike. The fixture
// tests look up the controller's results under it, so it has to match the identity the controller
// works with.
const QString kIdentifier = QStringLiteral("veltrosa.helper.Tintora-Helper");
// Once true, this flag keeps a starting controller from registering the login item. Tests that
// need a known entry state set it before makeController().
const QString kSeedKey = QStringLiteral("com.veltrosa.TintoraHelper.didSeedOpenAtLogin");
const QString kOfferKey = QStringLiteral("com.veltrosa.TintoraHelper.didOfferDefaultHandler");

// The ASSERT needs a void function and leaves just this helper on failure, so the calling test
// goes on. The file closes on return, which puts the text on disk before status() reads it.
void writeEntry(const QString &body)
{
    QFile file(loginitem::entryPath(kIdentifier));
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
}

// The running test binary serves as a program that surely exists, which an entry needs to count as
// enabled.
QString executable()
{
    return QCoreApplication::applicationFilePath();
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the test. It cannot be told from an empty file here.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString mimeapps()
{
    return standardpaths::preferences() + "/mimeapps.list";
}

} // namespace

TEST(LoginItem, status_readsTheAutostartEntry)
{
    // The expected codes are: 0 for no entry, 1 for enabled, 2 for an entry the desktop has
    // switched off by either key, and 3 for an entry whose [Desktop Entry] group names no existing
    // program.
    struct Case
    {
        const char *name;
        std::optional<QString> entry;
        int expected;
    };
    // Quoting goes through the helper's own function, so the cases still parse when the build
    // folder has spaces or signs in its path.
    const QString exec = "Exec=" + loginitem::quotedExecArgument(executable()) + "\n";
    const Case cases[] = {
        {"absent", std::nullopt, 0},
        {"enabled", "[Desktop Entry]\nType=Application\n" + exec, 1},
        {"hidden by the desktop", "[Desktop Entry]\n" + exec + "Hidden=true\n", 2},
        {"switched off by the desktop", "[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=false\n", 2},
        {"no Exec", QStringLiteral("[Desktop Entry]\nType=Application\n"), 3},
        {"Exec names no program", QStringLiteral("[Desktop Entry]\nExec=\"/nowhere/Tintora Helper\"\n"), 3},
        {"Exec in another group", "[Other]\n" + exec, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes each case independent of the one before: a case without an entry would otherwise
        // be judged by the file its predecessor left.
        QFile::remove(loginitem::entryPath(kIdentifier));
        if (c.entry)
            writeEntry(*c.entry);
        EXPECT_EQ(loginitem::status(kIdentifier), c.expected);
    }
}

TEST(LoginItem, registerItem_quotesAPathWithSpacesAndSigns)
{
    const QString folder = home() + "/Apps/Tintora Helper.app/Contents/MacOS";
    QDir().mkpath(folder);
    const QString program = folder + "/Tintora $Helper \"x\"";
    // status() reports 3 for a program that is not there, so a real file has to stand at the
    // awkward path before registering.
    QFile::copy(executable(), program);
    QString error;
    ASSERT_TRUE(loginitem::registerItem(kIdentifier, program, &error)) << error.toStdString();
    EXPECT_EQ(loginitem::status(kIdentifier), 1);
    // The file holds two backslashes before each special sign, so $Helper is stored as \\$Helper.
    // Desktop entries are unescaped twice, first as a string value and then as a quoted Exec
    // argument, and one backslash would be used up by the first pass.
    EXPECT_TRUE(readFile(loginitem::entryPath(kIdentifier))
                    .contains("Exec=\"" + home() +
                              "/Apps/Tintora Helper.app/Contents/MacOS/Tintora "
                              "\\\\$Helper \\\\\"x\\\\\"\"\n"));
    // A line break would end the Exec line early, so the quoting function answers with an empty
    // string and registration is refused, with no entry written for that path.
    EXPECT_TRUE(loginitem::quotedExecArgument("/a\nb").isEmpty());
    EXPECT_FALSE(loginitem::registerItem(kIdentifier, "/a\nb", &error));
    ASSERT_TRUE(loginitem::unregisterItem(kIdentifier, &error));
    EXPECT_EQ(loginitem::status(kIdentifier), 0);
}

// Both entries, for a program whose path holds a "%", a space and a quote, started by the desktop's
// own launcher (GLib's, through gio): each runs the program, with the document for the handler.
TEST(LoginItem, entriesForAPathWithPercentSpaceAndQuote_startTheProgramThroughARealLauncher)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "no gio (libglib2.0-bin)";
    // In an Exec line "%" starts a field code, so the "% " in this folder name would be misread by
    // the launcher unless it is escaped.
    const QString folder = home() + "/Apps/50% off \"Tintora\"/Contents/MacOS";
    QDir().mkpath(folder);
    const QString program = folder + "/Tintora Helper";
    // The script leaves its own path and its arguments here, one per line, as proof of what was
    // started and with what.
    const QString ran = home() + "/ran";
    {
        // The block closes the script before it is launched. Linux refuses to execute a file that
        // is still open for writing.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Written whole, then renamed into place: once the file is there, it holds every line.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" + QFile::encodeName(ran) +
                     ".part\" && mv \"" + QFile::encodeName(ran) + ".part\" \"" + QFile::encodeName(ran) +
                     "\"\n");
    }
    // A newly created file has no execute permission, and the launcher could not start it without
    // this.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Gives the lines the started script wrote: the program path first, then one line per
    // document. The old result is deleted first, so a launch that starts nothing cannot pass on
    // the output of the one before.
    const auto launch = [&](const QString &entry, const QStringList &documents) {
        QFile::remove(ran);
        QProcess process;
        process.start(gio, QStringList{"launch", entry} + documents);
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // gio can exit before the program it started has written its file, so its exit code alone
        // proves nothing. After ten seconds without a file the lambda returns an empty list and
        // the comparison fails.
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(ran) && !deadline.hasExpired())
            QThread::msleep(20);
        return readFile(ran).split('\n', Qt::SkipEmptyParts);
    };

    QString error;
    ASSERT_TRUE(loginitem::registerItem(kIdentifier, program, &error)) << error.toStdString();
    EXPECT_EQ(loginitem::status(kIdentifier), 1);
    EXPECT_EQ(launch(loginitem::entryPath(kIdentifier), {}), QStringList{program});

    ASSERT_TRUE(documenthandler::ensureInstalled(kIdentifier, program));
    const QString handler = standardpaths::applicationSupport() + "/applications/" + kIdentifier + ".desktop";
    const QString project = home() + "/Song 100%.logicx";
    // The document's own "%" has to arrive unchanged: the list is exactly the program and "Song
    // 100%.logicx" with its full path, not split at the space.
    EXPECT_EQ(launch(handler, {project}), (QStringList{program, project}));
}

TEST_F(HelperFixture, firstRun_registersOnceAndShowsTheRealStatus)
{
    makeController();
    EXPECT_TRUE(helperDefaults.boolean(kSeedKey));
    EXPECT_EQ(loginitem::status(kIdentifier), 1);
    EXPECT_TRUE(controller->openAtLoginItem()->isChecked());
    EXPECT_TRUE(controller->openAtLoginItem()->isEnabled());

    // Removed by the user: a later start does not register again.
    ASSERT_TRUE(loginitem::unregisterItem(kIdentifier, nullptr));
    // The old controller goes first, then a new one starts on the same helperDefaults. The flag is
    // still true there, and that is what holds back a second registration.
    controller.reset();
    makeController();
    EXPECT_EQ(loginitem::status(kIdentifier), 0);
    EXPECT_FALSE(controller->openAtLoginItem()->isChecked());
}

TEST_F(HelperFixture, firstRun_beforeLoginItemsExist_registersNothingAndDisablesTheItem)
{
    // Has to come before makeController(), because the first-run registration happens while the
    // controller is being set up.
    systeminfo::setSystemVersion(QStringLiteral("12.6"));
    makeController();
    // The flag is set although nothing was registered, so the first-run attempt counts as used on
    // an old system too.
    EXPECT_TRUE(helperDefaults.boolean(kSeedKey));
    EXPECT_EQ(loginitem::status(kIdentifier), 0);
    QAction *item = controller->openAtLoginItem();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->toolTip(), QStringLiteral("Requires macOS 13 or newer"));
    // The disabled menu item is not the sole guard: calling the toggle directly leaves the status
    // at 0 as well.
    controller->toggleOpenAtLogin();
    EXPECT_EQ(loginitem::status(kIdentifier), 0);
}

TEST_F(HelperFixture, toggleOpenAtLogin_unregistersOnlyAnEnabledItem)
{
    ASSERT_TRUE(helperDefaults.setObject(kSeedKey, true));
    makeController();
    struct Case
    {
        const char *name;
        std::optional<QString> entry;
        int expected;
    };
    const QString exec = "Exec=" + loginitem::quotedExecArgument(executable()) + "\n";
    // Status 1 is the one state that leads to unregistering and ends at 0. The states 0, 2 and 3
    // all lead to registering, which replaces a hidden or incomplete entry with a working one and
    // ends at 1.
    const Case cases[] = {
        {"not registered", std::nullopt, 1},
        {"enabled", "[Desktop Entry]\n" + exec, 0},
        {"requires approval", "[Desktop Entry]\n" + exec + "Hidden=true\n", 1},
        {"not found", QStringLiteral("[Desktop Entry]\n"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(loginitem::entryPath(kIdentifier));
        if (c.entry)
            writeEntry(*c.entry);
        controller->toggleOpenAtLogin();
        EXPECT_EQ(loginitem::status(kIdentifier), c.expected);
        // The check mark has to follow the status read after the change, not just flip: from
        // "requires approval" it ends checked.
        EXPECT_EQ(controller->openAtLoginItem()->isChecked(), c.expected == 1);
    }
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
}

TEST_F(HelperFixture, toggleOpenAtLogin_failure_showsTheAlert)
{
    ASSERT_TRUE(helperDefaults.setObject(kSeedKey, true));
    makeController();
    // A file where the autostart folder belongs: nothing can be written there.
    QFile blocker(standardpaths::preferences() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    controller->toggleOpenAtLogin();
    const auto &alerts = testsupport::ModalResponder::current().alerts;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Unable to Update Login Item"));
    EXPECT_EQ(alerts[0].style, modal::AlertStyle::Warning);
    // Compares the fixed beginning alone, since what follows "Error: " depends on the reason the
    // system gives.
    EXPECT_TRUE(
        alerts[0].informativeText.startsWith("The system did not allow changing the login item.\nMake sure "
                                             "the app is properly signed and has the Service "
                                             "Management entitlement.\nError: "));
    EXPECT_FALSE(controller->openAtLoginItem()->isChecked());
}

TEST_F(HelperFixture, defaultHandler_offerIsMadeOnceAndNotNowRegistersNothing)
{
    makeController();
    auto &responder = testsupport::ModalResponder::current();
    responder.alerts.clear();
    // Queues the answer for the coming alert. Where a test queues none, as in the next one, the
    // first button is taken.
    responder.alertAnswers = {modal::kSecondButton};
    controller->offerDefaultHandlerIfNeeded();
    ASSERT_EQ(responder.alerts.size(), 1u);
    EXPECT_EQ(responder.alerts[0].title, QStringLiteral("Open Logic projects with your colors?"));
    EXPECT_EQ(responder.alerts[0].firstButton, QStringLiteral("Use Tintora"));
    EXPECT_EQ(responder.alerts[0].secondButton, QStringLiteral("Not Now"));
    EXPECT_FALSE(responder.alerts[0].informativeText.contains("Finder"));
    EXPECT_FALSE(responder.alerts[0].informativeText.contains("Get Info"));
    // An offer, not a warning, brought in front of whatever the user is in: the helper has no window.
    EXPECT_EQ(responder.alerts[0].style, modal::AlertStyle::Informational);
    EXPECT_TRUE(responder.alerts[0].activatesApplication);
    // Declining sets the flag as well, and this is what keeps the second call below silent.
    EXPECT_TRUE(helperDefaults.boolean(kOfferKey));
    EXPECT_FALSE(controller->isDefaultHandlerForLogicX());
    EXPECT_FALSE(QFileInfo::exists(mimeapps()));

    controller->offerDefaultHandlerIfNeeded(); // never again
    EXPECT_EQ(responder.alerts.size(), 1u);

    controller->setAsDefaultHandlerForLogicX(); // the menu still works
    ASSERT_EQ(responder.alerts.size(), 2u);
    EXPECT_EQ(responder.alerts[1].title, QStringLiteral("Default App Updated"));
    EXPECT_EQ(responder.alerts[1].style, modal::AlertStyle::Warning); // the platform's default style
    EXPECT_FALSE(responder.alerts[1].activatesApplication);           // asked for from the menu
    EXPECT_TRUE(controller->isDefaultHandlerForLogicX());
}

TEST_F(HelperFixture, defaultHandler_useTintoraRegistersAndInstallsTheType)
{
    // Simulates a system that already knows the extension under a type of its own. The helper then
    // has to claim two types, its own and this one, or files labelled with the other type would
    // still open elsewhere.
    documenthandler::setExtensionTypeLookupForTesting(
        [] { return std::optional<QString>("application/x-other-logicx"); });
    makeController();
    auto &responder = testsupport::ModalResponder::current();
    responder.alerts.clear();
    controller->offerDefaultHandlerIfNeeded(); // the first button
    EXPECT_TRUE(controller->isDefaultHandlerForLogicX());
    const QString list = readFile(mimeapps());
    EXPECT_TRUE(list.contains("application/x-logicx-project=veltrosa.helper.Tintora-Helper.desktop;"));
    EXPECT_TRUE(list.contains("application/x-other-logicx=veltrosa.helper.Tintora-Helper.desktop;"));
    const QString entry =
        readFile(standardpaths::applicationSupport() + "/applications/" + kIdentifier + ".desktop");
    EXPECT_TRUE(entry.contains("MimeType=application/x-logicx-project;"));
    EXPECT_TRUE(entry.contains(" %F\n"));
    // The glob is what ties files ending in .logicx to the helper's own type. Without it the
    // MimeType line in the entry would match no project by its name.
    EXPECT_TRUE(readFile(standardpaths::applicationSupport() + "/mime/packages/" + kIdentifier + ".xml")
                    .contains("<glob pattern=\"*.logicx\"/>"));
}

TEST_F(HelperFixture, defaultHandler_alreadyTheDefaultInAnyLetterCase_setsTheFlagWithoutAlert)
{
    makeController();
    // Writes the entry under its usual spelling, which the copy below needs as its source.
    ASSERT_TRUE(documenthandler::ensureInstalled(kIdentifier, executable()));
    // The entry file as another tool may have spelt it.
    QFile::copy(standardpaths::applicationSupport() + "/applications/" + kIdentifier + ".desktop",
                standardpaths::applicationSupport() + "/applications/VELTROSA.HELPER.TINTORA-HELPER.desktop");
    QDir().mkpath(standardpaths::preferences());
    QFile list(mimeapps());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(
        "[Default Applications]\napplication/x-logicx-project=VELTROSA.HELPER.TINTORA-HELPER.desktop;\n");
    list.close();
    testsupport::ModalResponder::current().alerts.clear();
    // The list names the handler in capitals, so the offer is skipped only if the identifiers are
    // compared without regard to case. The flag is set all the same, so the question stays
    // settled.
    controller->offerDefaultHandlerIfNeeded();
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
    EXPECT_TRUE(helperDefaults.boolean(kOfferKey));
}

TEST_F(HelperFixture, setDefaultHandler_keepsEveryOtherLine)
{
    makeController();
    QDir().mkpath(standardpaths::preferences());
    // The project type stands in two groups on purpose. Just the line under [Default Applications]
    // may change, from old.desktop to the helper; other.desktop, the comment, the blank lines and
    // the order must survive.
    const QString before =
        "# mine\n[Added Associations]\napplication/x-logicx-project=other.desktop;\n\n"
        "[Default Applications]\ntext/plain=editor.desktop;\napplication/x-logicx-project=old.desktop;\n"
        "image/png=viewer.desktop;\n\n[Removed Associations]\nimage/gif=x.desktop;\n";
    QFile list(mimeapps());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(before.toUtf8());
    list.close();
    controller->setAsDefaultHandlerForLogicX();
    QString expected = before;
    expected.replace("application/x-logicx-project=old.desktop;",
                     "application/x-logicx-project=veltrosa.helper.Tintora-Helper.desktop;");
    EXPECT_EQ(readFile(mimeapps()), expected);
}

TEST_F(HelperFixture, setAsDefaultHandler_reportsEachOutcome)
{
    documenthandler::setExtensionTypeLookupForTesting([] { return std::optional<QString>(); });
    makeController();
    auto &responder = testsupport::ModalResponder::current();

    // A system that gives no type for the extension: the project type alone decides.
    responder.alerts.clear();
    controller->setAsDefaultHandlerForLogicX();
    ASSERT_EQ(responder.alerts.size(), 1u);
    EXPECT_EQ(responder.alerts[0].title, QStringLiteral("Default App Updated"));

    // The user's list cannot be written (a folder stands in its place).
    QFile::remove(mimeapps());
    QDir().mkpath(mimeapps());
    responder.alerts.clear();
    controller->setAsDefaultHandlerForLogicX();
    ASSERT_EQ(responder.alerts.size(), 1u);
    EXPECT_EQ(responder.alerts[0].title, QStringLiteral("Unable to Change Default App"));
    EXPECT_FALSE(responder.alerts[0].informativeText.contains("Info.plist"));
    EXPECT_FALSE(responder.alerts[0].informativeText.contains("Finder"));

    // Without an identifier there is no entry name to register, so the call ends in this single
    // alert and the handler state reads as false.
    controller->setIdentityForTesting(QString(), executable());
    responder.alerts.clear();
    controller->setAsDefaultHandlerForLogicX();
    EXPECT_EQ(alertTexts(), std::vector<QString>{"Bundle identifier not found."});
    EXPECT_FALSE(controller->isDefaultHandlerForLogicX());
}
