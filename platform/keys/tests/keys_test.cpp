#include "keys/keys.h"
#include "testsupport/songhost.h"

#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A generated host of one version with a saved song open, so the save keystroke has a file to write.
class KeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_song.start(QStringLiteral("12.0.1"), QStringLiteral("Keys")));
        m_document = m_song.document();
    }

    qint64 state(const char *field) { return m_song.state(field); }

    pid_t pid() const { return m_song.pid(); }

    testsupport::SongHost m_song;
    QString m_document;
};

} // namespace

TEST_F(KeysTest, saveKeystroke_writesTheFrontDocumentOnce)
{
    QFile::remove(m_document);
    EXPECT_TRUE(keys::postSaveKeystroke(pid()));
    EXPECT_EQ(state("saves"), 1);
    EXPECT_TRUE(QFile::exists(m_document));
}

// Only the key-down of Command-S does something; every other event is refused and nothing reaches
// the host.
TEST_F(KeysTest, post_refusesOtherKeysAndTakesTheKeyUp)
{
    struct Case
    {
        const char *name;
        keys::KeyEvent event;
        bool posted;
    };
    const Case cases[] = {
        {"Command-S down", {keys::kKeyCodeS, keys::kCommandFlag, true}, true},
        {"Command-S up", {keys::kKeyCodeS, keys::kCommandFlag, false}, true},
        {"S without Command", {keys::kKeyCodeS, 0, true}, false},
        {"Command-S with Shift", {keys::kKeyCodeS, keys::kCommandFlag | 0x20000, true}, false},
        {"Command-A (key code 0)", {0, keys::kCommandFlag, true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys::post(pid(), c.event), c.posted);
    }
    EXPECT_EQ(state("saves"), 1); // the one key-down
}

TEST_F(KeysTest, activate_makesTheHostActiveAndIsCounted)
{
    EXPECT_FALSE(keys::isActive(pid()));
    EXPECT_TRUE(keys::activate(pid()));
    EXPECT_TRUE(keys::isActive(pid()));
    EXPECT_EQ(state("activations"), 1);
}

// A process with no control socket (here: one that is no host) and no process at all: nothing is
// delivered and every call says so.
TEST(Keys, everyCallFails_whenTheProcessHasNoControlSocket)
{
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
    ASSERT_TRUE(child.waitForStarted(10000));
    for (const pid_t pid : {pid_t(child.processId()), pid_t(0), pid_t(-1)}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(keys::postSaveKeystroke(pid));
        EXPECT_FALSE(keys::post(pid, {keys::kKeyCodeS, keys::kCommandFlag, false}));
        EXPECT_FALSE(keys::activate(pid));
        EXPECT_FALSE(keys::isActive(pid));
    }
    child.write("\n");
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(10000));
}
