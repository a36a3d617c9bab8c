// scripts/run-tintora with a stand-in for the application: the display check and the demo host.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Gives each test a fake build folder and a home without a demo host. gtest makes a new fixture
// object and calls SetUp() for every test, so what one test installs does not reach the next.
class RunScript : public ::testing::Test
{
protected:
    QString build = QDir::home().filePath(QStringLiteral("fakebuild"));
    QString demo = QDir::home().filePath(QStringLiteral(".local/share/Tintora/DemoHost/Logic Pro.app"));

    void SetUp() override
    {
        // Both folders are deleted outright, with whatever they hold, so these tests need a home
        // directory of their own.
        QDir(build).removeRecursively();
        QDir(QDir::home().filePath(QStringLiteral(".local/share/Tintora"))).removeRecursively();
        // A failed ASSERT here ends SetUp(), and gtest then skips the test body.
        ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/bin")));
        ASSERT_TRUE(QFile::link(QStringLiteral(TINTORA_HOST_INSTALL_TOOL),
                                build + QStringLiteral("/bin/standin-host-install")));
        // The application only says that it started and where it was told to look for hosts.
        const QString app = build + QStringLiteral("/Tintora.app/Contents/MacOS");
        ASSERT_TRUE(QDir().mkpath(app));
        QFile tintora(app + QStringLiteral("/Tintora"));
        ASSERT_TRUE(tintora.open(QIODevice::WriteOnly));
        tintora.write("#!/bin/sh\necho \"started $TINTORA_APPLICATIONS_DIR\"\n");
        // Closing flushes the script to disk; without the execute bit set next it could not be
        // started as a program.
        tintora.close();
        tintora.setPermissions(tintora.permissions() | QFileDevice::ExeOwner);
    }

    // The script as `make run` starts it, in this test's home, with the display variables given.
    QProcess *run(const QStringList &display)
    {
        // It has no parent, so the caller owns it; the tests hold it in a unique_ptr.
        auto *script = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Settings inherited from the session that runs the tests would otherwise decide the
        // outcome.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TINTORA_APPLICATIONS_DIR"})
            environment.remove(QString::fromLatin1(name));
        // Splits at the first equals sign: "DISPLAY=:42" gives the name DISPLAY and the value
        // ":42".
        for (const QString &setting : display)
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        environment.remove(QStringLiteral("TINTORA_STANDIN_HOST"));
        script->setProcessEnvironment(environment);
        script->start(QStringLiteral(TINTORA_RUN_SCRIPT), {build});
        script->waitForFinished(120000);
        return script;
    }
};

TEST_F(RunScript, withoutADisplay_stopsWithAMessage)
{
    std::unique_ptr<QProcess> script(run({}));
    EXPECT_EQ(script->exitCode(), 1);
    EXPECT_TRUE(script->readAllStandardError().contains("no display"));
    EXPECT_FALSE(script->readAllStandardOutput().contains("started"));
    // SetUp() removed the demo host, so its absence here shows that the script stopped before
    // installing one.
    EXPECT_FALSE(QFileInfo::exists(demo)) << "nothing is installed first";
}

TEST_F(RunScript, demoHostThatDoesNotStart_isInstalledAgain)
{
    std::unique_ptr<QProcess> first(run({QStringLiteral("DISPLAY=:42")}));
    ASSERT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
    EXPECT_TRUE(first->readAllStandardOutput().contains("started"));
    ASSERT_TRUE(QFileInfo(demo + QStringLiteral("/Contents/MacOS/Logic Pro X")).isFile());

    // As after `make clean`: the program's libraries are gone and it exits 127.
    ASSERT_TRUE(QDir(demo + QStringLiteral("/Contents/MacOS/lib")).removeRecursively());
    // The second run names a Wayland display, so both variables are covered.
    std::unique_ptr<QProcess> second(run({QStringLiteral("WAYLAND_DISPLAY=wayland-0")}));
    ASSERT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(second->readAllStandardOutput().contains("started"));
    // Starting the installed program directly shows that it runs again without its libraries
    // having been put back by hand.
    QProcess host;
    host.start(demo + QStringLiteral("/Contents/MacOS/Logic Pro X"), {QStringLiteral("--print-environment")});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 0);
}

} // namespace
