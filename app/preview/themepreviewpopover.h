#pragma once

#include "foundation/plistvalue.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace web {
class WebView;
}
class ThemePreviewPopover;

// The theme menu's hover preview (scene "ThemePreviewViewController" of "KDPopoverView"): the
// arrange window's page, loaded once, showing the colours and symbols of the theme last configured.
class ThemePreviewViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemePreviewViewController)

public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 340;

    explicit ThemePreviewViewController(QWidget *parent = nullptr);
    ~ThemePreviewViewController() override;

    QPointer<ThemePreviewPopover> popover;
    web::WebView *webView() const { return m_webView; }

    // Takes "paletteColors" (a map of text to text, else none) and the three symbol lists (each a
    // list of text, else empty), then pushes them to the page.
    void configure(const PlistDict &data);

    std::optional<PlistDict> allColorCollection;
    QStringList svgKeyPaths;
    QStringList svgKeyPathsValue;
    QStringList svgColorMapping;

    // Every script sent to the page, for those that watch the traffic.
    std::function<void(const QString &script)> scriptSent;

private:
    void pushValues();
    void evaluate(const QString &script);

    web::WebView *m_webView = nullptr;
};

// The single theme preview beside the theme menu: a frameless tool window that is shown without
// taking the focus or the open menu's mouse grab, so the menu keeps tracking the pointer.
class ThemePreviewPopover final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemePreviewPopover)

public:
    ThemePreviewPopover();
    ~ThemePreviewPopover() override;

    static ThemePreviewPopover &shared();
    // The shared popover, or none before its first use.
    static ThemePreviewPopover *sharedIfMade();

    ThemePreviewViewController *contentViewController() const { return m_content; }
    // Shows the preview beside `rect` (in `view`'s coordinates) on its right, or its left when the
    // screen has no room there.
    void showRelativeTo(const QRect &rect, QWidget *view);
    void performClose();
    bool isShown() const { return isVisible(); }

private:
    QPointer<ThemePreviewViewController> m_content;
};
