#include "utility.h"

#include "common/hostversion.h"
#include "coreconstants.h"
#include "foundation/dispatch.h"
#include "modal/modalui.h"

#include <QDir>

Utility &Utility::sharedInstance()
{
    static Utility instance; // created once, safely from any thread
    return instance;
}

Utility::Utility() : m_customImagesCollection(core::customImageNames())
{
    resetForTesting();
}

void Utility::resetForTesting()
{
    std::lock_guard lock(m_mutex);
    m_logicProApplicationPath.clear();
    m_logicProVersionStr.clear();
    m_logicProBundleIdentifier.clear();
    m_logicProversion = 0;
    m_hostSettled = false;
    setTables(Tables());
    m_backupFailure.reset();
}

void Utility::settleHostForTesting()
{
    std::lock_guard lock(m_mutex);
    m_hostSettled = true;
}

bool Utility::initialize()
{
    // Two questions need nothing of the host and go to the pool first, as a pool thread takes a
    // while to wake: the shipped node colour table (dropped for hosts older than 10.7), and whether
    // the helper needs anything. Finding and probing the host take about as long as they do.
    dispatch::Ahead<std::optional<PlistDict>> shippedNodeColors([] { return readShippedNodeColors(); });
    dispatch::Ahead<bool> helper([this] { return helperInPlace(); });
    const int panelsBefore = hostPanelsShown();
    const std::optional<QString> path = getLogicProPath();
    setLogicProApplicationPath(path.value_or(QString()));
    if (!path)
        return false;
    // The helper's answer stands only when nobody was asked for the host meanwhile: the helper may
    // have been quit while the panel was open.
    const bool askedForHost = hostPanelsShown() != panelsBefore;
    initializeFrameworkInfo();
    // The start-up checks in their order: write access to the host (may end the application),
    // then the installed deliverables, then the node colours. No lock is held across their alerts.
    const bool writable = CheckPermission();
    if (!writable)
        repairPermission();
    // Both answers are taken before anything is installed: the helper's sweep must not run beside
    // it. They stand only when the host was writable at once: a repair or an alert may keep the
    // start waiting long enough for the deliverables to change meanwhile.
    const bool bundleAndLoaderCurrent = bundleAndLoaderInPlace();
    const bool helperCurrent = helper.take() && !askedForHost;
    if (!bundleAndLoaderCurrent || !helperCurrent || !writable)
        verifyAudioPlugin();
    const int code = getLogicProversion();
    setDefaultImageNodeColors(
        nodeColorsFor(code, code >= hostversion::k10_7_0 ? shippedNodeColors.take() : std::nullopt));
    // From here on, examining other bundles (the settings view's live check) must not move the
    // host the tables describe; a changed host takes effect after a restart.
    std::lock_guard lock(m_mutex);
    m_hostSettled = true;
    return true;
}

int Utility::hostPanelsShown() const
{
    std::lock_guard lock(m_mutex);
    return m_hostPanelsShown;
}

std::shared_ptr<const Utility::Tables> Utility::tables() const
{
    std::lock_guard lock(m_tablesMutex);
    return m_tables;
}

void Utility::setTables(Tables next)
{
    std::lock_guard lock(m_mutex);
    auto tables = std::make_shared<const Tables>(std::move(next));
    std::lock_guard swap(m_tablesMutex);
    m_tables.swap(tables); // the old tables are freed once readers can take the new ones
}

QString Utility::logicProApplicationPath() const
{
    std::lock_guard lock(m_mutex);
    return m_logicProApplicationPath;
}

void Utility::setLogicProApplicationPath(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_logicProApplicationPath = path;
}

QString Utility::getLogicProVersionStr() const
{
    std::lock_guard lock(m_mutex);
    return m_logicProVersionStr;
}

QString Utility::getLogicProBundleIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_logicProBundleIdentifier;
}

int Utility::showAlert(const QString &title, const QString &firstButtonTitle,
                       const QString &secondButtonTitle, const QString &informativeText)
{
    return modal::runAlert({title, firstButtonTitle, secondButtonTitle, informativeText});
}

void Utility::showFailure(const QString &title, const QString &reason)
{
    // A step that failed for many files names the first of them; the log names them all.
    constexpr qsizetype kShownLines = 16;
    QStringList lines = reason.split(QLatin1Char('\n'));
    if (lines.size() > kShownLines) {
        const qsizetype more = lines.size() - kShownLines;
        lines = lines.mid(0, kShownLines);
        lines.append(QStringLiteral("… and %1 more.").arg(more));
    }
    showAlert(title, QStringLiteral("OK"), QString(), lines.join(QLatin1Char('\n')));
}

void Utility::showExportFailure(const QString &path)
{
    showAlert(QStringLiteral("The export could not be written."), QStringLiteral("OK"), QString(),
              QStringLiteral("Nothing was saved as \"%1\".").arg(QDir::toNativeSeparators(path)));
}
