#pragma once

#include <QHeaderView>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The header of the update dialog's table: the check column's section carries a tri-state box
// (16 x 16, one point up and left of the exact centre) and reports presses in it.
class CheckboxHeaderView final : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int kCheckColumn = 0;

    explicit CheckboxHeaderView(QWidget *parent = nullptr);

    // 0 off, 1 on, -1 mixed.
    int checkState() const { return m_checkState; }
    void setCheckState(int state);

    // Where the box lies in a section of `section`'s geometry.
    static QRect boxRect(const QRect &section);

signals:
    void checkSectionPressed();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_checkState = 0;
};

// "Update Bundle Themes": copies the chosen built-in themes again over the user's copies and
// remembers, in the default "restoredThemes", the ones already copied; those cannot be chosen
// again. Shown inside the editor window's panel container.
class ThemeSelectionViewController final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNameColumn = 1;
    static constexpr int kStatusColumn = 2;

    explicit ThemeSelectionViewController(QWidget *parent = nullptr);

    QStringList bundleThemes;
    QSet<QString> selectedThemes;
    QStringList restoredThemes;

    // What the editor window does once themes were copied (refresh its controls, reload its tree).
    std::function<void()> themesUpdated;

    QTableWidget *tableView = nullptr;
    CheckboxHeaderView *headerView = nullptr;
    QPushButton *updateBundleButton = nullptr;
    QPushButton *closeButton = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *viewTitle = nullptr;
    QLabel *infoLabel = nullptr;

    // The row's check box in the check column.
    QCheckBox *checkBoxAt(int row) const;

    void loadBundleThemes();
    void reloadTable();
    void reloadRow(int row);
    void refreshSelectionControls();
    // Whether everything that can be chosen is chosen, and that is at least one theme.
    bool allChosen() const;
    // The check column's value set from outside the check box: no look at "restoredThemes".
    void setCheckValue(int row, bool checked);
    void toggleTheme(int row);
    void toggleAllThemes();
    void updateBundleButtonClicked();
    void startUpdate(const QStringList &names);
    // Copies each name's built-in file over the user's theme file; answers how many were copied.
    int copySelectedThemes(const QStringList &names);
    void closeButtonAction();

protected:
    // Clicks on the background stay here rather than reaching the editor below.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void recordRestoredThemes(const QStringList &copied);
};
