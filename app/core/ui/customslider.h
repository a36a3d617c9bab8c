#pragma once

#include <QPointer>
#include <QSlider>

// A slider that tells its delegate when the user lets go of it. The delegate is any object; it is
// called only when it has the invokable method `sliderValueChanged(QSlider*)`.
class CustomSlider final : public QSlider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomSlider)

public:
    explicit CustomSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
    ~CustomSlider() override;

    QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }

private:
    void trackingStopped();

    QPointer<QObject> m_delegate;
};
