#pragma once

#include <QValidator>

// A field for whole numbers within [minValue, maxValue]. An empty field is allowed; any other text
// that is not such a number is refused with a beep.
class VCNumberFormatter final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VCNumberFormatter)

public:
    explicit VCNumberFormatter(QObject *parent = nullptr);
    ~VCNumberFormatter() override;

    qint64 minValue() const { return m_minValue; }
    void setMinValue(qint64 value) { m_minValue = value; }
    qint64 maxValue() const { return m_maxValue; }
    void setMaxValue(qint64 value) { m_maxValue = value; }

    State validate(QString &input, int &pos) const override;

private:
    qint64 m_minValue = 0;
    qint64 m_maxValue = 0;
};
