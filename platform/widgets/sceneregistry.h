#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

// Scenes made by storyboard name and identifier, as the windows' code asks for them. Each scene's
// code registers its factory; a caller type-tests what it gets (qobject_cast, or instantiateAs) and
// shows nothing for an absent scene or one of another class. Main thread only.
class SceneRegistry final
{
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    static SceneRegistry &shared();

    // Replaces a factory of the same storyboard and identifier.
    void registerScene(const QString &storyboard, const QString &identifier, Factory factory);
    void unregisterScene(const QString &storyboard, const QString &identifier);
    bool hasScene(const QString &storyboard, const QString &identifier) const;

    // Null for a scene nobody registered (or whose factory made nothing).
    std::unique_ptr<QObject> instantiate(const QString &storyboard, const QString &identifier) const;

    // The scene when it is a T; null (and the object made is dropped) otherwise.
    template<typename T>
    std::unique_ptr<T> instantiateAs(const QString &storyboard, const QString &identifier) const
    {
        std::unique_ptr<QObject> object = instantiate(storyboard, identifier);
        if (T *typed = qobject_cast<T *>(object.get())) {
            object.release();
            return std::unique_ptr<T>(typed);
        }
        return nullptr;
    }

    // Registers for as long as it lives, then puts back what was registered before (tests, and
    // scenes that belong to one window's lifetime).
    class Registration final
    {
    public:
        Registration(QString storyboard, QString identifier, Factory factory);
        ~Registration();
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;

    private:
        QString m_storyboard;
        QString m_identifier;
        Factory m_previous;
    };

private:
    SceneRegistry() = default;
    static QString key(const QString &storyboard, const QString &identifier);
    Factory factory(const QString &storyboard, const QString &identifier) const;

    std::map<QString, Factory> m_factories;
};
