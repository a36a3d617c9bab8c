#pragma once

#include "workspace/runningapps.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What the helper asks of the system about hosts: which run, start one, open documents in or
// bring forward a running one, end one, and whether one carries the loader. Tests replace it.
class HostWorkspace
{
public:
    virtual ~HostWorkspace() = default;
    // Running hosts (bundle identifier "com.apple.logic10") of this user.
    virtual std::vector<workspace::RunningApplication> runningHosts() = 0;
    virtual void activate(const workspace::RunningApplication &host) = 0;
    virtual void openDocuments(const workspace::RunningApplication &host, const QStringList &paths) = 0;
    // Starts the host bundle detached, the documents as arguments; preload empty for no loader.
    virtual bool launch(const QString &bundlePath, const QStringList &documents, const QString &preload) = 0;
    virtual void forceTerminate(const workspace::RunningApplication &host) = 0;
    virtual bool carriesLoader(pid_t pid) = 0;
};

// The real one: the /proc scan, a detached start in its own session, SIGKILL, the host's control
// socket for "open" and "activate", and the process's memory map.
std::unique_ptr<HostWorkspace> makeSystemHostWorkspace();
