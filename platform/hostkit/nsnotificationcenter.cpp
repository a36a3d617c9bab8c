// NSNotificationCenter, NSNotification and NSOperationQueue over the foundation's one
// notification centre: the notification object travels as the foundation notification's payload,
// so observers receive the very object that was posted. Observers added with a selector are held
// weakly, so a freed observer is never called.

#include "accessors.h"
#include "foundation/notificationcenter.h"
#include "hostkitlogging.h"
#include "hostservices.h"
#include "internal.h"

#include <mutex>

namespace hk {

namespace {

// Holds its three objects strongly, so the sender and the user info live at least as long as the
// notification.
struct NotificationData
{
    Obj name;
    Obj object;
    Obj userInfo;
};

// Links an observer to the token the foundation centre gave for it. Neither address is owned or
// dereferenced; they are only compared.
struct Registration
{
    const void *observer; // identity only: the observer object or the token
    QString name;
    // Null when the observer was added without an object.
    const void *object;
    NotificationCenter::Token token;
};

// Registrations by observer, so removeObserver: finds them. Never freed (used until exit).
struct Registry
{
    // Guards list. It is held only for work on the list itself, never during a call into the
    // notification centre.
    std::mutex mutex;
    std::vector<Registration> list;
};
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

IvarSlot<NotificationData> g_note;
rt::Class *g_noteClass = nullptr;
rt::Class *g_centerClass = nullptr;
rt::Class *g_tokenClass = nullptr;
rt::Class *g_opQueueClass = nullptr;
IvarSlot<bool> g_isMainOpQueue;

Obj makeNotification(rt::Id name, rt::Id object, rt::Id userInfo)
{
    Obj n = rt::createInstance(g_noteClass);
    g_note(n) = {Obj(name), Obj(object), Obj(userInfo)};
    return n;
}

// The posted notification object, from the foundation notification's payload.
rt::Id payloadOf(const Notification &note)
{
    // The payload is typed as const void, so both casts are needed to get the object back. The
    // pointer is borrowed and lasts as long as the payload does.
    return static_cast<rt::Id>(const_cast<void *>(note.payload.get()));
}

void remember(const void *observer, const QString &name, const void *object, NotificationCenter::Token token)
{
    std::lock_guard lock(registry().mutex);
    registry().list.push_back({observer, name, object, token});
}

// A null name or object matches everything. For an observer registered for "A" and "B", passing
// "A" and no object removes only the first, and passing null for both removes the two.
void forget(const void *observer, const QString *name, const void *object)
{
    // Tokens are gathered under the lock and handed to the centre after it is released, so the
    // registry's mutex is never held while the centre takes locks of its own.
    std::vector<NotificationCenter::Token> tokens;
    {
        std::lock_guard lock(registry().mutex);
        auto &list = registry().list;
        for (auto it = list.begin(); it != list.end();) {
            if (it->observer == observer && (!name || *name == it->name) &&
                (!object || object == it->object)) {
                tokens.push_back(it->token);
                // erase invalidates the iterator and returns the next one, so the loop advances
                // only in the other branch.
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (NotificationCenter::Token t : tokens)
        NotificationCenter::defaultCenter().removeObserver(t);
}

Obj defaultCenter(rt::Class *, rt::Sel)
{
    // Created once, on the first call, so the classes must be registered by then.
    static const Obj center = rt::createInstance(g_centerClass);
    return center;
}

void addObserver(rt::Id, rt::Sel, rt::Id observer, rt::Sel selector, rt::Id name, rt::Id object)
{
    if (!observer || !selector)
        return;
    if (!name) {
        qCWarning(lcHostKit) << "observers for every notification are not supported; give a name";
        return;
    }
    // The handler captures this weak reference, so being registered does not keep the observer
    // alive.
    rt::Weak<rt::Object> weak(observer);
    const auto token = NotificationCenter::defaultCenter().addObserver(
        qstr(name), object, [weak, selector](const Notification &note) {
            // Locking yields a strong reference for the length of the call, so the observer cannot
            // be freed while its method runs. If it is already gone, the notification is dropped.
            if (Obj target = weak.lock())
                rt::send(target, selector, payloadOf(note));
        });
    remember(observer, qstr(name), object, token);
}

Obj addObserverForName(rt::Id, rt::Sel, rt::Id name, rt::Id object, rt::Id queue, rt::Id block)
{
    // Created before the name is checked, so that the caller gets a token in every case. It has no
    // state: its address is what removeObserver: looks for.
    Obj token = rt::createInstance(g_tokenClass);
    if (!name) {
        qCWarning(lcHostKit) << "observers for every notification are not supported; give a name";
        return token;
    }
    // Only the main queue changes where the block runs. With no queue or with another one, it runs
    // on the posting thread.
    const bool onMain = queue && g_isMainOpQueue(queue);
    // The handler holds the block strongly, so it stays alive for as long as the centre keeps the
    // handler. Removing the token is what ends the registration.
    Obj held(block);
    const auto t = NotificationCenter::defaultCenter().addObserver(
        qstr(name), object,
        [held](const Notification &note) {
            // Args only points at this value, so it has to stay in scope during the call.
            const rt::Value arg(payloadOf(note));
            callBlock(held, rt::Args(&arg, 1));
        },
        onMain ? NotificationCenter::Delivery::MainThread : NotificationCenter::Delivery::PostingThread);
    remember(token.get(), qstr(name), object, t);
    return token;
}

void removeObserver(rt::Id, rt::Sel, rt::Id observer)
{
    forget(observer, nullptr, nullptr);
}

void removeObserverNameObject(rt::Id, rt::Sel, rt::Id observer, rt::Id name, rt::Id object)
{
    // The string must outlive the call below, which takes its address. A missing name is passed as
    // null and not as an empty string, because null is what matches every name.
    const QString n = qstr(name);
    forget(observer, name ? &n : nullptr, object);
}

void postNotification(rt::Id, rt::Sel, rt::Id note)
{
    if (!note)
        return;
    const NotificationData &d = g_note(note);
    Notification n;
    n.name = qstr(d.name);
    // Only the address goes along, for matching against the object observers asked for. The
    // notification held as payload keeps the object itself alive.
    n.object = d.object.get();
    // The payload keeps the notification alive until the last (possibly deferred) observer ran.
    rt::retain(note);
    // The deleter balances the retain above. Copies of n share this one owner, so the release runs
    // once, after the last copy is gone.
    n.payload = std::shared_ptr<const void>(
        note, [](const void *p) { rt::release(static_cast<rt::Id>(const_cast<void *>(p))); });
    NotificationCenter::defaultCenter().post(n);
}

void postNameObjectInfo(rt::Id self, rt::Sel, rt::Id name, rt::Id object, rt::Id userInfo)
{
    // The temporary lives only until the end of this statement, which is enough because
    // postNotification retains it for the observers.
    postNotification(self, {}, makeNotification(name, object, userInfo));
}

void postNameObject(rt::Id self, rt::Sel, rt::Id name, rt::Id object)
{
    postNotification(self, {}, makeNotification(name, object, nullptr));
}

Obj notificationWith(rt::Class *, rt::Sel, rt::Id name, rt::Id object, rt::Id userInfo)
{
    return makeNotification(name, object, userInfo);
}

Obj opMainQueue(rt::Class *, rt::Sel)
{
    // The flag is set inside the initializer, so no thread can see the queue before it is marked
    // as the main one.
    static const Obj q = [] {
        Obj o = rt::createInstance(g_opQueueClass);
        g_isMainOpQueue(o) = true;
        return o;
    }();
    return q;
}

void addOperationWithBlock(rt::Id self, rt::Sel, rt::Id block)
{
    // The work runs after this method has returned, so the lambda needs its own reference to the
    // block. Every queue other than the main one shares the global queue.
    Obj held(block);
    (g_isMainOpQueue(self) ? mainQueue() : globalQueue())->async([held] { callBlock(held); });
}

HK_METHODS(kCenterMethods, rt::def<&addObserver>("addObserver:selector:name:object:"),
           rt::def<&addObserverForName>("addObserverForName:object:queue:usingBlock:"),
           rt::def<&removeObserver>("removeObserver:"),
           rt::def<&removeObserverNameObject>("removeObserver:name:object:"),
           rt::def<&postNotification>("postNotification:"),
           rt::def<&postNameObjectInfo>("postNotificationName:object:userInfo:"),
           rt::def<&postNameObject>("postNotificationName:object:"))
HK_METHODS(kCenterClassMethods, rt::def<&defaultCenter>("defaultCenter"))
HK_METHODS(kNoteMethods, getter<g_note, &NotificationData::name>("name"),
           getter<g_note, &NotificationData::object>("object"),
           getter<g_note, &NotificationData::userInfo>("userInfo"))
HK_METHODS(kNoteClassMethods, rt::def<&notificationWith>("notificationWithName:object:userInfo:"))
HK_METHODS(kQueueMethods, rt::def<&addOperationWithBlock>("addOperationWithBlock:"))
HK_METHODS(kQueueClassMethods, rt::def<&opMainQueue>("mainQueue"))

} // namespace

void registerNotificationClasses()
{
    g_noteClass = rt::ClassBuilder("NSNotification", rt::rootClass())
                      .ivar<NotificationData>("_hkNotification")
                      .methods(kNoteMethods())
                      .classMethods(kNoteClassMethods())
                      .registerClass();
    g_note.bind(g_noteClass, "_hkNotification");
    g_centerClass = rt::ClassBuilder("NSNotificationCenter", rt::rootClass())
                        .methods(kCenterMethods())
                        .classMethods(kCenterClassMethods())
                        .registerClass();
    // Needs no ivars or methods, since tokens serve only as identities.
    g_tokenClass = rt::ClassBuilder("NSObserverToken", rt::rootClass()).registerClass();
    g_opQueueClass = rt::ClassBuilder("NSOperationQueue", rt::rootClass())
                         .ivar<bool>("_hkIsMain")
                         .methods(kQueueMethods())
                         .classMethods(kQueueClassMethods())
                         .registerClass();
    // addObserverForName and addOperationWithBlock both read this slot to recognise the main
    // queue, so it has to be bound before either runs.
    g_isMainOpQueue.bind(g_opQueueClass, "_hkIsMain");
}

} // namespace hk
