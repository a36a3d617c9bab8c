// What the bundle's catches caught goes to its log: a warning the first time at each place, then
// only debug output.

#include "bundlelogging.h"
#include "runtime/exception.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>
#include <stdexcept>

// The place text, not the exception, decides between warning and debug output. Both names belong
// to this test alone, so no catch elsewhere has already used up their first warning.
TEST(BundleLogging, caughtException_isWarnedOnceAtEachPlace_thenLoggedQuietly)
{
    testsupport::LogCapture capture;
    bundle::logCaught("the logging test's first place",
                      rt::Exception("NSInvalidArgumentException", "no such"));
    // Another reason at the same place still counts as a repeat, so this one is only debug output.
    bundle::logCaught("the logging test's first place", rt::Exception("NSInvalidArgumentException", "again"));
    // A standard exception has no name to show, so its message follows "caught" directly.
    bundle::logCaught("the logging test's second place", std::runtime_error("out of range"));

    const auto messages = capture.messages("tintora.bundle");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].type, QtWarningMsg);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("the logging test's first place caught NSInvalidArgumentException: no such"));
    EXPECT_EQ(messages[1].type, QtDebugMsg);
    EXPECT_EQ(messages[1].text,
              QStringLiteral("the logging test's first place caught NSInvalidArgumentException: again"));
    EXPECT_EQ(messages[2].type, QtWarningMsg);
    EXPECT_EQ(messages[2].text, QStringLiteral("the logging test's second place caught out of range"));
}
