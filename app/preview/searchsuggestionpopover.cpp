/*
 * Shows colour suggestions as a table in a shared popover and hands a clicked entry to
 * onCellClick. The owner fills colorData and then calls reloadData, which sizes the content and
 * the popover through numberOfRows and builds one cell widget per entry. A click goes from the
 * table to tableViewOnRowClicked, which looks the entry up by row number, so colorData and the
 * rows have to stay in step.
 */
#include "searchsuggestionpopover.h"

#include "common/hexstring.h"
#include "popoverscenes.h"
#include "widgets/sceneregistry.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

ColorSuggestionTableCellView::ColorSuggestionTableCellView(QWidget *parent) : QWidget(parent)
{
    // Clicks go to the table, which tells the rows apart.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    colorBox = new QFrame(this);
    colorBox->setFixedSize(18, 18);
    colorBox->setFrameShape(QFrame::Box);
    colorBox->setAutoFillBackground(true);
    textField = new QLabel(this);
    layout->addWidget(colorBox);
    layout->addWidget(textField, 1);
}

ColorSuggestionTableCellView::~ColorSuggestionTableCellView() = default;

// Fills the row from one entry: "FF0000" and "3" give a red swatch and the text "FF0000 : 3".
void ColorSuggestionTableCellView::setData(const QStringList &data)
{
    m_data = data;
    std::optional<Color> color;
    if (data.size() >= 2)
        color = HexString::colorWithHexString(data.at(0));
    QPalette p = colorBox->palette();
    if (color) {
        // A colour that cannot be converted to sRGB is shown with its components as they are.
        const Color c = color->toSRGB().value_or(*color);
        m_swatch = QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
        p.setColor(QPalette::Window, m_swatch);
        colorBox->setAutoFillBackground(true);
    } else {
        m_swatch = QColor();
        // The palette still holds the earlier colour, so turning the fill off is what empties the
        // swatch.
        colorBox->setAutoFillBackground(false);
    }
    colorBox->setPalette(p);
    textField->setText(data.size() >= 2 ? data.at(0) + QStringLiteral(" : ") + data.at(1)
                                        : data.join(QString()));
}

SearchSuggestionViewController::SearchSuggestionViewController(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    tableView = new QTableWidget(this);
    tableView->setColumnCount(1);
    tableView->horizontalHeader()->hide();
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->verticalHeader()->hide();
    tableView->setShowGrid(false);
    tableView->setFrameShape(QFrame::NoFrame);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No row is ever selected or highlighted.
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->setFocusPolicy(Qt::NoFocus);
    QPalette p = tableView->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    tableView->setPalette(p);
    layout->addWidget(tableView);
    connect(tableView, &QTableWidget::clicked, this,
            [this](const QModelIndex &index) { tableViewOnRowClicked(index.row()); });
    resize(220, m_contentHeight);
}

SearchSuggestionViewController::~SearchSuggestionViewController() = default;

// Counting also sets the height: 3 rows at 24 give 3 * 24 + 16 = 88, 20 or more give 496, and an
// empty list leaves 16.
int SearchSuggestionViewController::numberOfRows()
{
    const int rows = int(colorData.size());
    m_contentHeight = std::min(rows, kMaxVisibleRows) * int(rowHeight) + kExtraHeight;
    setFixedHeight(m_contentHeight);
    if (popover)
        popover->setContentSize(QSize(width(), m_contentHeight));
    return rows;
}

void SearchSuggestionViewController::reloadData()
{
    // Goes first, so the content and the popover have their new height before the rows are built.
    const int rows = numberOfRows();
    tableView->clearContents();
    tableView->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        tableView->setRowHeight(row, int(rowHeight));
        auto *cell = new ColorSuggestionTableCellView;
        cell->setData(colorData[size_t(row)]);
        // The table takes ownership of the cell and deletes the one it replaces.
        tableView->setCellWidget(row, 0, cell);
    }
}

void SearchSuggestionViewController::tableViewOnRowClicked(int clickedRow)
{
    // A click is ignored when its row has no entry or the popover is gone.
    if (clickedRow < 0 || size_t(clickedRow) >= colorData.size() || !popover)
        return;
    if (popover->onCellClick)
        popover->onCellClick(colorData[size_t(clickedRow)]);
}

SearchSuggestionPopover::SearchSuggestionPopover()
{
    popoverscenes::registerScenes();
    if (std::unique_ptr<SearchSuggestionViewController> controller =
            SceneRegistry::shared().instantiateAs<SearchSuggestionViewController>(
                QStringLiteral("KDPopoverView"), QStringLiteral("SearchSuggestionViewController"))) {
        // Set before any reloadData(), so that numberOfRows() can resize the popover too.
        controller->popover = this;
        // The size is read before release(), which leaves the unique_ptr empty.
        const QSize size = controller->size();
        setContentWidget(controller.release());
        setContentSize(size);
    }
}

SearchSuggestionPopover::~SearchSuggestionPopover() = default;

SearchSuggestionPopover &SearchSuggestionPopover::shared()
{
    // The QPointer turns null if the popover is deleted elsewhere: the next call then makes a new
    // one, and the post routine does not delete it twice. That routine runs while the application
    // object is being destroyed; static destruction would come too late for a widget.
    static QPointer<SearchSuggestionPopover> popover;
    if (!popover) {
        popover = new SearchSuggestionPopover;
        qAddPostRoutine([] { delete popover.data(); });
    }
    return *popover;
}

SearchSuggestionViewController *SearchSuggestionPopover::contentViewController() const
{
    return qobject_cast<SearchSuggestionViewController *>(contentWidget());
}
