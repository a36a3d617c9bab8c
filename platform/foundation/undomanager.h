#pragma once

#include <QMetaObject>
#include <functional>
#include <vector>

// Undo in small closures, each registered before the change it reverses. The steps of one user
// event form one group: a registration outside any group opens one that closes when the event loop
// is next about to wait. A step registered while undoing becomes part of the redo, one registered
// while redoing goes back to undo, and any other registration clears the redo. Main thread only.
class UndoManager final
{
public:
    using Action = std::function<void()>;

    // Where a step runs when its group is undone or redone.
    enum class StepOrder {
        // A step that reverses its own change: the group's steps run last registered first.
        Reverse,
        // A step that brings what is derived from the group's changes in line (a save, a reload):
        // it runs after all the group's other steps, on undo and on redo alike. (As a plain step
        // it would run last on undo but first on redo, before the changes it follows are back.)
        AfterGroup,
    };

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager &) = delete;
    UndoManager &operator=(const UndoManager &) = delete;

    void registerUndo(Action action, StepOrder order = StepOrder::Reverse);

    void beginUndoGrouping();
    // Closes the innermost open group; a nested group's steps join the group around it. An empty
    // group is dropped.
    void endUndoGrouping();
    int groupingLevel() const { return int(m_open.size()); }

    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    // Closes an open outer group first, then runs the last group's steps, last first. Refused while
    // groups are nested (their steps would be undone half-way) and while undoing or redoing.
    void undo();
    void redo();

    // Empties undo and redo, and the steps of groups still open.
    void removeAllActions();

private:
    struct Step
    {
        Action action;
        StepOrder order;
    };
    using Group = std::vector<Step>;
    void openEventGroup();
    bool closeOuterGroup();
    void closeEventGroup();
    void replay(std::vector<Group> &from, std::vector<Group> &to, bool &flag);

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    std::vector<Group> m_open; // outermost first
    bool m_eventGroupOpen = false;
    QMetaObject::Connection m_idle;
    Group m_replayed; // what undo or redo registers while it runs
    bool m_undoing = false;
    bool m_redoing = false;
};
