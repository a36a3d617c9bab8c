#pragma once

#include "colorpopoverimageentries.h"
#include "varcolorinfo.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;
namespace web {
class Profile;
class WebView;
} // namespace web

// The colour popover's image entries: the preview of the symbol in use and the collection of symbol
// pages (two web views posting "imageChanged"), the style popup and the track information, and the
// defaults that the chosen symbol page declares. The pages are those of `profile`'s folder; none
// means the application's profile and page folder.
class ColorPopoverSymbolPages final : public ColorPopoverImageEntries
{
public:
    explicit ColorPopoverSymbolPages(web::Profile *profile);

    // The application's pages; made on first use.
    static ColorPopoverSymbolPages &shared();

    void configureWebViews(KDPopoverViewController &vc) override;
    std::optional<std::vector<int>> tabEntries(KDPopoverViewController &vc) override;
    bool updateLayout(KDPopoverViewController &vc) override;
    bool applySymbolDefault(KDPopoverViewController &vc, int index) override;
    bool applyDefaultStyle(KDPopoverViewController &vc) override;
    void stylePopupBtnDidChange(KDPopoverViewController &vc) override;

    // A message body from one of the two web views, on the main thread after the controller's event
    // queue.
    void handleImageChanged(KDPopoverViewController &vc, const QString &body);

    // Every document given to a web view, for those that watch what is shown.
    std::function<void(web::WebView *view, const QString &html, const QString &baseFolder)> documentLoaded;

private:
    web::Profile &profile() const;
    QString pagesRoot() const;
    void ensureWebViews(KDPopoverViewController &vc);
    void loadSymbolCollection(KDPopoverViewController &vc, const QString &value, const QString &symbol);
    void loadImagePreview(KDPopoverViewController &vc, const QString &value, const QString &symbol);
    void load(QWidget *view, const QString &html, const QString &baseFolder);
    std::optional<QString> readTemplate() const;

    web::Profile *m_profile;
};
