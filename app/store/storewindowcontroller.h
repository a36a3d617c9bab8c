#pragma once

#include <QSizeF>
#include <QWidget>
#include <optional>

class StoreMainViewController;

// The one store window. Created on the first openStore or showStore, kept until the application
// ends; closing it only hides it, so the next showing finds it as it was.
class StoreWindowController final
{
public:
    static StoreWindowController &shared();

    // Shows the shared store window (the start-up's delayed step and the editor's store button).
    static void openStore();
    // Shows the window in front, and on the first showing starts the first loads.
    void showStore();

    // The content size for a screen's available size (none: no screen): the fixed aspect ratio,
    // bounded by 94 % of the width, 90 % of the height and 1827.5 points of width.
    static QSizeF contentSize(std::optional<QSizeF> visible);

    QWidget *window() const { return m_window; }
    StoreMainViewController *mainViewController() const { return m_main; }

private:
    StoreWindowController();

    QWidget *m_window;
    StoreMainViewController *m_main;
};
