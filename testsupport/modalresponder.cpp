/*
 * Plays the user behind modal dialogs: each run method records its request, then takes the result
 * from a queue the test filled beforehand. Nothing waits for input; an empty queue gives the first
 * button for alerts and no value for panels. Answers are removed as they are read, and leftovers
 * carry over to the next dialog until reset.
 */
#include "modalresponder.h"

#include <algorithm>

namespace testsupport {

namespace {
ModalResponder *g_current = nullptr;
}

// Call only after install was given a responder, since the pointer starts null.
ModalResponder &ModalResponder::current()
{
    return *g_current;
}

void ModalResponder::install(ModalResponder *responder)
{
    g_current = responder;
    modal::install(responder);
}

int ModalResponder::runAlert(const modal::AlertRequest &request)
{
    alerts.push_back(request);
    if (alertAnswers.empty())
        return modal::kFirstButton;
    const int answer = alertAnswers.front();
    alertAnswers.pop_front();
    return answer;
}

std::optional<QString> ModalResponder::runOpenPanel(const modal::OpenPanelRequest &request)
{
    panels.push_back(request);
    lastEnabledEntries.clear();
    for (const QString &entry : panelEntries) {
        if (!request.shouldEnable || request.shouldEnable(entry))
            lastEnabledEntries.append(entry);
    }
    // Refused attempts are used up too. With entries a and b, only b enabled, and attempts a then
    // b, a is dropped and b is returned.
    while (!panelAttempts.empty()) {
        const QString attempt = panelAttempts.front();
        panelAttempts.pop_front();
        if (!lastEnabledEntries.contains(attempt))
            continue;
        if (request.validate && !request.validate(attempt))
            continue;
        return attempt;
    }
    return std::nullopt;
}

std::optional<QStringList> ModalResponder::runOpenPanelMultiple(const modal::OpenPanelRequest &request)
{
    panels.push_back(request);
    // Judges the queued selection directly: panelEntries is not consulted here and
    // lastEnabledEntries keeps its earlier value.
    const auto selectable = [&](const QString &entry) {
        return (!request.shouldEnable || request.shouldEnable(entry)) &&
               modal::hasAllowedFileType(entry, request.allowedFileTypes) &&
               (!request.validate || request.validate(entry));
    };
    while (!panelSelections.empty()) {
        const QStringList selection = panelSelections.front();
        panelSelections.pop_front();
        if (selection.size() > 1 && !request.allowsMultipleSelection)
            continue;
        // True for an empty list, so an empty queued selection is returned as a choice and not as
        // a cancel.
        if (std::all_of(selection.begin(), selection.end(), selectable))
            return selection;
    }
    return std::nullopt;
}

std::optional<QString> ModalResponder::runSavePanel(const modal::SavePanelRequest &request)
{
    savePanels.push_back(request);
    if (savePanelAnswers.empty())
        return std::nullopt;
    const std::optional<QString> answer = savePanelAnswers.front();
    savePanelAnswers.pop_front();
    return answer;
}

// Clears the queues and records only; the responder stays installed.
void ModalResponder::reset()
{
    panelSelections.clear();
    savePanelAnswers.clear();
    savePanels.clear();
    alerts.clear();
    alertAnswers.clear();
    panelEntries.clear();
    panelAttempts.clear();
    panels.clear();
    lastEnabledEntries.clear();
}

} // namespace testsupport
