#include "popover.h"

#include "darkappearance.h"
#include "screenplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

namespace {

Popover::Edge opposite(Popover::Edge edge)
{
    return Popover::Edge((int(edge) + 2) % 4);
}

} // namespace

// Watches the whole application while the popover shows: presses outside it, Escape inside it and
// the application going inactive ask for a transient closing.
class Popover::TransientFilter final : public QObject
{
public:
    explicit TransientFilter(Popover *popover) : QObject(popover), m_popover(popover) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && !m_popover->contains(widget))
                m_popover->requestTransientClose();
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                if (auto *widget = qobject_cast<QWidget *>(watched); widget && m_popover->contains(widget)) {
                    m_popover->requestTransientClose();
                    return true; // the Escape was the popover's
                }
            }
            break;
        case QEvent::ApplicationDeactivate:
            if (watched == QCoreApplication::instance())
                m_popover->requestTransientClose();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Popover *m_popover;
};

Popover::Popover(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    m_filter = new TransientFilter(this);
}

Popover::~Popover()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(m_filter);
}

void Popover::setContentWidget(QWidget *content)
{
    if (content == m_content)
        return;
    delete m_content.data();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    layoutContent();
}

void Popover::setContentSize(const QSize &size)
{
    m_contentSize = size.expandedTo(QSize(0, 0));
    layoutContent();
    // A shown popover that grows or shrinks is placed again beside its anchor, on the screen.
    if (m_shown)
        showRelativeTo(m_anchor, nullptr, m_requestedEdge);
}

void Popover::setDarkAppearance(bool dark)
{
    m_dark = dark;
    setPalette(dark ? darkappearance::palette() : QApplication::palette());
}

QMargins Popover::arrowMargins() const
{
    if (m_hideAnchor)
        return {};
    // The arrow sits on the side that faces the anchor.
    switch (m_shownEdge) {
    case MinXEdge:
        return {0, 0, kArrowSize, 0};
    case MaxXEdge:
        return {kArrowSize, 0, 0, 0};
    case MinYEdge:
        return {0, 0, 0, kArrowSize};
    case MaxYEdge:
        return {0, kArrowSize, 0, 0};
    }
    return {};
}

void Popover::layoutContent()
{
    const QMargins m = arrowMargins();
    resize(m_contentSize.grownBy(m));
    if (m_content)
        m_content->setGeometry(QRect(QPoint(m.left(), m.top()), m_contentSize));
}

void Popover::showRelativeTo(const QRect &rect, QWidget *view, Edge edge)
{
    const QRect anchor = view ? QRect(view->mapToGlobal(rect.topLeft()), rect.size()) : rect;
    // The screen that shows the anchor, which need not be the one that holds most of its window.
    const QRect room = screenplacement::roomAt(anchor.center(), view);

    auto placed = [&](Edge e) {
        const int arrow = m_hideAnchor ? 0 : kArrowSize;
        const bool horizontal = e == MinXEdge || e == MaxXEdge;
        const QSize size = m_contentSize + (horizontal ? QSize(arrow, 0) : QSize(0, arrow));
        QPoint topLeft;
        switch (e) {
        case MinXEdge:
            topLeft = {anchor.left() - size.width(), anchor.center().y() - size.height() / 2};
            break;
        case MaxXEdge:
            topLeft = {anchor.right() + 1, anchor.center().y() - size.height() / 2};
            break;
        case MinYEdge:
            topLeft = {anchor.center().x() - size.width() / 2, anchor.top() - size.height()};
            break;
        case MaxYEdge:
            topLeft = {anchor.center().x() - size.width() / 2, anchor.bottom() + 1};
            break;
        }
        return QRect(topLeft, size);
    };
    auto fitsAcross = [&](const QRect &r, Edge e) {
        if (room.isEmpty())
            return true;
        return (e == MinXEdge || e == MaxXEdge) ? r.left() >= room.left() && r.right() <= room.right()
                                                : r.top() >= room.top() && r.bottom() <= room.bottom();
    };

    // The room between the anchor and the screen's edge on each side.
    auto roomBeside = [&](Edge e) {
        switch (e) {
        case MinXEdge:
            return anchor.left() - room.left();
        case MaxXEdge:
            return room.right() - anchor.right();
        case MinYEdge:
            return anchor.top() - room.top();
        case MaxYEdge:
            return room.bottom() - anchor.bottom();
        }
        return 0;
    };

    Edge chosen = edge;
    QRect frame = placed(edge);
    if (!fitsAcross(frame, edge)) {
        // The opposite edge when it has room; when neither has, the side with more of it.
        const Edge other = opposite(edge);
        if (fitsAcross(placed(other), other) || roomBeside(other) > roomBeside(edge))
            chosen = other;
        frame = placed(chosen);
    }
    // Never off the screen: along the anchor's side the popover slides, and across it too when it
    // does not fit beside the anchor (covering the anchor rather than hiding itself).
    frame = screenplacement::keptInside(frame, room);

    m_shownEdge = chosen;
    m_requestedEdge = edge;
    m_anchor = anchor;
    layoutContent();
    move(frame.topLeft());

    // The window's shape is the body and its arrow.
    if (m_hideAnchor) {
        clearMask();
    } else {
        QPainterPath path;
        path.addRect(QRectF(QRect(QPoint(arrowMargins().left(), arrowMargins().top()), m_contentSize)));
        QPolygon arrow;
        const QPoint tip = anchor.center() - frame.topLeft();
        const int a = kArrowSize;
        switch (chosen) {
        case MaxYEdge: {
            const int x = std::clamp(tip.x(), a, std::max(a, width() - a));
            arrow << QPoint(x - a, a) << QPoint(x, 0) << QPoint(x + a, a);
            break;
        }
        case MinYEdge: {
            const int x = std::clamp(tip.x(), a, std::max(a, width() - a));
            arrow << QPoint(x - a, height() - a) << QPoint(x, height()) << QPoint(x + a, height() - a);
            break;
        }
        case MaxXEdge: {
            const int y = std::clamp(tip.y(), a, std::max(a, height() - a));
            arrow << QPoint(a, y - a) << QPoint(0, y) << QPoint(a, y + a);
            break;
        }
        case MinXEdge: {
            const int y = std::clamp(tip.y(), a, std::max(a, height() - a));
            arrow << QPoint(width() - a, y - a) << QPoint(width(), y) << QPoint(width() - a, y + a);
            break;
        }
        }
        QRegion shape(QRect(QPoint(arrowMargins().left(), arrowMargins().top()), m_contentSize));
        shape += QRegion(arrow);
        setMask(shape);
    }

    const bool wasShown = m_shown;
    m_shown = true;
    if (!wasShown)
        QCoreApplication::instance()->installEventFilter(m_filter);
    show();
    raise();
    if (!wasShown) {
        popoverDidShow();
        Q_EMIT didShow();
    }
}

void Popover::performClose()
{
    if (!m_shown)
        return;
    popoverWillClose();
    Q_EMIT willClose();
    m_shown = false;
    QCoreApplication::instance()->removeEventFilter(m_filter);
    hide();
    Q_EMIT didClose();
}

void Popover::requestTransientClose()
{
    if (m_shown && popoverShouldClose())
        performClose();
}

bool Popover::contains(const QWidget *widget) const
{
    // Across windows: a dialog or panel window parented by the popover's content counts as its own.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
}

void Popover::closeEvent(QCloseEvent *event)
{
    // A close from outside (the window system) is a closing like any other.
    performClose();
    event->accept();
}
