#pragma once

#include "modal/modalui.h"

namespace modal {

// Alerts as dark message boxes; the open panel as a file dialog that selects an "*.app" folder
// as a whole, the way the platform's panel treats bundles.
class WidgetsModalUI final : public ModalUI
{
public:
    // What an alert keeps from the user while it waits for an answer.
    enum class AlertScope {
        Application, // every other window of the application
        Itself,      // nothing else: a status-bar application's menu keeps working
    };
    explicit WidgetsModalUI(AlertScope alertScope = AlertScope::Application) : m_alertScope(alertScope) {}

    int runAlert(const AlertRequest &request) override;
    std::optional<QString> runOpenPanel(const OpenPanelRequest &request) override;
    // A window-modal-free panel: the event loop goes on while it is shown.
    void beginOpenPanel(const OpenPanelRequest &request, OpenPanelCompletion completion) override;
    std::optional<QStringList> runOpenPanelMultiple(const OpenPanelRequest &request) override;
    std::optional<QString> runSavePanel(const SavePanelRequest &request) override;

private:
    AlertScope m_alertScope;
};

} // namespace modal
