#pragma once

#include "widgets/popover.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QTableWidget;
class SearchSuggestionPopover;

// One row of the colour suggestions: a swatch and "hex : count". With fewer than two texts, or a
// first text that is no hex colour, the swatch stays empty and the texts it has are shown.
class ColorSuggestionTableCellView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorSuggestionTableCellView)

public:
    explicit ColorSuggestionTableCellView(QWidget *parent = nullptr);
    ~ColorSuggestionTableCellView() override;

    QFrame *colorBox = nullptr;
    QLabel *textField = nullptr;

    QStringList data() const { return m_data; }
    void setData(const QStringList &data);
    // The swatch's colour; invalid when it is empty.
    QColor swatchColor() const { return m_swatch; }

private:
    QStringList m_data;
    QColor m_swatch;
};

// The suggestions (scene "SearchSuggestionViewController" of "KDPopoverView"): a table without
// selection whose height follows its rows, up to 20 of them.
class SearchSuggestionViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchSuggestionViewController)

public:
    static constexpr int kMaxVisibleRows = 20;
    static constexpr int kExtraHeight = 16;

    explicit SearchSuggestionViewController(QWidget *parent = nullptr);
    ~SearchSuggestionViewController() override;

    QTableWidget *tableView = nullptr;
    QPointer<SearchSuggestionPopover> popover;
    std::vector<QStringList> colorData; // [six-digit hex, use count]
    double rowHeight = 24.0;

    // The content's height constraint.
    int constraintContentViewHeight() const { return m_contentHeight; }

    // Rebuilds the rows from `colorData` (asks for the number of rows, which sets the height).
    void reloadData();
    int numberOfRows();
    void tableViewOnRowClicked(int clickedRow);

private:
    int m_contentHeight = kExtraHeight;
};

// The shared suggestion popover below the tree's search field; a click on a row hands its entry on.
class SearchSuggestionPopover final : public Popover
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchSuggestionPopover)

public:
    SearchSuggestionPopover();
    ~SearchSuggestionPopover() override;

    static SearchSuggestionPopover &shared();

    std::function<void(QStringList)> onCellClick;

    SearchSuggestionViewController *contentViewController() const;
};
