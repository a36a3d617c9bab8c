/*
 * Keeps a map from storyboard and identifier to a factory, and runs that factory to make a scene
 * object on request. Registering, removing and looking up meet in the one map, under the string
 * built by `key`. A Registration swaps a factory in for its own lifetime and then puts back the
 * one it found.
 */
#include "sceneregistry.h"

SceneRegistry &SceneRegistry::shared()
{
    static SceneRegistry registry;
    return registry;
}

QString SceneRegistry::key(const QString &storyboard, const QString &identifier)
{
    // A NUL cannot occur in either name, so no two pairs share a key.
    return storyboard + QChar(u'\0') + identifier;
}

void SceneRegistry::registerScene(const QString &storyboard, const QString &identifier, Factory factory)
{
    // An empty factory is not stored, so a key in the map means a callable factory and `hasScene`
    // can go by the key alone.
    if (!factory) {
        unregisterScene(storyboard, identifier);
        return;
    }
    m_factories[key(storyboard, identifier)] = std::move(factory);
}

void SceneRegistry::unregisterScene(const QString &storyboard, const QString &identifier)
{
    m_factories.erase(key(storyboard, identifier));
}

bool SceneRegistry::hasScene(const QString &storyboard, const QString &identifier) const
{
    return m_factories.count(key(storyboard, identifier)) != 0;
}

SceneRegistry::Factory SceneRegistry::factory(const QString &storyboard, const QString &identifier) const
{
    const auto it = m_factories.find(key(storyboard, identifier));
    return it == m_factories.end() ? Factory() : it->second;
}

std::unique_ptr<QObject> SceneRegistry::instantiate(const QString &storyboard,
                                                    const QString &identifier) const
{
    // A copy: a factory may register or unregister scenes while it runs.
    const Factory make = factory(storyboard, identifier);
    return make ? make() : nullptr;
}

// The earlier factory is read in the initializer list, before the body replaces it. That read uses
// the two name members, so they must stay declared ahead of `m_previous`.
SceneRegistry::Registration::Registration(QString storyboard, QString identifier, Factory factory)
    : m_storyboard(std::move(storyboard)), m_identifier(std::move(identifier)),
      m_previous(SceneRegistry::shared().factory(m_storyboard, m_identifier))
{
    SceneRegistry::shared().registerScene(m_storyboard, m_identifier, std::move(factory));
}

SceneRegistry::Registration::~Registration()
{
    // If nothing was registered before, `m_previous` is empty and this call removes the scene.
    // Registrations of one scene have to end in the reverse order of their start, as nested scopes
    // do, because each puts back what it found.
    SceneRegistry::shared().registerScene(m_storyboard, m_identifier, std::move(m_previous));
}
