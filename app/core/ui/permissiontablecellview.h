#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// One permission of the permission window: its title and description, its state as text and
// image, and the buttons that open its privacy pane and relaunch the application.
class PermissionTableCellView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PermissionTableCellView)

public:
    explicit PermissionTableCellView(QWidget *parent = nullptr);
    ~PermissionTableCellView() override;

    static constexpr const char *kIdentifier = "PermissionTableCellView";

    QLabel *descriptionlabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *statusTitle = nullptr;
    QLabel *statusImage = nullptr;
    QPushButton *refreshBtn = nullptr;
    QPushButton *openBtn = nullptr;

    // The named image the status shows; empty until a state is set.
    QString statusImageName() const { return m_statusImageName; }
    void setStatus(const QString &title, const QString &imageName);

private:
    QString m_statusImageName;
};

// The row around a cell: draws the selected row's background.
class CustomTableRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomTableRowView)

public:
    explicit CustomTableRowView(QWidget *parent = nullptr);
    ~CustomTableRowView() override;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawSelectionInRect(QPainter &painter, const QRectF &rect);
    bool m_selected = false;
};
