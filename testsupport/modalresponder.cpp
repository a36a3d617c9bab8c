#include "modalresponder.h"

namespace testsupport {

namespace {
ModalResponder *g_current = nullptr;
}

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

void ModalResponder::reset()
{
    alerts.clear();
    alertAnswers.clear();
    panelEntries.clear();
    panelAttempts.clear();
    panels.clear();
    lastEnabledEntries.clear();
}

} // namespace testsupport
