// The editor window's display modes and the use-track-colour button.
#include "editorresources.h"
#include "foundation/undomanager.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

// Undo calls this method again with the mode being left, so the undo registers a step of its own
// back to the mode it came from.
void PreviewViewController::switchDisplayMode(quint8 mode)
{
    // This has to run before currentWindowType changes below: going from mode 1 to mode 0 must
    // capture 1. The weak pointer lets the registered step outlive the controller and then do
    // nothing.
    if (m_undoManager) {
        m_undoManager->registerUndo(
            [self = QPointer<PreviewViewController>(this), previous = currentWindowType] {
                if (self)
                    self->switchDisplayMode(previous);
            });
    }
    // Both containers are hidden first so that one at most is shown; every mode other than 1 falls
    // to the preview.
    treeTabContainer->setHidden(true);
    previewContainer->setHidden(true);
    if (mode == 1) {
        treeTabContainer->setHidden(false);
        m_views.treeTab->reloadPreservingSelection();
    } else {
        previewContainer->setHidden(false);
        m_views.preview->showWebViewParent();
        m_views.preview->initializeVarColors();
    }
    currentWindowType = mode;
    refreshControls();
}

void PreviewViewController::updateUseTrackColorButton()
{
    useTrackColorBtn->setEnabled(true);
    const bool arrange = usesTrackColorAsArrangeStripBackground(m_rootTreeNode.get());
    const bool mixer = usesTrackColorAsStripBackground(m_rootTreeNode.get());
    QString name;
    if (arrange && mixer)
        name = QStringLiteral("use_track_color_on");
    else if (arrange)
        name = QStringLiteral("use_track_color_arrange_on");
    else if (mixer)
        name = QStringLiteral("use_track_color_mixer_on");
    else
        name = QStringLiteral("use_track_color_off");
    useTrackColorBtn->setIcon(editorresources::image(name));
    // The name is kept beside the icon so the button's state can be read back as text.
    useTrackColorBtn->setProperty("imageName", name);
}
