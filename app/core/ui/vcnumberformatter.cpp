/*
 * Judges a field's text whenever it is checked, beeping on each refusal. Both limits start at 0,
 * so until they are set only 0 or an empty field passes.
 */
#include "vcnumberformatter.h"

#include "beep.h"
#include "scannertext.h"

VCNumberFormatter::VCNumberFormatter(QObject *parent) : QValidator(parent)
{}

VCNumberFormatter::~VCNumberFormatter() = default;

QValidator::State VCNumberFormatter::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Acceptable;
    const std::optional<qint64> value = scannertext::wholeInteger(input);
    if (value && *value >= m_minValue && *value <= m_maxValue)
        return Acceptable;
    feedback::beep();
    return Invalid;
}
