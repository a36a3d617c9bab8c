// The region grid submenu: live rows that write the grid settings file as the user moves them.
#include "gridcolormodesectionview.h"
#include "gridlevelrowview.h"
#include "gridsliderrowview.h"
#include "statusbarcontroller.h"
#include "themestate.h"

#include <QMenu>
#include <QWidgetAction>

namespace {

// The bar, beat and division rows; each is on by default and 1.0 wide until the file says otherwise.
struct LevelRow
{
    const char *title;
    const char *enableKey;
    const char *opacityKey;
    double defaultOpacity;
    const char *widthKey;
};
constexpr LevelRow kLevelRows[] = {
    {"Bars", "barEnabled", "barOpacity", 0.7, "barWidth"},
    {"Beats", "beatEnabled", "beatOpacity", 0.35, "beatWidth"},
    {"Divisions", "divEnabled", "divOpacity", 0.25, "divWidth"},
};

} // namespace

// Null until the submenu is first filled, and null again once the row is deleted, because the
// QPointer clears itself.
GridSliderRowView *StatusBarController::gridAllRow() const
{
    return m_gridAllRow;
}

QAction *StatusBarController::rowMenuItem(QWidget *view)
{
    // Parented to the submenu, so emptying the submenu deletes the item and with it the row.
    auto *item = new QWidgetAction(m_gridSubmenu);
    // The action takes ownership of view here, so a caller must not delete it or give it to a
    // second item.
    item->setDefaultWidget(view);
    return item;
}

// Rebuilds every row instead of updating it, from buildGridLinesMenuItem() and again at each
// opening, so the theme test at the end is made afresh each time.
void StatusBarController::populateGridSubmenu()
{
    m_gridSubmenu->clear();
    // Clearing the menu deleted the old rows and left null pointers in this list; they go before
    // new rows are added.
    m_gridRows.clear();

    // The master row has neither an opacity nor a width key, and it is off by default, unlike the
    // level rows.
    auto *master = new GridLevelRowView(QStringLiteral("Show Region Grid"), QStringLiteral("enabled"),
                                        std::nullopt, false, 0.0, std::nullopt, 1.0);
    m_gridRows.append(master);
    m_gridSubmenu->addAction(rowMenuItem(master));
    m_gridSubmenu->addSeparator();

    // The callback looks the rows up when it runs, so the section can be built before the rows it
    // reloads.
    auto *section = new GridColorModeSectionView([controller = QPointer<StatusBarController>(this)] {
        if (controller && controller->m_gridAllRow)
            controller->m_gridAllRow->reloadValue();
        if (controller) {
            for (const QPointer<GridLevelRowView> &row : controller->m_gridRows) {
                if (row)
                    row->reloadValue();
            }
        }
    });
    m_gridSubmenu->addAction(rowMenuItem(section));
    m_gridSubmenu->addSeparator();

    m_gridAllRow = new GridSliderRowView(QStringLiteral("All"), QStringLiteral("masterOpacity"), 0.3);
    m_gridSubmenu->addAction(rowMenuItem(m_gridAllRow));

    // Bars, for example, gets opacity 0.7 and width 1.0 as defaults. The rows follow the master in
    // m_gridRows.
    for (const LevelRow &entry : kLevelRows) {
        auto *row = new GridLevelRowView(QLatin1String(entry.title), QLatin1String(entry.enableKey),
                                         QString::fromLatin1(entry.opacityKey), true, entry.defaultOpacity,
                                         QString::fromLatin1(entry.widthKey), 1.0);
        m_gridRows.append(row);
        m_gridSubmenu->addAction(rowMenuItem(row));
    }

    // Nothing here lifts the gate again; new rows replace the gated ones at the next opening.
    if (ThemeState::isDefaultThemeApplied()) {
        for (const QPointer<GridLevelRowView> &row : m_gridRows)
            row->setGateEnabled(false);
        section->setGateEnabled(false);
        m_gridAllRow->setGateEnabled(false);
        // Taken before the insertions, so both go ahead of the master row: notice, separator, then
        // "Show Region Grid".
        QAction *first = m_gridSubmenu->actions().value(0);
        auto *unavailable = new QAction(QStringLiteral("Unavailable with the Default theme"), m_gridSubmenu);
        unavailable->setEnabled(false);
        m_gridSubmenu->insertAction(first, unavailable);
        auto *separator = new QAction(m_gridSubmenu);
        separator->setSeparator(true);
        m_gridSubmenu->insertAction(first, separator);
    }
}
