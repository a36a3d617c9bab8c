/*
 * Checks the whole text on each call; an empty field passes, so it can be cleared.
 */
#include "hexadecimalvalueformatter.h"

#include "beep.h"
#include "scannertext.h"

HexaDecimalValueFormatter::HexaDecimalValueFormatter(QObject *parent) : QValidator(parent)
{}

HexaDecimalValueFormatter::~HexaDecimalValueFormatter() = default;

QValidator::State HexaDecimalValueFormatter::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Acceptable;
    // A leading "0x" counts towards the eight characters, leaving six digits.
    if (input.size() <= kMaxLength && scannertext::isWholeHexNumber(input)) {
        input = input.toUpper();
        return Acceptable;
    }
    feedback::beep();
    return Invalid;
}
