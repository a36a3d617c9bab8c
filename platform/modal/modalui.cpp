/*
 * Routes alerts and file panels to one process-wide ModalUI, which install sets and the free
 * functions look up on each call. With none installed, a request logs a warning and gets its
 * fallback at once: the first button for an alert, no path for a panel. ModalUI's own
 * multiple-choice panel is built on its single one.
 */
#include "modalui.h"

#include <QLoggingCategory>
#include <atomic>

Q_LOGGING_CATEGORY(lcModal, "tintora.modal")

namespace modal {

namespace {
// Not owned: install swaps the pointer and deletes nothing, so the object must outlive its time
// here.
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
    // Here the completion runs before beginOpenPanel returns, so callers must be ready for a
    // synchronous call.
    completion(std::nullopt);
}

std::optional<QStringList> ModalUI::runOpenPanelMultiple(const OpenPanelRequest &request)
{
    const std::optional<QString> one = runOpenPanel(request);
    if (!one)
        return std::nullopt;
    return QStringList{*one};
}

std::optional<QString> ModalUI::runSavePanel(const SavePanelRequest &request)
{
    qCWarning(lcModal) << "no save panel for" << request.message;
    return std::nullopt;
}

bool hasAllowedFileType(const QString &path, const QStringList &types)
{
    if (types.isEmpty())
        return true;
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Index -1 means no dot and 0 a leading one, so "README" and ".png" have no extension and are
    // refused.
    if (dot <= 0)
        return false;
    // Types are listed without the dot, and only the last suffix counts: "a.tar.GZ" matches "gz",
    // not "tar.gz".
    return types.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

std::optional<QStringList> runOpenPanelMultiple(const OpenPanelRequest &request)
{
    if (ModalUI *ui = instance())
        return ui->runOpenPanelMultiple(request);
    qCWarning(lcModal) << "no user interface for the panel" << request.message;
    return std::nullopt;
}

std::optional<QString> runSavePanel(const SavePanelRequest &request)
{
    if (ModalUI *ui = instance())
        return ui->runSavePanel(request);
    qCWarning(lcModal) << "no user interface for the save panel" << request.message;
    return std::nullopt;
}

} // namespace modal
