#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// One tab of the preview's window tab strip. The strip sets its title, window type and selection.
class TabsCollectionViewItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabsCollectionViewItem)

public:
    // The raw window type of a tab that shows no window.
    static constexpr quint8 kNoWindow = 16;

    explicit TabsCollectionViewItem(QWidget *parent = nullptr);

    QLabel *labelText() const { return m_labelText; }
    QFrame *rightSeparator() const { return m_rightSeparator; }
    QFrame *selectedIndicator() const { return m_selectedIndicator; }

    quint8 windowType = kNoWindow;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The fill colour of a separator or indicator box.
    static QColor fillColor(const QFrame *box);

private:
    void applyLabelColor();

    QLabel *m_labelText;
    QFrame *m_rightSeparator;
    QFrame *m_selectedIndicator;
    bool m_selected = false;
};
