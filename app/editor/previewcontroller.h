#pragma once

#include "foundation/result.h"

#include <QString>
#include <optional>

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
    // The open theme's file when reading it failed: the tree is then empty, and nothing may be
    // written over that file. None for a theme that was read.
    virtual std::optional<QString> unreadableThemeFile() const { return std::nullopt; }
    // Hears the outcome of every save of the open theme: the window tells the user of a failure.
    virtual void themeSaveFinished(const Result<void> &) {}
};
