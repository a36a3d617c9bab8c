#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One process of a program per user, as the desktop the programs were made for keeps one instance
// of an application: the first start holds a lock and listens on a local socket in the user's
// private runtime folder; a later start hands its arguments to it and ends. Tintora and Tintora
// Helper both run through it.
//
// The socket takes one line from a process of the same user: a JSON array of texts without NUL
// characters, at most 1 MiB. It answers "ok" once it took the arguments; anything else ends the
// connection unanswered, as does a connection that sends nothing for five seconds.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Start {
        Primary,     // this process is the one instance (or there is no folder to keep one in)
        HandedOver,  // the running instance took the arguments: this start is done
        Unreachable, // another instance holds the lock but did not take them
    };

    // folder: a private folder of this user, where "<name>.lock" and "<name>.sock" are made.
    SingleInstance(QString folder, QString name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Where the instance of that name keeps its lock; the lock names the running one's pid.
    static QString lockFilePath(const QString &folder, const QString &name);

    // Becomes the one instance, or hands the arguments to the running one, which may still be
    // opening its socket (that is waited for, briefly) or may have just ended (then this one takes
    // its place). Without a folder there is nothing to keep one instance with: Primary.
    Start start(const QStringList &arguments);

    // True when this process is now the one instance and listens (or there is no folder to keep one
    // in); false when another holds the lock.
    bool becomePrimary();
    // Sends the arguments to the running instance; true once it answered that it took them.
    bool handOver(const QStringList &arguments) const;
    // Gives the place up, for a new process of the program to take (a relaunch).
    void release();

    bool isPrimary() const { return m_server != nullptr; }
    QString socketPath() const;

    // The instance this process is primary of, or null.
    static SingleInstance *primary();

signals:
    // A later start's arguments, validated, on the main thread.
    void argumentsReceived(const QStringList &arguments);

private:
    enum class Delivery { Taken, NotListening, Refused };
    Delivery deliver(const QStringList &arguments) const;
    void accept(QLocalSocket *socket);
    void readClient(QLocalSocket *socket);

    QString m_folder;
    QString m_name;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};
