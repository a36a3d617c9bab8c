#include "svgtemplaterenderer.h"

#include "colorizethemehelper.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "keypathlist.h"
#include "svgtemplatepage.h"

#include <QEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <deque>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcTemplates)

namespace {

// The batch's work list and counters, touched only on its queue.
struct Batch
{
    std::deque<PlistDict::Entry> pending;
    int activeCount = 0;
    int remainingCount = 0;
    bool done = false;
    std::function<void()> finish; // run on the main thread
    std::shared_ptr<dispatch::SerialQueue> queue;
};

using BatchPtr = std::shared_ptr<Batch>;

void takeNext(const BatchPtr &batch, QPointer<SVGToNSImageViewController> worker);

// The worker's entry is done: count it on the queue, then let the worker take the next.
void entryFinished(const BatchPtr &batch, QPointer<SVGToNSImageViewController> worker)
{
    batch->queue->async([batch, worker] {
        --batch->remainingCount;
        batch->queue->async([batch, worker] { takeNext(batch, worker); });
    });
}

// Runs on the batch queue.
void takeNext(const BatchPtr &batch, QPointer<SVGToNSImageViewController> worker)
{
    if (!batch->pending.empty()) {
        PlistDict::Entry entry = std::move(batch->pending.front());
        batch->pending.pop_front();
        dispatch::mainAsync([batch, worker, entry = std::move(entry)] {
            if (!worker) {
                // The editor's view went away: the entry ends without an image, the batch goes on.
                entryFinished(batch, worker);
                return;
            }
            worker->svgCollections = PlistDict{entry};
            worker->onAllSVGsProcessed = [batch, worker] {
                entryFinished(batch, worker);
            };
            worker->renderNextSVG();
        });
        return;
    }
    --batch->activeCount;
    if (batch->activeCount != 0 || batch->remainingCount != 0 || batch->done)
        return;
    batch->done = true;
    dispatch::mainAsync(std::move(batch->finish));
}

// The memory the system can still give without swapping, from /proc/meminfo; 0 when unknown.
qint64 availableMemoryBytes()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine()) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const qint64 kib = fields.size() >= 2 ? fields[1].toLongLong(&ok) : 0;
        return ok ? kib * 1024 : 0;
    }
    return 0;
}

} // namespace

int SVGTemplateRenderer::svgWorkerCount(int entries, int cores, qint64 availableBytes)
{
    int count = std::min(entries, kMaximumWorkers);
    if (cores > 0)
        count = std::min(count, cores);
    if (availableBytes > 0)
        count = int(std::min<qint64>(count, availableBytes / kWorkerMemoryBytes));
    return std::max(count, 1);
}

SVGTemplateRenderer::SVGTemplateRenderer(std::function<QWidget *()> container,
                                         std::function<CssVariables()> cssVariables)
    : m_container(std::move(container)), m_cssVariables(std::move(cssVariables))
{
    keyPathList = keypathlist::keyPathList();
    templatesRoot = Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources");
    writeImage = [](const QString &imageName, const QImage &image, const QString &key) {
        // The apply waiting for the image counts the outcome and tells the user.
        if (const Result<void> written =
                ColorizeThemeHelper::sharedInstance().writeSVGNSImage(imageName, image, key);
            !written)
            qCWarning(lcTemplates).noquote() << written.error();
    };
}

SVGTemplateRenderer::~SVGTemplateRenderer()
{
    for (const QPointer<SVGToNSImageViewController> &worker : std::as_const(m_workers))
        delete worker.data();
    for (const QPointer<SVGToNSImageViewController> &worker : std::as_const(m_kept))
        delete worker.data();
}

void SVGTemplateRenderer::renderSVGCollections(const PlistDict &svgCollections,
                                               std::function<void()> completion)
{
    if (svgCollections.isEmpty()) {
        if (completion)
            completion();
        return;
    }
    QWidget *container = m_container ? m_container() : nullptr;
    if (!container) {
        // Nowhere to lay the pages out: they stay unrendered and Colorize goes on.
        for (const PlistDict::Entry &page : svgCollections)
            qCInfo(lcTemplates).noquote() << "no editor view: page left unrendered:" << page.first;
        if (completion)
            completion();
        return;
    }
    ++m_batches;
    auto batch = std::make_shared<Batch>();
    for (PlistDict::Entry &entry : svgtemplatepage::keyValuePairs(svgCollections))
        batch->pending.push_back(std::move(entry));
    batch->remainingCount = int(batch->pending.size());
    batch->queue = std::make_shared<dispatch::SerialQueue>(QStringLiteral("com.tintora.svgProcessingQueue"));

    const QString css =
        svgtemplatepage::cssDeclarationList(m_cssVariables ? m_cssVariables() : CssVariables())
            .join(QString());
    const int count =
        svgWorkerCount(int(svgCollections.size()), QThread::idealThreadCount(), availableMemoryBytes());
    // A batch replaces the workers of the one before: their entries end without images.
    for (const QPointer<SVGToNSImageViewController> &old : std::as_const(m_workers))
        delete old.data();
    m_workers.clear();
    // Kept workers serve only the view they were laid out in.
    QList<QPointer<SVGToNSImageViewController>> workers;
    QList<QPointer<SVGToNSImageViewController>> stillKept;
    for (const QPointer<SVGToNSImageViewController> &kept : std::as_const(m_kept)) {
        if (!kept)
            continue;
        if (kept->parentWidget() != container)
            delete kept.data();
        else if (workers.size() < count)
            workers << kept;
        else
            stillKept << kept;
    }
    m_kept = stillKept;
    while (workers.size() < count)
        workers << makeSVGWorker(container);
    for (const QPointer<SVGToNSImageViewController> &worker : std::as_const(workers))
        prepareWorker(*worker, css);
    m_workers = workers;
    batch->activeCount = int(workers.size());

    batch->finish = [self = QPointer<SVGTemplateRenderer>(this), workers,
                     completion = std::move(completion)] {
        if (self) {
            self->batchFinished(workers);
        } else {
            for (const QPointer<SVGToNSImageViewController> &worker : workers)
                delete worker.data(); // off its superview
        }
        if (completion)
            completion();
    };
    for (const QPointer<SVGToNSImageViewController> &worker : std::as_const(workers))
        batch->queue->async([batch, worker] { takeNext(batch, worker); });
}

namespace {

// Keeps a worker over the whole of its container, as if pinned to its four edges.
class PinToContainer final : public QObject
{
public:
    explicit PinToContainer(QWidget *worker) : QObject(worker), m_worker(worker)
    {
        worker->parentWidget()->installEventFilter(this);
        worker->setGeometry(worker->parentWidget()->rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_worker->parentWidget())
            m_worker->setGeometry(m_worker->parentWidget()->rect());
        return false;
    }

private:
    QWidget *m_worker;
};

} // namespace

void SVGTemplateRenderer::batchFinished(const QList<QPointer<SVGToNSImageViewController>> &workers)
{
    if (m_workers == workers)
        m_workers.clear();
    // Workers of a replaced batch are gone already; the others wait, shown, for the next batch.
    for (const QPointer<SVGToNSImageViewController> &worker : workers) {
        if (!worker)
            continue;
        worker->onAllSVGsProcessed = nullptr;
        m_kept << worker;
    }
}

void SVGTemplateRenderer::prepareWorker(SVGToNSImageViewController &worker, const QString &css) const
{
    worker.rootVarColorString = css;
    worker.writeImage = writeImage;
    worker.timeLimitMs = timeLimitMs;
    worker.keyPathList = keyPathList;
    worker.templatesRoot = templatesRoot;
    // A kept worker starts each batch as a new one would.
    worker.resetPageSize();
}

SVGToNSImageViewController *SVGTemplateRenderer::makeSVGWorker(QWidget *container)
{
    auto *worker = new SVGToNSImageViewController(container);
    new PinToContainer(worker);
    // Behind everything else in the container, yet shown, so its page is painted.
    worker->lower();
    worker->show();
    if (workerMade)
        workerMade(*worker);
    return worker;
}
