/*
 * Vets a string by trim comparison and an ASCII pattern.
 */
#include "templatename.h"

#include <QRegularExpression>

bool isTemplateName(const QString &value)
{
    // "$" also matches before a final newline; the trimmed() comparison refuses "a\n".
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_\\- ]+$"));
    return !value.isEmpty() && value.trimmed() == value && safe.match(value).hasMatch();
}
