/*
 * Keeps undo and redo as two stacks of step groups, with groups still being filled on a third. The
 * first registration outside a group opens one and asks the event dispatcher to close it before it
 * next blocks. Ending the outermost group moves it to the undo stack. Undo and redo share one
 * replay routine, which takes a group from one stack, runs it and puts whatever its steps
 * registered on the other.
 */
#include "undomanager.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcUndo, "tintora.undo")

UndoManager::UndoManager() = default;

UndoManager::~UndoManager()
{
    // The connected lambda holds this, and the dispatcher can outlive the manager.
    QObject::disconnect(m_idle);
}

void UndoManager::registerUndo(Action action, StepOrder order)
{
    if (!action)
        return;
    // Set aside before the code below, which would open a group and clear the redo stack in the
    // middle of a replay.
    if (m_undoing || m_redoing) {
        m_replayed.push_back({std::move(action), order});
        return;
    }
    if (m_open.empty())
        openEventGroup();
    m_open.back().push_back({std::move(action), order});
    m_redoStack.clear();
}

void UndoManager::openEventGroup()
{
    beginUndoGrouping();
    m_eventGroupOpen = true;
    // Without an event loop the group stays open until undo closes it.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return;
    QObject::disconnect(m_idle);
    m_idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
        // Fires once; the next event group makes its own connection.
        QObject::disconnect(m_idle);
        closeEventGroup();
    });
}

void UndoManager::closeEventGroup()
{
    if (!m_eventGroupOpen)
        return;
    // An explicit group the event opened and left open stays open; its steps stay together.
    if (m_open.size() != 1)
        return;
    m_eventGroupOpen = false;
    endUndoGrouping();
}

void UndoManager::beginUndoGrouping()
{
    m_open.emplace_back();
}

void UndoManager::endUndoGrouping()
{
    if (m_open.empty()) {
        qCWarning(lcUndo) << "endUndoGrouping without an open group";
        return;
    }
    Group group = std::move(m_open.back());
    m_open.pop_back();
    if (m_open.empty())
        m_eventGroupOpen = false;
    if (group.empty())
        return;
    if (!m_open.empty()) {
        // Appended in registration order, so running the merged group backwards still reverses the
        // newest change first.
        for (Step &step : group)
            m_open.back().push_back(std::move(step));
        return;
    }
    m_undoStack.push_back(std::move(group));
}

bool UndoManager::canUndo() const
{
    return !m_undoStack.empty() || (m_open.size() == 1 && !m_open.front().empty());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::undo()
{
    if (closeOuterGroup())
        replay(m_undoStack, m_redoStack, m_undoing);
}

void UndoManager::redo()
{
    if (closeOuterGroup())
        replay(m_redoStack, m_undoStack, m_redoing);
}

bool UndoManager::closeOuterGroup()
{
    if (m_undoing || m_redoing)
        return false;
    if (m_open.size() > 1) {
        qCWarning(lcUndo) << "undo or redo refused: nested undo groups are still open";
        return false;
    }
    if (m_open.size() == 1) {
        QObject::disconnect(m_idle);
        endUndoGrouping();
    }
    return true;
}

void UndoManager::replay(std::vector<Group> &from, std::vector<Group> &to, bool &flag)
{
    if (from.empty())
        return;
    // Moved off the stack before any step runs, so a step that clears the stacks cannot destroy
    // the group being run.
    Group group = std::move(from.back());
    from.pop_back();
    m_replayed.clear();
    flag = true;
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        if (it->order == StepOrder::Reverse)
            it->action();
    }
    // These run forwards, so several of them keep their order when they register themselves again.
    for (const Step &step : group) {
        if (step.order == StepOrder::AfterGroup)
            step.action();
    }
    flag = false;
    // A group whose steps registered nothing leaves nothing to run the other way.
    if (!m_replayed.empty())
        to.push_back(std::move(m_replayed));
    m_replayed.clear();
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_replayed.clear();
    // The groups stay open but empty, so the endUndoGrouping() calls still to come find their
    // match.
    for (Group &group : m_open)
        group.clear();
}
