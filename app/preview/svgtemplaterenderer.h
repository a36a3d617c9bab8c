#pragma once

#include "editorviews.h"
#include "previewmodel.h"
#include "svgtonsimageviewcontroller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// The editor window's image template renderer: each batch fills up to four workers (one per page,
// as the machine allows), placed behind the editor's content, from a queue of its own; the completion runs
// once the last entry's images have been handed on. Workers are kept, in place, for the next batch: a web
// view's first page costs a page process start, many times a page load.
class SVGTemplateRenderer final : public QObject, public TemplateRenderer
{
    Q_OBJECT
public:
    static constexpr int kMaximumWorkers = 4;
    // What one worker's page process takes, about 80 MB resident, with room to spare.
    static constexpr qint64 kWorkerMemoryBytes = qint64(128) << 20;

    // How many workers a batch of `entries` pages gets: one a page, at most four, and no more than
    // `cores` or than `availableBytes` of memory holds (unknown when not positive); always one.
    static int svgWorkerCount(int entries, int cores, qint64 availableBytes);

    // `container` gives the view that hosts the workers; `cssVariables` the open theme's variables.
    SVGTemplateRenderer(std::function<QWidget *()> container, std::function<CssVariables()> cssVariables);
    ~SVGTemplateRenderer() override;

    void renderSVGCollections(const PlistDict &svgCollections, std::function<void()> completion) override;
    void renderSVGCollectionsThen(const PlistDict &svgCollections, std::function<void()> completion)
    {
        renderSVGCollections(svgCollections, std::move(completion));
    }

    // Where the pictures go; by default the host porting's image writer.
    SVGToNSImageViewController::ImageSink writeImage;
    // Handed to every worker made afterwards.
    int timeLimitMs = SVGToNSImageViewController::kDefaultTimeLimitMs;
    QStringList keyPathList;
    // Template pages are read only from inside this folder (the application's page folder).
    QString templatesRoot;
    std::function<void(SVGToNSImageViewController &)> workerMade;

    // The workers of the batch in progress; empty otherwise.
    const QList<QPointer<SVGToNSImageViewController>> &svgWorkers() const { return m_workers; }
    // The workers waiting, in the editor's view, for the next batch.
    const QList<QPointer<SVGToNSImageViewController>> &keptWorkers() const { return m_kept; }
    // How many batches have started (each with its own queue).
    int batchesStarted() const { return m_batches; }

private:
    SVGToNSImageViewController *makeSVGWorker(QWidget *container);
    void prepareWorker(SVGToNSImageViewController &worker, const QString &css) const;
    void batchFinished(const QList<QPointer<SVGToNSImageViewController>> &workers);

    std::function<QWidget *()> m_container;
    std::function<CssVariables()> m_cssVariables;
    QList<QPointer<SVGToNSImageViewController>> m_workers;
    QList<QPointer<SVGToNSImageViewController>> m_kept;
    int m_batches = 0;
};
