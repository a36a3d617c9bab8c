#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>

// What a backup check that found everything in place saw of the folders it read: each folder's
// identity and last change. Every start checks the backup, and on a warm start nothing has changed
// since the last check; a look-up per folder then tells so, where the check lists every folder and
// looks up every entry on both sides. Any entry added, removed or renamed in a folder changes its
// times, so a record that still matches means the check would find what it found last time.
// Files rewritten in place (not through a rename) are not seen; nothing of Tintora writes so.
namespace backupcheckrecord {

// True when the record at `recordPath` was written for `header` and every folder it names still
// has the stamp it had: `folders` first, in this order, then the ones the check walked into.
bool matches(const QString &recordPath, const QByteArray &header, const QStringList &folders);

// Removes the record (after a check that failed, or found something to do).
void forget(const QString &recordPath);

// The stamps a full check gathers: `folders` before it reads them, each folder it walks into as it
// opens it. Written as a record only when the check succeeded, every folder still has the stamp it
// had when the check began, and none changed within `margin` of that: a change in the same tick of
// the file system's clock as the check's look-up would leave the same times behind.
class Gathered;

// The folders one walk went into, stamped as it opened them; one per thread.
class Walked
{
public:
    void add(int fd, const QByteArray &path);

private:
    friend class Gathered;
    QList<QByteArray> m_paths;
    QByteArray m_stamps;
    qint64 m_newestNs = 0;
};

class Gathered
{
public:
    Gathered(QByteArray header, const QStringList &folders);
    void addWalked(const Walked &walked);
    // Writes the record, or forgets it when the folders were not settled. Never flushed to disk: a
    // record lost or torn in a crash only makes the next start check in full.
    void settle(const QString &recordPath, std::chrono::nanoseconds margin) const;

private:
    QByteArray m_header;
    QList<QByteArray> m_paths; // the folders, then the walked ones
    QByteArray m_stamps;
    qint64 m_newestNs = 0;
    qint64 m_beganNs = 0;
};

} // namespace backupcheckrecord
