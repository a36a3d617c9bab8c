/*
 * Shows three permissions as selectable table rows and turns their state into texts, colours and
 * visible buttons. updatePermissionRows is the one place that reads the checks and redraws: the
 * constructor, a selection change and the enclosing window's activation lead to it. The row index
 * ties the parts together, as it picks the entry in kRows, the cell, the button action and the
 * pending flag. The buttons act through m_services, and Continue ends in quitting, in closing this
 * window, or in opening the App Management alert and then closing.
 */
#include "permissionviewcontroller.h"

#include "appmanagementalertviewcontroller.h"
#include "common/hexstring.h"
#include "namedimages.h"
#include "permissionrows.h"
#include "permissiontablecellview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

using permissionrows::kRows;
using permissionrows::State;

// Falls back both when the text is no valid colour and when the colour has no sRGB form, so
// callers get a usable colour either way.
QColor colorFromHex(const char *hex, const QColor &fallback)
{
    const std::optional<Color> color = HexString::colorWithHexString(QLatin1String(hex));
    const std::optional<Color> srgb = color ? color->toSRGB() : std::nullopt;
    if (!srgb)
        return fallback;
    return QColor::fromRgbF(float(srgb->r), float(srgb->g), float(srgb->b), float(srgb->a));
}

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Any row but Accessibility and App Management, including the -1 of an empty selection, gets the
// Full Disk Access text, so the index into kRows stays within the table.
QString instructionsFor(int selectedRow)
{
    const int row =
        selectedRow == permissionrows::kAccessibility || selectedRow == permissionrows::kAppManagement
            ? selectedRow
            : permissionrows::kFullDiskAccess;
    return QString::fromUtf8(kRows[size_t(row)].instructions);
}

} // namespace

PermissionViewController::PermissionViewController(PermissionServices services, QWidget *parent)
    : QWidget(parent), imageView(new QLabel(this)), tableView(new QTableWidget(this)),
      infoLabel(new QTextEdit(this)), continueBtn(new QPushButton(QStringLiteral("Continue"), this)),
      resetBtn(new QPushButton(QStringLiteral("Reset All Permissions"), this)),
      closeBtn(new QPushButton(QStringLiteral("Close"), this)), m_services(std::move(services))
{
    infoLabel->setReadOnly(true);
    infoLabel->setFrameShape(QFrame::NoFrame);
    imageView->setFixedSize(320, 200);
    imageView->setScaledContents(true);

    auto *side = new QVBoxLayout;
    side->addWidget(imageView);
    side->addWidget(infoLabel, 1);
    auto *content = new QHBoxLayout;
    content->addWidget(tableView, 1);
    content->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(resetBtn);
    buttons->addStretch(1);
    buttons->addWidget(closeBtn);
    buttons->addWidget(continueBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addLayout(buttons);

    connect(continueBtn, &QPushButton::clicked, this, &PermissionViewController::continueBtnAction);
    connect(resetBtn, &QPushButton::clicked, this, &PermissionViewController::resetAllPermissionsAction);
    connect(closeBtn, &QPushButton::clicked, this, &PermissionViewController::closeAction);
    // Comes last, because it calls the services and fills the widgets laid out above.
    viewDidLoad();
}

PermissionViewController::~PermissionViewController() = default;

void PermissionViewController::viewDidLoad()
{
    tableView->setColumnCount(1);
    tableView->setRowCount(kRowCount);
    tableView->horizontalHeader()->hide();
    tableView->verticalHeader()->hide();
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setShowGrid(false);
    for (int row = 0; row < kRowCount; ++row) {
        auto *rowView = new CustomTableRowView;
        // The layout makes the parentless cell a child of the row, which is what lets cellForRow
        // find it; the table then owns the row.
        rowView->layout()->addWidget(makeCell(row));
        tableView->setCellWidget(row, 0, rowView);
    }
    tableView->resizeRowsToContents();
    // Connected once the rows exist, since the slot walks their cells. The direct call below fills
    // the rows even if selecting row 0 sent no signal.
    connect(tableView, &QTableWidget::itemSelectionChanged, this,
            &PermissionViewController::updatePermissionRows);
    selectRow(0);
    updatePermissionRows();
}

PermissionTableCellView *PermissionViewController::makeCell(int row)
{
    auto *cell = new PermissionTableCellView;
    const permissionrows::Row &info = kRows[size_t(row)];
    cell->titleLabel->setText(QLatin1String(info.title));
    cell->openBtn->setText(QLatin1String(info.openButtonTitle));
    cell->descriptionlabel->setText(QLatin1String(info.description));
    cell->refreshBtn->hide();
    cell->refreshBtn->setProperty("tag", row);
    cell->openBtn->setProperty("tag", row);
    connect(cell->refreshBtn, &QPushButton::clicked, this, [this, row] { refreshAction(row); });
    connect(cell->openBtn, &QPushButton::clicked, this, [this, row] { openAction(row); });
    return cell;
}

PermissionTableCellView *PermissionViewController::cellForRow(int row) const
{
    if (row < 0 || row >= kRowCount)
        return nullptr;
    QWidget *rowView = tableView->cellWidget(row, 0);
    return rowView ? rowView->findChild<PermissionTableCellView *>() : nullptr;
}

void PermissionViewController::selectRow(int row)
{
    tableView->selectRow(row);
}

void PermissionViewController::setInstructions(int selectedRow)
{
    const QString text = instructionsFor(selectedRow);
    QTextDocument *document = infoLabel->document();
    document->clear();
    QTextCursor cursor(document);
    QTextCharFormat characters;
    QFont font = infoLabel->font();
    font.setPointSizeF(13);
    characters.setFont(font);
    characters.setForeground(colorFromHex(permissionrows::kSelectedTextColor, Qt::white));
    // Lines after a paragraph's first start 16 points in; 12 points follow each paragraph.
    QTextBlockFormat paragraph;
    // A margin of 16 with an indent of -16 starts the first line at 16 - 16 = 0.
    paragraph.setLeftMargin(16);
    paragraph.setTextIndent(-16);
    paragraph.setBottomMargin(12);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A cleared document still holds one empty block. The first line reuses it and later ones
        // add their own, so "a\nb" gives two paragraphs without a blank one in front.
        if (i == 0)
            cursor.setBlockFormat(paragraph);
        else
            cursor.insertBlock(paragraph);
        // Keeps the format on a block whose line is empty, where insertText adds no characters to
        // carry it.
        cursor.setBlockCharFormat(characters);
        cursor.insertText(lines[i], characters);
    }
}

void PermissionViewController::updatePermissionRows()
{
    const QModelIndexList selected = tableView->selectionModel()->selectedRows();
    const int selectedRow = selected.isEmpty() ? -1 : selected.first().row();

    setInstructions(selectedRow);
    // Same fallback as in instructionsFor, so picture and text describe the same permission.
    const int imageRow =
        (selectedRow == permissionrows::kAccessibility || selectedRow == permissionrows::kAppManagement)
            ? selectedRow
            : permissionrows::kFullDiskAccess;
    m_infoImageName = QLatin1String(kRows[size_t(imageRow)].infoImage);
    imageView->setPixmap(namedimages::pixmap(m_infoImageName));

    const QColor selectedColor = colorFromHex(permissionrows::kSelectedTextColor, Qt::white);
    const QColor otherColor = colorFromHex(permissionrows::kUnselectedTextColor, Qt::gray);
    // Each check is read once per pass, so the rows and the Continue button agree even if a
    // permission changes meanwhile.
    const bool fullDiskAccess = m_services.isFullDiskAccessEnabled();
    const bool accessibility = m_services.isAccessibiltyEnabled();
    const bool appManagement = m_services.isAppManagementEnabled();
    for (int row = 0; row < tableView->rowCount(); ++row) {
        PermissionTableCellView *cell = cellForRow(row);
        if (!cell)
            continue;
        const bool isSelected = row == selectedRow;
        setTextColor(cell->titleLabel, isSelected ? selectedColor : otherColor);
        setTextColor(cell->descriptionlabel, isSelected ? selectedColor : otherColor);
        if (auto *rowView = qobject_cast<CustomTableRowView *>(tableView->cellWidget(row, 0)))
            rowView->setSelected(isSelected);

        // A granted permission wins over its pending flag: with the check false and the flag set
        // the row shows Pending, with the check true it shows Granted. Accessibility has no flag,
        // so it is either Granted or Denied. The last branch takes whatever row remains, so a new
        // row would need a branch of its own.
        State state = State::Denied;
        if (row == permissionrows::kFullDiskAccess)
            state = fullDiskAccess                             ? State::Granted
                    : permissionflags::fullDiskAccessPending() ? State::Pending
                                                               : State::Denied;
        else if (row == permissionrows::kAccessibility)
            state = accessibility ? State::Granted : State::Denied;
        else
            state = appManagement                             ? State::Granted
                    : permissionflags::appManagementPending() ? State::Pending
                                                              : State::Denied;
        const permissionrows::StateLook look = permissionrows::lookOf(state);
        cell->setStatus(QLatin1String(look.title), QLatin1String(look.image));
        if (state == State::Pending)
            cell->refreshBtn->show();
    }
    // Needs three grants and a failing write check: with all granted and CheckPermission true
    // there is nothing to repair and the button stays hidden. The && chain skips CheckPermission
    // while a permission is missing.
    continueBtn->setVisible(fullDiskAccess && accessibility && appManagement &&
                            !m_services.CheckPermission());
}

// The pending flag is set before the pane opens, but the row shows it only at the next
// updatePermissionRows, for example when the window becomes active again.
void PermissionViewController::openAction(int tag)
{
    switch (tag) {
    case permissionrows::kFullDiskAccess:
        permissionflags::setFullDiskAccessPending();
        m_services.ShowFullDiskAccessSystemPref();
        break;
    case permissionrows::kAccessibility:
        m_services.ShowAccessibilitySystemPref();
        break;
    case permissionrows::kAppManagement:
        permissionflags::setAppManagementPending();
        m_services.ShowAppManagementSystemPref();
        break;
    default:
        break;
    }
}

void PermissionViewController::refreshAction(int tag)
{
    // Accessibility is left out because its row never turns Pending, the state that brings this
    // button up.
    if (tag == permissionrows::kFullDiskAccess || tag == permissionrows::kAppManagement)
        m_services.relaunchApplication();
}

void PermissionViewController::resetAllPermissionsAction()
{
    m_services.resetAllSystemPermission();
    // The new process starts with both pending flags false.
    m_services.relaunchApplication();
}

void PermissionViewController::refreshEditorControls()
{
    // Calling an empty std::function throws, and this member may be empty. The others are called
    // without a test, so they must be set.
    if (m_services.refreshControls)
        m_services.refreshControls();
}

void PermissionViewController::closeAction()
{
    window()->close();
    refreshEditorControls();
}

void PermissionViewController::continueBtnAction()
{
    switch (m_services.askToAuthorize()) {
    case PermissionServices::Authorization::Quit:
        // askToAuthorize has already asked the application to quit, so the window is left as it
        // is.
        return;
    case PermissionServices::Authorization::Fixed:
        break;
    case PermissionServices::Authorization::NotFixed: {
        auto *alert = new AppManagementWindowController(m_services);
        alert->contentViewController()->showingTerminalWindowView = true;
        alert->contentViewController()->updateAlertContent();
        alert->show();
        // Held in a QPointer, which turns null by itself once the alert is deleted.
        m_appManagementWindow = alert;
        break;
    }
    }
    window()->close();
    refreshEditorControls();
}

AppManagementWindowController *PermissionViewController::appManagementWindow() const
{
    return m_appManagementWindow;
}
