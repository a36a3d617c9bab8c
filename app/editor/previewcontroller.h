#pragma once

#include <QString>

class NSTreeNode;
class UndoManager;

// What the colour model needs of the editor window's controller, which owns the open theme's tree.
// The model holds it weakly: the controller owns the model, never the other way round.
class PreviewController
{
public:
    virtual ~PreviewController() = default;

    virtual QString selectedThemeName() const = 0;
    // A theme from the store: its file is never written.
    virtual bool isStoreThemeSelected() const = 0;
    virtual NSTreeNode *rootTreeNode() const = 0;
    virtual QString themeFilePath() const = 0;
    // None while the window is off screen.
    virtual UndoManager *undoManager() const = 0;
};
