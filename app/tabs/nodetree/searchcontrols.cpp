/*
 * Keeps the selection of the two-button mode selector in the buttons' own checked state: a click
 * and a caller both go through setSelectedSegment, which rewrites every button so that at most one
 * stays checked. The per-segment accessors reach their button through segmentButton, which answers
 * null for an index out of range, so they then do nothing. In the search field the focus and press
 * handlers maintain one flag between them, which isBeingEdited reads.
 */
#include "searchcontrols.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QToolButton>

SearchTypeSelector::SearchTypeSelector(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int segment = 0; segment < kSegmentCount; ++segment) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIconSize(QSize(20, 20));
        button->setObjectName(segment == 0 ? QStringLiteral("searchTextSegment")
                                           : QStringLiteral("searchColorSegment"));
        layout->addWidget(button);
        m_buttons[segment] = button;
        // A checkable button flips itself before clicked is emitted, so the selected one arrives
        // here unchecked and has to be checked again before listeners of activated ask for the
        // selection.
        connect(button, &QToolButton::clicked, this, [this, segment] {
            // Selecting a segment: a click on the selected one keeps it selected.
            setSelectedSegment(segment);
            Q_EMIT activated(segment);
        });
    }
}

SearchTypeSelector::~SearchTypeSelector() = default;

int SearchTypeSelector::selectedSegment() const
{
    for (int segment = 0; segment < kSegmentCount; ++segment) {
        if (m_buttons[segment]->isChecked())
            return segment;
    }
    return -1;
}

// An index that matches no button, such as -1, clears both. Since setChecked does not emit
// clicked, activated stays silent for calls from code.
void SearchTypeSelector::setSelectedSegment(int segment)
{
    for (int i = 0; i < kSegmentCount; ++i)
        m_buttons[i]->setChecked(i == segment);
}

void SearchTypeSelector::setImage(int segment, const QIcon &image)
{
    if (QToolButton *button = segmentButton(segment))
        button->setIcon(image);
}

void SearchTypeSelector::setSegmentToolTip(int segment, const QString &text)
{
    if (QToolButton *button = segmentButton(segment))
        button->setToolTip(text);
}

QString SearchTypeSelector::segmentToolTip(int segment) const
{
    const QToolButton *button = segmentButton(segment);
    return button ? button->toolTip() : QString();
}

QToolButton *SearchTypeSelector::segmentButton(int segment) const
{
    return segment >= 0 && segment < kSegmentCount ? m_buttons[segment] : nullptr;
}

CustomSearchField::CustomSearchField(QWidget *parent) : QLineEdit(parent)
{}

CustomSearchField::~CustomSearchField() = default;

void CustomSearchField::mousePressEvent(QMouseEvent *event)
{
    // The closure must run while m_focusFromPress is still set; clearing the flag afterwards makes
    // isBeingEdited true from this press on.
    if (onClick)
        onClick();
    m_focusFromPress = false;
    QLineEdit::mousePressEvent(event);
}

void CustomSearchField::focusInEvent(QFocusEvent *event)
{
    // Focus gained by Tab or by code leaves the flag false, so the field counts as edited at once.
    m_focusFromPress = event->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(event);
}

void CustomSearchField::focusOutEvent(QFocusEvent *event)
{
    m_focusFromPress = false;
    QLineEdit::focusOutEvent(event);
}
