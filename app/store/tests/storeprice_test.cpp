/*
 * Formats amounts through StoreAPI::formatPrice under several default locales and compares each
 * result with an exact string. Each row sets the process-wide default locale first, because the
 * formatter receives only an amount and a currency code.
 */
#include "storeapi.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(StorePrice, formatPrice_followsTheLocaleAndCurrency)
{
    struct Row
    {
        const char *locale;
        // Hundredths of the currency unit, even for a currency shown without decimals: 50000 in
        // JPY reads as 500.
        qint64 cents;
        const char *currency;
        QString text;
    };
    const QChar nbsp(0x00A0);
    const Row rows[] = {
        {"en_US", 499, "USD", QStringLiteral("$4.99")},
        {"en_US", 0, "USD", QStringLiteral("$0.00")},
        {"en_US", 123456, "USD", QStringLiteral("$1,234.56")},
        {"en_US", 499, "EUR", QStringLiteral("\u20AC4.99")},
        {"en_GB", 499, "GBP", QStringLiteral("\u00A34.99")},
        {"de_DE", 499, "EUR", QStringLiteral("4,99") + nbsp + QStringLiteral("\u20AC")},
        {"de_DE", 123456, "EUR", QStringLiteral("1.234,56") + nbsp + QStringLiteral("\u20AC")},
        {"ja_JP", 50000, "JPY", QStringLiteral("\uFFE5500")},
        // A code the formatter refuses: dollars with two decimals, whatever the locale.
        {"en_US", 499, "EU", QStringLiteral("$4.99")},
        {"de_DE", 123456, "EU", QStringLiteral("$1234.56")},
    };
    // A default-constructed QLocale copies the current default.
    const QLocale saved;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + row.currency);
        QLocale::setDefault(QLocale(QString::fromLatin1(row.locale)));
        EXPECT_EQ(StoreAPI::formatPrice(row.cents, QString::fromLatin1(row.currency)), row.text);
    }
    // Without this, later tests in the same process would run under de_DE, the last row's locale.
    QLocale::setDefault(saved);
}
