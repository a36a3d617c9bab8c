#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// A popover: a frameless top-level window placed beside a rectangle of a view, with an arrow
// pointing at that rectangle unless "shouldHideAnchor" is set. Transient: a press outside it and
// its child windows, Escape, and the application going inactive close it, each time after asking
// `popoverShouldClose`. Not a Qt::Popup, whose grab would swallow the alerts and the colour panel's
// windows that a popover's work may open. Main thread only.
class Popover : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Popover)

public:
    // Edges of the anchor rectangle in the editor's (flipped) views: 0 left, 1 above, 2 right, 3 below.
    enum Edge { MinXEdge = 0, MinYEdge = 1, MaxXEdge = 2, MaxYEdge = 3 };

    static constexpr int kArrowSize = 10; // how far the arrow reaches out from the body

    explicit Popover(QWidget *parent = nullptr);
    ~Popover() override;

    // The content, owned by the popover from then on; the one before is deleted. Null removes it.
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_content; }
    // The size of the content area; the window is this plus the arrow. A shown popover is placed
    // again for its new size.
    QSize contentSize() const { return m_contentSize; }
    void setContentSize(const QSize &size);

    bool shouldHideAnchor() const { return m_hideAnchor; }
    void setShouldHideAnchor(bool hide) { m_hideAnchor = hide; }

    // The dark appearance: a dark palette for the popover and its content.
    bool isDarkAppearance() const { return m_dark; }
    void setDarkAppearance(bool dark);

    // Places the popover beside `rect` (in `view`'s coordinates; screen coordinates without a view)
    // on `edge`, or on the opposite edge when the screen has no room there, always inside the screen
    // that shows the anchor, and shows it. Showing a shown popover moves it.
    void showRelativeTo(const QRect &rect, QWidget *view, Edge edge);
    bool isShown() const { return m_shown; }
    // The edge the popover was placed on at its last showing, and the anchor in screen coordinates.
    Edge shownEdge() const { return m_shownEdge; }
    QRect anchorOnScreen() const { return m_anchor; }

    // Closes a shown popover without asking (the will-close hook runs first); nothing when not shown.
    void performClose();
    // What the transient closings do: ask `popoverShouldClose`, close when it answers yes.
    void requestTransientClose();

    // Whether `widget` is in the popover's window or in a window the popover parents.
    bool contains(const QWidget *widget) const;

Q_SIGNALS:
    void didShow();
    void willClose();
    void didClose();

protected:
    // The hooks subclasses take: asked before each transient closing; after showing; before closing.
    virtual bool popoverShouldClose() { return true; }
    virtual void popoverDidShow() {}
    virtual void popoverWillClose() {}

    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class TransientFilter;

    void layoutContent();
    QMargins arrowMargins() const;

    QPointer<QWidget> m_content;
    QSize m_contentSize{200, 100};
    bool m_hideAnchor = false;
    bool m_dark = false;
    bool m_shown = false;
    Edge m_shownEdge = MaxYEdge;
    Edge m_requestedEdge = MaxYEdge;
    QRect m_anchor;
    TransientFilter *m_filter = nullptr;
};
