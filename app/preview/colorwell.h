#pragma once

#include "common/color.h"

#include <QAbstractButton>

// A swatch button whose activation opens the shared colour popover on its colour, below it; each
// change in the popover becomes the well's colour.
class KDColorWell : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KDColorWell)

public:
    explicit KDColorWell(QWidget *parent = nullptr);
    ~KDColorWell() override;

    Color color() const { return m_color; }
    void setColor(const Color &color);
    bool isActive() const { return m_active; }

    void activate(bool exclusive);
    void deactivate();

    QSize sizeHint() const override { return {44, 24}; }

Q_SIGNALS:
    void colorChanged(const Color &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color m_color = Color::srgb(1, 1, 1);
    bool m_active = false;
};
