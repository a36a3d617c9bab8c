#pragma once

// The software-update service. For now it only records the application's delegate; checking for
// and installing updates come later, and no delegate method is called yet.
namespace updater {

class UpdaterDelegate
{
public:
    virtual ~UpdaterDelegate() = default;
};

class Updater final
{
public:
    static Updater &shared();

    // Not owned: the delegate clears itself before it goes.
    void setDelegate(UpdaterDelegate *delegate) { m_delegate = delegate; }
    UpdaterDelegate *delegate() const { return m_delegate; }

private:
    Updater() = default;
    UpdaterDelegate *m_delegate = nullptr;
};

} // namespace updater
