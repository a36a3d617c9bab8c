#pragma once

#include "modal/modalui.h"

#include <QStringList>
#include <deque>
#include <vector>

namespace testsupport {

// Answers alerts and open panels for tests and records what was asked.
class ModalResponder final : public modal::ModalUI
{
public:
    static ModalResponder &current();
    static void install(ModalResponder *responder);

    // Alerts: answers are taken in order; when none is queued the first button is pressed.
    std::vector<modal::AlertRequest> alerts;
    std::deque<int> alertAnswers;

    // Panels: the entries the panel shows, and the entries the "user" tries in order. An entry the
    // panel does not enable cannot be chosen; one its validation refuses leaves the panel open.
    // When no attempt is left the panel is cancelled.
    QStringList panelEntries;
    std::deque<QString> panelAttempts;
    std::vector<modal::OpenPanelRequest> panels;
    QStringList lastEnabledEntries; // of the last panel run

    // Multiple selection: each queued selection is tried in order; one with an entry the panel does
    // not enable (or of a type it does not allow) is refused. None left: cancelled.
    std::deque<QStringList> panelSelections;
    // Save panels: the answers in order (a path, or none for Cancel); none queued: cancelled.
    std::deque<std::optional<QString>> savePanelAnswers;
    std::vector<modal::SavePanelRequest> savePanels;

    int runAlert(const modal::AlertRequest &request) override;
    std::optional<QString> runOpenPanel(const modal::OpenPanelRequest &request) override;
    std::optional<QStringList> runOpenPanelMultiple(const modal::OpenPanelRequest &request) override;
    std::optional<QString> runSavePanel(const modal::SavePanelRequest &request) override;

    void reset();
};

} // namespace testsupport
