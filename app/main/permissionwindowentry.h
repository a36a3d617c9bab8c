#pragma once

#include "windowentries.h"

#include <memory>

class PermissionWindowController;

// The permission window as start-up and EditorBridge show it.
class PermissionWindowEntry final : public PermissionWindow
{
public:
    // `refreshControls` reaches the editor window's controls; may be empty.
    explicit PermissionWindowEntry(std::function<void()> refreshControls = {});
    ~PermissionWindowEntry() override;
    void show() override;
    void close() override;

    PermissionWindowController *window() const { return m_window.get(); }

private:
    std::unique_ptr<PermissionWindowController> m_window;
};
