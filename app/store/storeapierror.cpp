/*
 * Gives an error's user text: a fixed, translatable sentence for badResponse, which carries no
 * text, otherwise the stored one.
 */
#include "storeapierror.h"

#include <QCoreApplication>

QString StoreAPIError::localizedDescription() const
{
    if (m_kind == Kind::badResponse)
        return QCoreApplication::translate("StoreAPIError",
                                           "Unexpected response from the Theme Store server.");
    return m_text;
}
