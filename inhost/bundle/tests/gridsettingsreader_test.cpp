// The grid settings reader: defaults and limits, the built-in theme forcing the grid off, and the
// watch seeing edits, atomic replacements and a deleted file written again, one reload per change.

#include "bundlefixture.h"
#include "common/exchangepaths.h"
#include "gridsettingsreader.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "testsupport/testisolation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using rt::operator""_sel;

void writeGrid(const std::vector<std::pair<QString, hk::Obj>> &entries,
               const QString &path = exchange::gridSettingsFile())
{
    QDir().mkpath(exchange::supportFolder());
    std::vector<std::pair<hk::Obj, hk::Obj>> keyed;
    for (const auto &[key, value] : entries)
        keyed.emplace_back(hk::str(key), value);
    rt::send(hk::dictionary(keyed), "writeToFile:atomically:"_sel, hk::str(path), false);
}

void writeThemeState(bool isDefault)
{
    QDir().mkpath(exchange::supportFolder());
    rt::send(hk::dictionary({{hk::str("isDefaultTheme"), hk::number(isDefault)}}),
             "writeToFile:atomically:"_sel, hk::str(exchange::themeStateFile()), false);
}

struct LimitCase
{
    const char *name;
    const char *key;
    hk::Obj (*value)();
    double QorvGridSettings::*field;
    double expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridLimitTest : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(GridLimitTest, valueReadAndLimited)
{
    hk::ensureRegistered();
    const LimitCase &c = GetParam();
    writeGrid({{QLatin1String(c.key), c.value()}});
    EXPECT_DOUBLE_EQ(QorvGridSettingsReader::readSettingsFromDisk().*c.field, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, GridLimitTest,
    ::testing::Values(LimitCase{"BarWidthHigh", "barWidth", [] { return hk::number(9.0); },
                                &QorvGridSettings::barWidth, 2.5},
                      LimitCase{"BeatWidthLow", "beatWidth", [] { return hk::number(-1.0); },
                                &QorvGridSettings::beatWidth, 0.0},
                      LimitCase{"DivWidthInRange", "divWidth", [] { return hk::number(1.5); },
                                &QorvGridSettings::divWidth, 1.5},
                      LimitCase{"MasterHigh", "masterOpacity", [] { return hk::number(3.0); },
                                &QorvGridSettings::masterOpacity, 1.0},
                      LimitCase{"BarOpacityUnlimited", "barOpacity", [] { return hk::number(7.0); },
                                &QorvGridSettings::barOpacity, 7.0},
                      LimitCase{"LineGrayUnlimited", "lineGray", [] { return hk::number(-2.0); },
                                &QorvGridSettings::lineGray, -2.0},
                      LimitCase{"AdaptiveHigh", "adaptiveStrength", [] { return hk::number(2.0); },
                                &QorvGridSettings::adaptiveStrength, 1.0},
                      LimitCase{"TintLow", "tintVibrance", [] { return hk::number(-0.5); },
                                &QorvGridSettings::tintVibrance, 0.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GridSettingsTest, defaultsWithoutFile)
{
    hk::ensureRegistered();
    const QorvGridSettings s = QorvGridSettingsReader::readSettingsFromDisk();
    EXPECT_FALSE(s.enabled);
    EXPECT_TRUE(s.barEnabled && s.beatEnabled && s.divEnabled && s.skipRegionStartLine);
    EXPECT_DOUBLE_EQ(s.barOpacity, 0.75);
    EXPECT_DOUBLE_EQ(s.beatOpacity, 0.4);
    EXPECT_DOUBLE_EQ(s.divOpacity, 0.2);
    EXPECT_DOUBLE_EQ(s.masterOpacity, 1.0);
    EXPECT_EQ(s.colorMode, 0);
    EXPECT_DOUBLE_EQ(s.adaptiveStrength, 0.5);
}

TEST(GridSettingsTest, colorModeOutsideTheModesIsZero)
{
    hk::ensureRegistered();
    for (const auto &[given, expected] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 0}, {-1, 0}}) {
        writeGrid({{QStringLiteral("colorMode"), hk::number(given)}});
        EXPECT_EQ(QorvGridSettingsReader::readSettingsFromDisk().colorMode, expected) << given;
    }
}

// Values a hand-edited or hostile file can hold: NaN would pass every limit and reach the drawing,
// and a real past the integer range has no defined conversion. Each reads as absent (the default).
TEST(GridSettingsTest, nanInfinityAndOutOfRangeValues_readAsAbsent)
{
    hk::ensureRegistered();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char *key;
        double value;
        double QorvGridSettings::*field;
        double expected;
    };
    const Row rows[] = {
        {"barOpacity", nan, &QorvGridSettings::barOpacity, 0.75},
        {"beatOpacity", inf, &QorvGridSettings::beatOpacity, 0.4},
        {"divOpacity", -inf, &QorvGridSettings::divOpacity, 0.2},
        {"lineGray", nan, &QorvGridSettings::lineGray, 1.0},
        {"barWidth", nan, &QorvGridSettings::barWidth, 1.0},
        {"masterOpacity", nan, &QorvGridSettings::masterOpacity, 1.0},
        {"adaptiveStrength", nan, &QorvGridSettings::adaptiveStrength, 0.5},
        {"tintVibrance", -inf, &QorvGridSettings::tintVibrance, 0.5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + std::to_string(row.value));
        writeGrid({{QLatin1String(row.key), hk::number(row.value)}});
        EXPECT_DOUBLE_EQ(QorvGridSettingsReader::readSettingsFromDisk().*row.field, row.expected);
    }
    // The colour mode: past the 32-bit range (where a plain conversion wraps to a valid mode, or is
    // undefined past 64 bits) or not a number, the default mode.
    const std::pair<double, int> modes[] = {{1e300, 0},        {-1e300, 0}, {nan, 0}, {inf, 0},
                                            {4294967297.0, 0}, {2.0, 2},    {1.9, 1}};
    for (const auto &[given, expected] : modes) {
        SCOPED_TRACE(given);
        writeGrid({{QStringLiteral("colorMode"), hk::number(given)}});
        EXPECT_EQ(QorvGridSettingsReader::readSettingsFromDisk().colorMode, expected);
    }
    writeGrid({{QStringLiteral("colorMode"), hk::number(qint64(4294967298))}});
    EXPECT_EQ(QorvGridSettingsReader::readSettingsFromDisk().colorMode, 0);
}

TEST(GridSettingsTest, builtInThemeForcesTheGridOff)
{
    hk::ensureRegistered();
    writeGrid({{QStringLiteral("enabled"), hk::number(true)}});
    EXPECT_TRUE(QorvGridSettingsReader::readSettingsFromDisk().enabled);
    writeThemeState(true);
    EXPECT_FALSE(QorvGridSettingsReader::readSettingsFromDisk().enabled);
    writeThemeState(false);
    EXPECT_TRUE(QorvGridSettingsReader::readSettingsFromDisk().enabled);
}

// The watch, with real file events: waits on the main queue until the condition holds. The shared
// reader starts watching once per process, so each case runs in a fresh one.
class GridWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hk::ensureRegistered();
        QorvGridSettingsReader::setRetryInterval(0.02);
        const hk::Obj center =
            rt::send<hk::Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
        m_token = rt::send<hk::Obj>(center, "addObserverForName:object:queue:usingBlock:"_sel,
                                    hk::str(kQorvGridSettingsDidChangeNotification), rt::Value(), rt::Value(),
                                    hk::block([this](rt::Args) {
                                        // Delivered on the main thread, after the record is stored.
                                        EXPECT_TRUE(hk::isMainThread());
                                        ++m_notifications;
                                        m_lastWidth =
                                            QorvGridSettingsReader::sharedReader().settings().barWidth;
                                        return rt::Value();
                                    }));
    }

    void TearDown() override
    {
        // The shared reader watches for the process's life: take its file away while the process
        // can still take the news, so removing the test's folder at exit reports nothing.
        settle();
        if (QFile::remove(exchange::gridSettingsFile()))
            settle();
        const hk::Obj center =
            rt::send<hk::Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
        rt::send(center, "removeObserver:"_sel, m_token);
    }

    bool waitFor(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        // Returns as soon as the reload is seen; the bound is for a loaded machine under the sanitizers.
        while (timer.elapsed() < 30000) {
            hk::testing::drainMainQueue();
            if (condition())
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    // Waits until quiet: no notification for a while after the last one.
    void settle()
    {
        int seen = -1;
        while (seen != m_notifications) {
            seen = m_notifications;
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 200) {
                hk::testing::drainMainQueue();
                QThread::msleep(5);
            }
        }
    }

    hk::Obj m_token;
    int m_notifications = 0;
    double m_lastWidth = -1;
};

TEST_F(GridWatchTest, editSeenOnceReloaded)
{
    testsupport::runInFreshProcess([&] {
        writeGrid({{QStringLiteral("barWidth"), hk::number(0.5)}});
        QorvGridSettingsReader::sharedReader().startWatching();
        EXPECT_EQ(m_notifications, 1); // started on the main thread: published at once
        EXPECT_DOUBLE_EQ(m_lastWidth, 0.5);
        QorvGridSettingsReader::sharedReader().startWatching();
        EXPECT_EQ(m_notifications, 1);
        writeGrid({{QStringLiteral("barWidth"), hk::number(2.0)}});
        ASSERT_TRUE(waitFor([&] { return m_lastWidth == 2.0; }));
        settle();
        EXPECT_EQ(m_notifications, 2);
    });
}

TEST_F(GridWatchTest, atomicReplaceThenEditSeen)
{
    testsupport::runInFreshProcess([&] {
        writeGrid({{QStringLiteral("barWidth"), hk::number(0.5)}});
        QorvGridSettingsReader::sharedReader().startWatching();
        const QString temp = exchange::supportFolder() + QStringLiteral("/grid.tmp");
        writeGrid({{QStringLiteral("barWidth"), hk::number(1.5)}}, temp);
        ASSERT_EQ(::rename(QFile::encodeName(temp).constData(),
                           QFile::encodeName(exchange::gridSettingsFile()).constData()),
                  0);
        ASSERT_TRUE(waitFor([&] { return m_lastWidth == 1.5; }));
        settle();
        writeGrid({{QStringLiteral("barWidth"), hk::number(2.0)}});
        ASSERT_TRUE(waitFor([&] { return m_lastWidth == 2.0; }));
    });
}

TEST_F(GridWatchTest, deleteThenRecreateSeen)
{
    testsupport::runInFreshProcess([&] {
        writeGrid({{QStringLiteral("barWidth"), hk::number(0.5)}});
        QorvGridSettingsReader::sharedReader().startWatching();
        ASSERT_TRUE(QFile::remove(exchange::gridSettingsFile()));
        ASSERT_TRUE(waitFor([&] { return m_lastWidth == 1.0; })); // the defaults
        writeGrid({{QStringLiteral("barWidth"), hk::number(2.0)}});
        ASSERT_TRUE(waitFor([&] { return m_lastWidth == 2.0; }));
        settle();
        writeGrid({{QStringLiteral("barWidth"), hk::number(0.25)}});
        ASSERT_TRUE(waitFor([&] { return m_lastWidth == 0.25; }));
    });
}

TEST_F(GridWatchTest, missingFileWatchedOnceItAppears)
{
    testsupport::runInFreshProcess([&] {
        QorvGridSettingsReader::sharedReader().startWatching();
        EXPECT_DOUBLE_EQ(m_lastWidth, 1.0);
        writeGrid({{QStringLiteral("barWidth"), hk::number(2.0)}});
        ASSERT_TRUE(waitFor([&] { return m_lastWidth == 2.0; }));
    });
}

} // namespace
