#pragma once

#include "editorviews.h"
#include "foundation/plistvalue.h"
#include "rootvariables.h"
#include "symboloptions.h"
#include "windowtype.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class PreviewEditing;
class QHBoxLayout;
class QScrollArea;
class TabsCollectionViewItem;

namespace dispatch {
class SerialQueue;
}
namespace web {
class WebView;
}

// Control+wheel on a web view zooms it in steps of 0.05 per wheel line, between 1.0 and 3.0.
class ZoomFilter final : public QObject
{
    Q_OBJECT
public:
    static constexpr double kMinimumMagnification = 1.0;
    static constexpr double kMaximumMagnification = 3.0;

    using QObject::QObject;
    // The zoom after a wheel of `angleDeltaY` (eighths of a degree) at `current`.
    static double zoomAfterWheel(double current, int angleDeltaY);

    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The editor window's preview: a strip of host window tabs over a web view showing the chosen
// window's page coloured with the open theme.
class WindowsTabView final : public QWidget, public PreviewView
{
    Q_OBJECT
public:
    explicit WindowsTabView(QWidget *parent = nullptr);
    ~WindowsTabView() override;

    QWidget *widget() override { return this; }
    void setPreviewModel(PreviewModel *model) override;
    void initializeVarColors() override;
    void pushTrackOpacityValues() override;
    void setupTabsCollectionView() override;
    void setupWebView() override;
    void loadPage(quint8 windowType) override;
    void showWebViewParent() override;

    void selectTab(quint8 windowType);
    void updateSymbols();
    quint8 currentTabView() const { return m_currentTabView; }

    // ---- tab strip ----
    static constexpr int kTabStripLeftInset = 4;
    static constexpr int kTabStripLineSpacing = 5;
    int numberOfItems() const;
    QSize tabItemSize(qint64 index) const;
    TabsCollectionViewItem *tabItem(qint64 index) const;
    void selectTabItem(qint64 index);
    // The strip's scrolling parent.
    QScrollArea *tabStrip() const;

    // The views shown in place of the web view for the palette and plug-in group tabs; they move
    // into this view beside the web view's parent, hidden until their tab is chosen.
    void setNativeTabs(QWidget *palette, QWidget *pluginGroups) override;
    QWidget *webViewParent() const { return m_webViewParent; }
    web::WebView *webView() const { return m_webView; }

    // Where a page's click goes, on the main thread, in arrival order.
    std::function<void(const PlistDict &body)> handlePreviewClick;
    // The host version code; 16 and below leaves out the plug-in groups tab.
    std::function<int()> hostVersionCode;
    // Every script sent to the page, for those that watch the traffic.
    std::function<void(const QString &script)> scriptSent;

    void enqueueScriptMessage(const QString &name, const QByteArray &bodyJson);

    // Editing the theme from the page: click routing and the popovers' reports.
    PreviewEditing *editing() const { return m_editing; }
    PreviewModel *previewModel() const { return m_model; }
    void runScript(const QString &script) { evaluate(script); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void evaluate(const QString &script);
    void reloadTabStrip();
    void fitTabStripHeight();

    PreviewModel *m_model = nullptr;
    quint8 m_currentTabView = windowtype::kArrange;
    QScrollArea *m_tabsCollectionViewParent = nullptr;
    QWidget *m_tabsCollectionView = nullptr;
    QHBoxLayout *m_tabsLayout = nullptr;
    QWidget *m_webViewParent = nullptr;
    web::WebView *m_webView = nullptr;
    QPointer<QWidget> m_paletteTab;
    QPointer<QWidget> m_pluginGroupsTab;
    RootVariableRewriter m_rewriter;
    std::unique_ptr<SymbolOptionTable> m_options;
    std::unique_ptr<dispatch::SerialQueue> m_eventQueue;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    PreviewEditing *m_editing = nullptr;
    bool m_pageLoading = false;
    bool m_pushAfterLoad = false;
};
