#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// A card-style list row: a title and subtitle on the left, the given views at the trailing end.
class StoreCardRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreCardRowView)

public:
    explicit StoreCardRowView(const QList<QWidget *> &accessories, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *subtitleLabel() const { return m_subtitleLabel; }
    QHBoxLayout *accessoryStack() const { return m_accessoryStack; }
    QWidget *card() const { return m_card; }

private:
    QWidget *m_card;
    QLabel *m_titleLabel;
    QLabel *m_subtitleLabel;
    QHBoxLayout *m_accessoryStack;
};

// A small rounded status label: the text in upper case on a faint wash of its colour.
class StorePillView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StorePillView)

public:
    StorePillView(const QString &text, const QColor &color, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QColor washColor() const { return m_wash; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QColor m_wash;
};
