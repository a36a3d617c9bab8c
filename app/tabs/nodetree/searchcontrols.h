#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>

class QToolButton;

// The search mode selector: two exclusive segments (0 text, 1 colour) that may both be off, as a
// selector starts before anything was chosen. A click selects its segment and reports it.
class SearchTypeSelector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchTypeSelector)

public:
    explicit SearchTypeSelector(QWidget *parent = nullptr);
    ~SearchTypeSelector() override;

    static constexpr int kSegmentCount = 2;

    // -1 when no segment is selected.
    int selectedSegment() const;
    void setSelectedSegment(int segment);
    void setImage(int segment, const QIcon &image);
    void setSegmentToolTip(int segment, const QString &text);
    QString segmentToolTip(int segment) const;
    QToolButton *segmentButton(int segment) const;

Q_SIGNALS:
    // After a click changed (or kept) the selection.
    void activated(int segment);

private:
    QToolButton *m_buttons[kSegmentCount] = {};
};

// The tree's search field: a press runs `onClick` before the field's own handling, so the closure
// sees the field as it was before the click (not yet being edited when it had no focus).
class CustomSearchField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomSearchField)

public:
    explicit CustomSearchField(QWidget *parent = nullptr);
    ~CustomSearchField() override;

    std::function<void()> onClick;

    // Being edited: the field has the focus, other than from the press being handled (the window
    // system gives the focus before the press arrives; editing starts after the press).
    bool isBeingEdited() const { return hasFocus() && !m_focusFromPress; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_focusFromPress = false;
};
