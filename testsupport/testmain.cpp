// Shared main of every test executable: each process gets its own HOME and XDG folders in a
// temporary folder, so no test reads or writes the real home, and a recording modal responder.
#include "modalresponder.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tintora-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    const QByteArray base = QFile::encodeName(root.path());
    const auto setDir = [&](const char *var, const char *sub) {
        const QByteArray path = base + "/" + sub;
        QDir().mkpath(QString::fromLocal8Bit(path));
        setenv(var, path.constData(), 1);
    };
    setDir("HOME", "home");
    setDir("XDG_DATA_HOME", "home/.local/share");
    setDir("XDG_CONFIG_HOME", "home/.config");
    setDir("XDG_CACHE_HOME", "home/.cache");
    setDir("XDG_RUNTIME_DIR", "runtime");
    setDir("TINTORA_APPLICATIONS_DIR", "Applications");
    setDir("TMPDIR", "tmp");
    chmod((base + "/runtime").constData(), 0700);
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        setenv("TINTORA_BUNDLE_DIR", TINTORA_TEST_BUNDLE_DIR, 1);
    // Host installations copy the built stand-in host program, which lies far from the tests.
    if (!qEnvironmentVariableIsSet("TINTORA_STANDIN_HOST"))
        setenv("TINTORA_STANDIN_HOST", TINTORA_TEST_STANDIN_HOST, 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    testsupport::ModalResponder responder;
    testsupport::ModalResponder::install(&responder);

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
