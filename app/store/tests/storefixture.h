#pragma once

#include "foundation/userdefaults.h"
#include "storeapi.h"
#include "teststore.h"
#include "teststoretrust.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <source_location>
#include <stdexcept>
#include <string>

namespace storetest {

// Far above any wait a loaded machine needs; the local store answers within milliseconds.
inline constexpr qint64 kWaitLimitMs = 60000;

// Runs the event loop until `done` holds. A wait that never ends fails its test, leaving the
// binary's other tests to run: the exception ends the test body, and the test framework reports it
// with the wait's place.
template<typename Predicate>
void waitUntil(Predicate done, std::source_location where = std::source_location::current())
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitLimitMs)
            throw std::runtime_error("waited " + std::to_string(kWaitLimitMs / 1000) + " s in vain at line " +
                                     std::to_string(where.line()) + " of " + where.file_name());
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

} // namespace storetest

// Collects the one result an operation delivers; wait() runs the event loop until it came.
template<typename T> struct Outcome
{
    std::optional<StoreResult<T>> result;
    int calls = 0;

    StoreAPI::Completion<T> completion()
    {
        return [this](StoreResult<T> r) {
            ++calls;
            result.emplace(std::move(r));
        };
    }

    const StoreResult<T> &wait(std::source_location where = std::source_location::current())
    {
        storetest::waitUntil([this] { return result.has_value(); }, where);
        QCoreApplication::processEvents(); // a second delivery would show in calls
        return *result;
    }
};

// A test store, trusted, that StoreAPI.shared is pointed at through the two settings.
class StoreAPITest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(teststore::trustAuthority());
        ASSERT_TRUE(store.start());
        setBase(store.baseUrl());
        EXPECT_TRUE(UserDefaults::standard().setObject(QStringLiteral("StoreTokenURL"), store.tokenUrl()));
        api().resetForTesting();
    }

    void TearDown() override
    {
        api().resetForTesting();
        StoreAPI::setLoopbackHttpAllowedForTesting(false);
    }

    static StoreAPI &api() { return StoreAPI::shared(); }

    static void setBase(const QString &base)
    {
        EXPECT_TRUE(UserDefaults::standard().setObject(QStringLiteral("StoreAPIBaseURL"), base));
    }

    static double realNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

    // The last request the API side saw (not the token endpoint).
    TestStore::Request lastApiRequest() const
    {
        const QList<TestStore::Request> all = store.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (!it->tokenEndpoint)
                return *it;
        }
        return {};
    }

    void ownTheme(qint64 id)
    {
        QList<TestStore::Theme> themes = store.themes();
        for (TestStore::Theme &theme : themes) {
            if (theme.id == id)
                theme.owned = true;
        }
        store.setThemes(themes);
    }

    TestStore store;
};
