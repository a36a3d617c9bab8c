#pragma once

#include <QStringList>
#include <optional>
#include <vector>

class KDPopoverViewController;

// The image entries of the colour popover ("Select Image", "Use Shared Style", symbol pages, the
// style popup and the track information) plug in here. This neutral form treats every entry as a
// colour entry: the tabs are the colour titles, the layout is the colour layout and Apply Default
// always goes to the caller's closure. The popover uses the symbol pages (colorpopoversymbolpages.h).
class ColorPopoverImageEntries
{
public:
    virtual ~ColorPopoverImageEntries() = default;
    // When the view has loaded: sets up the symbol views.
    virtual void configureWebViews(KDPopoverViewController &) {}
    // The entries shown as tabs (their positions in the collection) when the collection holds a
    // "Select Image" entry; none keeps the colour entries.
    virtual std::optional<std::vector<int>> tabEntries(KDPopoverViewController &) { return std::nullopt; }
    // The layout with a "Select Image" entry; false leaves the colour layout to the controller.
    virtual bool updateLayout(KDPopoverViewController &) { return false; }
    // Apply Default of entry `index` from the symbol page's declared default; false when there is none.
    virtual bool applySymbolDefault(KDPopoverViewController &, int /*index*/) { return false; }
    // Apply Default of the image symbol; false leaves only the relayout.
    virtual bool applyDefaultStyle(KDPopoverViewController &) { return false; }
    // The style popup's choice: the shared style (item 0) or the track type's own (item 1).
    virtual void stylePopupBtnDidChange(KDPopoverViewController &) {}
};
