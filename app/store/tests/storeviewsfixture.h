/*
 * Shared base for tests that build store views. The cart is one object for the whole process, so
 * it is emptied on both sides of a test, inside the base class's own setup and teardown. The
 * helpers read or edit the test store's themes and reach the recorded alerts.
 */
#pragma once

#include "storecart.h"
#include "storefixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/testisolation.h"
#include "utility.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <source_location>

// The store views' tests: a trusted test store, an empty cart, and the modal responder's record.
class StoreViewsTest : public StoreAPITest
{
protected:
    void SetUp() override
    {
        StoreAPITest::SetUp();
        StoreCart::shared().resetForTesting();
    }

    void TearDown() override
    {
        StoreCart::shared().resetForTesting();
        StoreAPITest::TearDown();
    }

    template<typename Predicate>
    static void waitUntil(Predicate done, std::source_location where = std::source_location::current())
    {
        // The default argument is evaluated where waitUntil is called, so where names the test's
        // own line.
        storetest::waitUntil(done, where);
    }

    static std::vector<modal::AlertRequest> &alerts()
    {
        return testsupport::ModalResponder::current().alerts;
    }

    static QString storeThemePath(const QString &name)
    {
        return Utility::sharedInstance().getStoreThemeFolderPath() + QLatin1Char('/') + name +
               QStringLiteral(".qorvt");
    }

    TestStore::Theme theme(qint64 id) const
    {
        for (const TestStore::Theme &t : store.themes()) {
            if (t.id == id)
                return t;
        }
        // An unknown id gives a default Theme, not an error.
        return {};
    }

    void changeTheme(qint64 id, const std::function<void(TestStore::Theme &)> &change)
    {
        // Works on a copy, which takes effect only through setThemes.
        QList<TestStore::Theme> themes = store.themes();
        for (TestStore::Theme &t : themes) {
            if (t.id == id)
                change(t);
        }
        store.setThemes(themes);
    }

    static StoreCartItem cartItem(const TestStore::Theme &t)
    {
        return {t.id, t.name, t.vendor, t.priceCents, t.currency};
    }
};
