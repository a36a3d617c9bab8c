/*
 * Lets the user choose built-in themes and copies them over the files in the user's theme folder.
 * The name lists are the truth and the table only mirrors them: clicks change selectedThemes
 * first, then rows are reloaded and refreshSelectionControls recomputes the button, header box and
 * count. The constructor reads the stored restoredThemes before it loads the folder, because a
 * theme found there starts out selected unless it is already in that list. An update runs from the
 * question through a short timer to the copying, which records the successes, puts failures back
 * into the selection and reports before calling themesUpdated.
 */
#include "themeselectionviewcontroller.h"

#include "foundation/bundle.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "themefilecopy.h"
#include "thememenu.h"
#include "utility.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Keys in the user defaults. Renaming one would lose what earlier runs stored under it, and with
// the first the themes already updated would be offered again.
const QString kRestoredThemes = QStringLiteral("restoredThemes");
const QString kRestoreThemeVersion = QStringLiteral("restoreThemeVersion");
const QString kUpdated = QStringLiteral("Updated");
// Each check box carries its row under this dynamic property, so its click handler reads the row
// at the time of the click.
const char *const kRowProperty = "row";

QFont systemFont12()
{
    QFont font;
    font.setPointSize(12);
    return font;
}

// Called on both ways out of the dialog, Close and a confirmed or cancelled Update, so that either
// one counts as the offer having been answered.
void setRestoreThemeVersion()
{
    // Logged by the writer; unrecorded, the dialog only offers itself again at the next start.
    (void)UserDefaults::standard().setObject(kRestoreThemeVersion, PlistValue(1));
}

} // namespace

// ---- header ----

CheckboxHeaderView::CheckboxHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A header view made by hand is not clickable by default, unlike the one a table makes for
    // itself.
    setSectionsClickable(true);
}

void CheckboxHeaderView::setCheckState(int state)
{
    // The header paints in its viewport, so that is the widget to repaint; the painting itself
    // happens later, from the event loop.
    m_checkState = state;
    viewport()->update();
}

QRect CheckboxHeaderView::boxRect(const QRect &section)
{
    // QRect's centre rounds down, which an odd width or height would shift: use the exact middle.
    const int midX = section.x() + section.width() / 2;
    const int midY = section.y() + section.height() / 2;
    // A 16-wide box would be centred with an offset of 8; the 9 gives the shift up and left. A
    // section at (0, 0) of 40 x 24 has its middle at (20, 12), so the box starts at (11, 3).
    return QRect(midX - 9, midY - 9, 16, 16);
}

void CheckboxHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base class may leave the painter with another pen, font or clip, so its state is put
    // back before the box is drawn. The box comes last, or the section's background would cover
    // it.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != kCheckColumn)
        return;
    QStyleOptionButton box;
    box.rect = boxRect(rect);
    box.state = QStyle::State_Enabled;
    box.state |= m_checkState == 1    ? QStyle::State_On
                 : m_checkState == -1 ? QStyle::State_NoChange
                                      : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

void CheckboxHeaderView::mousePressEvent(QMouseEvent *event)
{
    // The whole section counts as the box, not just the 16 x 16 square. The press is not handed to
    // the base class, which therefore emits no section signals of its own for it; other buttons
    // and columns behave as usual.
    if (event->button() == Qt::LeftButton && logicalIndexAt(event->position().toPoint()) == kCheckColumn) {
        emit checkSectionPressed();
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

// ---- dialog ----

ThemeSelectionViewController::ThemeSelectionViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ThemeSelectionViewController"));
    setAutoFillBackground(true);

    viewTitle = new QLabel(this);
    viewTitle->setObjectName(QStringLiteral("viewTitle"));
    infoLabel = new QLabel(this);
    infoLabel->setObjectName(QStringLiteral("infoLabel"));
    infoLabel->setWordWrap(true);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    tableView = new QTableWidget(0, 3, this);
    tableView->setObjectName(QStringLiteral("tableView"));
    headerView = new CheckboxHeaderView(tableView);
    tableView->setHorizontalHeader(headerView);
    tableView->setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Status")});
    tableView->verticalHeader()->hide();
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    // Modes and sizes of single sections can be set only once the sections exist, which is after
    // the table has taken the header and given it its three columns.
    headerView->setSectionResizeMode(CheckboxHeaderView::kCheckColumn, QHeaderView::Fixed);
    headerView->resizeSection(CheckboxHeaderView::kCheckColumn, 40);
    headerView->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    updateBundleButton = new QPushButton(QStringLiteral("Update"), this);
    updateBundleButton->setObjectName(QStringLiteral("updateBundleButton"));
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(statusLabel, 1);
    buttons->addWidget(closeButton);
    buttons->addWidget(updateBundleButton);
    auto *column = new QVBoxLayout(this);
    column->addWidget(viewTitle);
    column->addWidget(infoLabel);
    column->addWidget(tableView, 1);
    column->addLayout(buttons);

    connect(headerView, &CheckboxHeaderView::checkSectionPressed, this,
            &ThemeSelectionViewController::toggleAllThemes);
    // Handles clicks on the name and status cells. A click on the check box itself is consumed by
    // the box and arrives through the connection made in reloadRow, so one click toggles once.
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row >= 0 && row < bundleThemes.size())
            toggleTheme(row);
    });
    connect(updateBundleButton, &QPushButton::clicked, this,
            &ThemeSelectionViewController::updateBundleButtonClicked);
    connect(closeButton, &QPushButton::clicked, this, &ThemeSelectionViewController::closeButtonAction);

    // viewDidLoad
    const PlistValue stored = UserDefaults::standard().object(kRestoredThemes);
    // The list is taken whole or not at all: a single element that is not text leaves
    // restoredThemes empty, and every theme is then offered again. This has to come before
    // loadBundleThemes, which consults the list.
    if (stored.isArray()) {
        QStringList names;
        bool allText = true;
        for (const PlistValue &element : stored.toArray()) {
            allText = allText && element.isString();
            names << element.toString();
        }
        if (allText)
            restoredThemes = names;
    }

    QPalette secondary = viewTitle->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    viewTitle->setPalette(secondary);
    viewTitle->setFont(systemFont12());
    viewTitle->setText(QStringLiteral("Update Bundle Themes"));
    statusLabel->setPalette(secondary);
    statusLabel->setFont(systemFont12());
    infoLabel->setFont(systemFont12());
    infoLabel->setText(QStringLiteral(
        "The scope is limited to the bundle themes, users themes will not be impacted by the update. "
        "However any changes made directly to the bundle themes will be lost in favour of the new bundle "
        "colors"));

    loadBundleThemes();
    refreshSelectionControls();
}

// Appends to the lists without clearing them, so it is run once, from the constructor. A folder
// that is missing or unreadable gives an empty table, not an error.
void ThemeSelectionViewController::loadBundleThemes()
{
    const QDir folder(Bundle::main().resourcePath() + QStringLiteral("/theme"));
    if (folder.exists() && folder.isReadable()) {
        // Only the last extension is cut off: "Night.v2.qorvt" becomes "Night.v2", and
        // copySelectedThemes adds ".qorvt" again to find the file.
        for (const QFileInfo &entry :
             folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // The entry without its extension: a name of its own when it has none.
            const QString name = entry.suffix().isEmpty() ? entry.fileName() : entry.completeBaseName();
            bundleThemes.append(name);
            if (!restoredThemes.contains(name))
                selectedThemes.insert(name);
        }
        sortNamesCaseInsensitively(bundleThemes);
    }
    reloadTable();
}

// Null for a row that has no box yet, which is how reloadRow knows it must make one.
QCheckBox *ThemeSelectionViewController::checkBoxAt(int row) const
{
    return qobject_cast<QCheckBox *>(tableView->cellWidget(row, CheckboxHeaderView::kCheckColumn));
}

void ThemeSelectionViewController::reloadTable()
{
    // The rows must exist before cells can be put in them. Rows that stay keep their check boxes,
    // which reloadRow uses again.
    tableView->setRowCount(int(bundleThemes.size()));
    for (int row = 0; row < bundleThemes.size(); ++row)
        reloadRow(row);
}

void ThemeSelectionViewController::reloadRow(int row)
{
    if (row < 0 || row >= bundleThemes.size())
        return;
    const QString &name = bundleThemes[row];
    QCheckBox *box = checkBoxAt(row);
    if (!box) {
        box = new QCheckBox;
        box->setObjectName(QStringLiteral("CheckCell"));
        box->setProperty(kRowProperty, row);
        // Connected to clicked, which only the user's action emits, and not to toggled: the
        // setChecked below would otherwise come back into toggleTheme and undo the change.
        connect(box, &QCheckBox::clicked, this, [this, box] {
            const int tagged = box->property(kRowProperty).toInt();
            toggleTheme(tagged);
        });
        tableView->setCellWidget(row, CheckboxHeaderView::kCheckColumn, box);
    }
    box->setProperty(kRowProperty, row);
    box->setChecked(selectedThemes.contains(name));
    // The table owns its items and deletes the one that setItem replaces.
    tableView->setItem(row, kNameColumn, new QTableWidgetItem(name));
    tableView->setItem(row, kStatusColumn,
                       new QTableWidgetItem(restoredThemes.contains(name) ? kUpdated : QString()));
}

bool ThemeSelectionViewController::allChosen() const
{
    // With every theme already updated there is nothing to choose, and the header box shows off.
    return !selectedThemes.isEmpty() && selectedThemes.size() + restoredThemes.size() == bundleThemes.size();
}

void ThemeSelectionViewController::refreshSelectionControls()
{
    // Off once as many themes are updated as there are in the bundle, which includes an empty
    // bundle. An empty selection leaves it on; the click then answers with an alert.
    updateBundleButton->setEnabled(restoredThemes.size() != bundleThemes.size());
    // With four themes of which one is updated, three selected give 1, two give -1 and none gives
    // 0.
    headerView->setCheckState(allChosen() ? 1 : !selectedThemes.isEmpty() ? -1 : 0);
    const qsizetype count = selectedThemes.size();
    statusLabel->setText(QStringLiteral("%1 theme%2 selected").arg(count).arg(count == 1 ? "" : "s"));
}

void ThemeSelectionViewController::setCheckValue(int row, bool checked)
{
    if (row < 0 || row >= bundleThemes.size())
        return;
    if (checked)
        selectedThemes.insert(bundleThemes[row]);
    else
        selectedThemes.remove(bundleThemes[row]);
    refreshSelectionControls();
}

void ThemeSelectionViewController::toggleTheme(int row)
{
    if (row < 0 || row >= bundleThemes.size())
        return;
    const QString &name = bundleThemes[row];
    if (!restoredThemes.contains(name)) {
        // remove answers false when the name was not in the set, so this one test flips the choice
        // either way.
        if (!selectedThemes.remove(name))
            selectedThemes.insert(name);
    }
    // Also puts back a box the user ticked on an updated theme.
    reloadRow(row);
    refreshSelectionControls();
}

void ThemeSelectionViewController::toggleAllThemes()
{
    // Has to be read before the selection is cleared. Of five themes with two updated and one
    // selected, the first press selects the three that remain and the next press selects none.
    const bool chosen = allChosen();
    selectedThemes.clear();
    if (!chosen) {
        for (const QString &name : std::as_const(bundleThemes)) {
            if (!restoredThemes.contains(name))
                selectedThemes.insert(name);
        }
    }
    reloadTable();
    refreshSelectionControls();
}

void ThemeSelectionViewController::updateBundleButtonClicked()
{
    Utility &utility = Utility::sharedInstance();
    if (selectedThemes.isEmpty()) {
        utility.showAlert(QStringLiteral("No Themes Selected"), QStringLiteral("Ok"), QString(),
                          QStringLiteral("Please select at least one theme to update."));
        return;
    }
    // Recorded before the question is asked, so Cancel counts as well; the selection stays as it
    // was in that case.
    setRestoreThemeVersion();
    const int answer = utility.showAlert(
        QStringLiteral("Update Bundle Themes"), QStringLiteral("Update"), QStringLiteral("Cancel"),
        QStringLiteral("Update bundle themes with %1 selected theme(s)?").arg(selectedThemes.size()));
    if (answer != modal::kFirstButton)
        return;
    // A QSet has no fixed order; sorting gives the log and the list of failures the same order as
    // the table.
    QStringList names(selectedThemes.cbegin(), selectedThemes.cend());
    sortNamesCaseInsensitively(names);
    startUpdate(names);
}

void ThemeSelectionViewController::startUpdate(const QStringList &names)
{
    // Stops a second click during the wait; refreshSelectionControls decides on the button again
    // after the copying.
    updateBundleButton->setEnabled(false);
    statusLabel->setText(QStringLiteral("Updating bundle..."));
    // The copying blocks the main thread, so the delay lets the event loop paint the status text
    // first. The names are captured by value, and since the timer is bound to this object, nothing
    // runs if the panel is deleted before it fires.
    QTimer::singleShot(100, this, [this, names] { copySelectedThemes(names); });
}

int ThemeSelectionViewController::copySelectedThemes(const QStringList &names)
{
    QTextStream(stdout) << "Updating bundle with themes: " << names.join(QStringLiteral(", ")) << Qt::endl;
    const QString themeFolder = Utility::sharedInstance().getThemeFolderPath();
    const QString builtIn = Bundle::main().resourcePath() + QStringLiteral("/theme/");
    QStringList copied;
    QStringList notCopied;
    QStringList failed; // one line per theme: its name and the reason
    for (const QString &name : names) {
        // Through a temporary file beside the target: a source that cannot be read leaves the
        // user's theme as it was, and that theme is not counted as updated.
        const Result<void> copy =
            themefilecopy::replaceWithCopy(builtIn + name + QStringLiteral(".qorvt"),
                                           themeFolder + QLatin1Char('/') + name + QStringLiteral(".qorvt"));
        if (copy) {
            copied << name;
        } else {
            notCopied << name;
            failed << name + QStringLiteral(": ") + copy.error();
        }
    }
    // Comes before the loop below because it empties the selection: names put back earlier would
    // be lost.
    recordRestoredThemes(copied);
    // What failed stays chosen, for another try.
    for (const QString &name : std::as_const(notCopied))
        selectedThemes.insert(name);
    reloadTable();
    // Writes the selection count into statusLabel, so the outcome text has to be set after it.
    refreshSelectionControls();
    if (failed.isEmpty()) {
        statusLabel->setText(QStringLiteral("Themes updated successfully!"));
        Utility::sharedInstance().showAlert(
            QStringLiteral("Themes Updated"), QStringLiteral("Ok"), QString(),
            QStringLiteral("Successfully updated %1 theme(s).").arg(copied.size()));
    } else {
        // A copy that failed is never reported as an update.
        statusLabel->setText(QStringLiteral("%1 theme(s) not updated.").arg(failed.size()));
        Utility::sharedInstance().showAlert(
            QStringLiteral("Some Themes Not Updated"), QStringLiteral("Ok"), QString(),
            QStringLiteral("Successfully updated %1 theme(s).\n\nThese themes were not updated:\n%2")
                .arg(copied.size())
                .arg(failed.join(QLatin1Char('\n'))));
    }
    // Called after the alert, and also when some or all of the copies failed.
    if (themesUpdated)
        themesUpdated();
    return int(copied.size());
}

void ThemeSelectionViewController::recordRestoredThemes(const QStringList &copied)
{
    // A name already in the list is not added twice: with A recorded, copying A and B gives A and
    // B. The stored value is the full list, as it replaces the earlier one.
    for (const QString &name : copied) {
        if (!restoredThemes.contains(name))
            restoredThemes.append(name);
    }
    selectedThemes.clear();
    PlistArray stored;
    for (const QString &name : std::as_const(restoredThemes))
        stored.append(PlistValue(name));
    // Logged by the writer; unrecorded, these themes are only offered for updating again.
    (void)UserDefaults::standard().setObject(kRestoredThemes, PlistValue(stored));
}

void ThemeSelectionViewController::closeButtonAction()
{
    setRestoreThemeVersion();
    // The container has to be hidden while it is still the parent; after setParent(nullptr) it can
    // no longer be reached from here.
    if (QWidget *container = parentWidget())
        container->setHidden(true);
    // The container owns the panel until it takes itself away.
    hide();
    setParent(nullptr);
    // This runs inside the close button's own clicked signal, so the panel and its button must
    // live until control is back in the event loop.
    deleteLater();
}

void ThemeSelectionViewController::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}
