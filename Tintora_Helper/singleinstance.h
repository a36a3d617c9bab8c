#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;

// One Tintora Helper per user: the first start holds a lock and listens on a local socket in the
// user's private runtime folder; a later start hands its document arguments over and exits.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // folder: a private folder of this user (none of the files are made elsewhere).
    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one instance and listens; false when another one holds the lock.
    bool becomePrimary();
    // Sends the documents to the running instance; false when it cannot be reached.
    bool handOver(const QStringList &documents) const;

    QString socketPath() const;

signals:
    void documentsReceived(const QStringList &documents);

private:
    void readClient(class QLocalSocket *socket);

    QString m_folder;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};
