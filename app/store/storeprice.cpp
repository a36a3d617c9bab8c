/*
 * Turns a whole number of cents into a price text with ICU, using the current locale's currency
 * style and the currency code passed in.
 */
#include "storeapi.h"

#include <QLocale>
#include <unicode/unum.h>
#include <unicode/ustring.h>

// The currency formatter of the current locale for the given code; "$%.2f" when it gives nothing.
QString StoreAPI::formatPrice(qint64 cents, const QString &currency)
{
    const double amount = double(cents) / 100.0;
    // Built before ICU is touched, so both failure exits share it: 499 cents gives 4.99 and
    // "$4.99".
    const QString fallback = QString::asprintf("$%.2f", amount);
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale().name().toLatin1();
    UNumberFormat *format = unum_open(UNUM_CURRENCY, nullptr, 0, locale.constData(), nullptr, &status);
    if (U_FAILURE(status) || !format)
        return fallback;
    const std::u16string code = currency.toStdU16String();
    unum_setTextAttribute(format, UNUM_CURRENCY_CODE, reinterpret_cast<const UChar *>(code.data()),
                          int32_t(code.size()), &status);
    UChar text[128];
    const int32_t length =
        U_SUCCESS(status) ? unum_formatDouble(format, amount, text, 128, nullptr, &status) : 0;
    unum_close(format);
    // ICU returns the length the text needs, so 128 or more means it did not fit with its
    // terminator.
    if (U_FAILURE(status) || length <= 0 || length >= 128)
        return fallback;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}
