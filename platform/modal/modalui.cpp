#include "modalui.h"

#include <QLoggingCategory>
#include <atomic>

Q_LOGGING_CATEGORY(lcModal, "tintora.modal")

namespace modal {

namespace {
std::atomic<ModalUI *> g_ui{nullptr};
}

ModalUI *instance()
{
    return g_ui.load();
}

void install(ModalUI *ui)
{
    g_ui.store(ui);
}

int runAlert(const AlertRequest &request)
{
    if (ModalUI *ui = instance())
        return ui->runAlert(request);
    qCWarning(lcModal) << "no user interface for the alert" << request.title;
    return kFirstButton;
}

std::optional<QString> runOpenPanel(const OpenPanelRequest &request)
{
    if (ModalUI *ui = instance())
        return ui->runOpenPanel(request);
    qCWarning(lcModal) << "no user interface for the panel" << request.message;
    return std::nullopt;
}

void beginOpenPanel(const OpenPanelRequest &request, OpenPanelCompletion completion)
{
    if (ModalUI *ui = instance()) {
        ui->beginOpenPanel(request, std::move(completion));
        return;
    }
    qCWarning(lcModal) << "no user interface for the panel" << request.message;
    completion(std::nullopt);
}

} // namespace modal
