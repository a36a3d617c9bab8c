#pragma once

#include <QPushButton>

class QGraphicsOpacityEffect;
class QPainter;
class QPropertyAnimation;

// Paints the browse button's bezel into `frame`: a dark rounded frame around a grey gradient that
// runs from the top, darker while the button is held down.
void drawBrowseButtonBezel(QPainter &painter, const QRectF &frame, bool highlighted);

// The application's browse button: its own bezel, a dark title, and a slight fade while the mouse
// is over it (enabled buttons only).
class BrowseButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowseButton)

public:
    explicit BrowseButton(const QString &text = QString(), QWidget *parent = nullptr);
    ~BrowseButton() override;

    static constexpr double kHoverOpacity = 0.9;

    QGraphicsOpacityEffect *opacityEffect() const { return m_opacity; }
    QPropertyAnimation *hoverAnimation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void animateOpacityTo(double opacity);

    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_animation = nullptr;
};
