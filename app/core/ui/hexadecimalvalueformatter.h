#pragma once

#include <QValidator>

// A field for a colour code of up to eight characters read as one hexadecimal number ("0x" may lead).
// An accepted text is shown in upper case; anything else is refused with a beep.
class HexaDecimalValueFormatter final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HexaDecimalValueFormatter)

public:
    explicit HexaDecimalValueFormatter(QObject *parent = nullptr);
    ~HexaDecimalValueFormatter() override;

    static constexpr qsizetype kMaxLength = 8;

    State validate(QString &input, int &pos) const override;
};
