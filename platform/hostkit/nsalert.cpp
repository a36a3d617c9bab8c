// NSAlert: a modal alert answered by the installed presenter (a person's stand-in in tests, or
// the stand-in host's own). Buttons are real buttons: pressing one sends its action to its target,
// which for the alert's own buttons closes the alert with that button's answer (1000, 1001, ...);
// a button given another target (a help button) runs that action and leaves the alert open.

#include "accessors.h"
#include "hostkitlogging.h"
#include "hostservices.h"
#include "viewdata.h"

#include <mutex>

namespace hk {

namespace {

constexpr std::int64_t kFirstButton = 1000;
// Lies outside the buttons' default answers, which count up from 1000, so a caller can tell an
// unanswered alert from a pressed button.
constexpr std::int64_t kAbort = -1001;

// An alert can be run more than once: runModal resets closed and response at each start, while the
// texts, the buttons and the suppression button's state carry over. running marks the time in
// which a press counts as an answer.
struct AlertData
{
    std::int64_t style = 0;
    Obj messageText;
    Obj informativeText;
    std::vector<Obj> buttons;
    bool showsSuppression = false;
    bool showsHelp = false;
    Obj suppressionButton;
    Obj window;
    bool running = false;
    bool closed = false;
    std::int64_t response = 0;
};

IvarSlot<AlertData> g_alert;
rt::Class *g_alertClass = nullptr;

// Guards g_presenter, which setAlertPresenter replaces and runModal copies.
std::mutex g_presenterMutex;
AlertPresenter g_presenter;

AlertData &data(rt::Id self)
{
    return g_alert(self);
}

Obj makeButton(const QString &title, std::int64_t type)
{
    Obj b = rt::send<Obj>(rt::send<Obj>(requireClass("NSButton"), "alloc"_sel), "initWithFrame:"_sel,
                          NSMakeRect(0, 0, 90, 24));
    rt::send(b, "setButtonType:"_sel, type);
    rt::send(b, "setTitle:"_sel, str(title).get());
    return b;
}

rt::Id init(rt::Id self, rt::Sel)
{
    // Both texts start as empty string objects, so their getters return a string even when nothing
    // was set.
    data(self).messageText = str(QString());
    data(self).informativeText = str(QString());
    return self;
}
void setMessageText(rt::Id self, rt::Sel, rt::Id t)
{
    // Copying keeps the alert's text unchanged when the caller later edits a mutable string; nil
    // becomes the empty string.
    data(self).messageText = t ? rt::send<Obj>(t, "copy"_sel) : str(QString());
}
void setInformativeText(rt::Id self, rt::Sel, rt::Id t)
{
    data(self).informativeText = t ? rt::send<Obj>(t, "copy"_sel) : str(QString());
}
Obj addButton(rt::Id self, rt::Sel, rt::Id title)
{
    Obj b = makeButton(qstr(title), 7);
    // The tag is taken before the button joins the list, so the first gets 1000 + 0 and the third
    // 1000 + 2 = 1002. buttonPressed returns this tag as the answer, so a caller who changes the
    // tag changes the answer.
    rt::send(b, "setTag:"_sel, kFirstButton + std::int64_t(data(self).buttons.size()));
    rt::send(b, "setTarget:"_sel, self);
    rt::send(b, "setAction:"_sel, "buttonPressed:"_sel);
    data(self).buttons.push_back(b);
    return b;
}
Obj buttons(rt::Id self, rt::Sel)
{
    // The array has its own list but shares the button objects, so a caller can retarget or retag
    // the alert's real buttons through it.
    return array(data(self).buttons);
}
rt::Id suppressionButton(rt::Id self, rt::Sel)
{
    // Made on first request and then kept, so the state a presenter sets is still there for the
    // caller to read after runModal.
    if (!data(self).suppressionButton)
        data(self).suppressionButton = makeButton(QStringLiteral("Do not show this message again"), 3);
    return data(self).suppressionButton;
}
rt::Id window(rt::Id self, rt::Sel)
{
    // Created on demand as well. Within this file the panel serves to carry the appearance that
    // the session reports to the presenter.
    if (!data(self).window)
        data(self).window =
            rt::send<Obj>(rt::send<Obj>(requireClass("NSPanel"), "alloc"_sel),
                          "initWithContentRect:styleMask:backing:defer:"_sel, NSMakeRect(0, 0, 420, 150),
                          std::int64_t(1), std::int64_t(2), false);
    return data(self).window;
}
void buttonPressed(rt::Id self, rt::Sel, rt::Id sender)
{
    AlertData &d = data(self);
    // Presses outside a run are ignored, and so are those after the first answer: once 1001 has
    // closed the alert, a click on another button cannot overwrite it.
    if (!d.running || d.closed)
        return;
    d.response = rt::send<std::int64_t>(sender, "tag"_sel);
    d.closed = true;
}

// What a presenter sees of a running alert. It neither owns the alert nor outlives runModal, which
// holds both, so a presenter must not keep a reference to it after returning.
class Session final : public AlertSession
{
public:
    explicit Session(rt::Id alert) : m_alert(alert) {}
    rt::Id alert() const override { return m_alert; }
    int style() const override { return int(data(m_alert).style); }
    QString messageText() const override { return qstr(data(m_alert).messageText); }
    QString informativeText() const override { return qstr(data(m_alert).informativeText); }
    QStringList buttonTitles() const override
    {
        QStringList titles;
        for (const Obj &b : data(m_alert).buttons)
            titles << qstr(rt::send<Obj>(b, "title"_sel));
        return titles;
    }
    bool showsSuppressionButton() const override { return data(m_alert).showsSuppression; }
    QString suppressionTitle() const override
    {
        return qstr(rt::send<Obj>(rt::send<Obj>(m_alert, "suppressionButton"_sel), "title"_sel));
    }
    QString appearanceName() const override
    {
        const Obj appearance = rt::send<Obj>(rt::send<Obj>(m_alert, "window"_sel), "appearance"_sel);
        return qstr(rt::send<Obj>(appearance, "name"_sel));
    }
    bool pressButton(int index) override
    {
        const auto &list = data(m_alert).buttons;
        // An index out of range presses nothing and reports the present state. An alert already
        // closed gives true without another click.
        if (index < 0 || size_t(index) >= list.size() || isClosed())
            return isClosed();
        rt::send(list[size_t(index)], "performClick:"_sel, nullptr);
        // The click runs the button's own target and action, so the result is false when that
        // action, such as a help button's, leaves the alert open.
        return isClosed();
    }
    void setSuppressionChecked(bool checked) override
    {
        // Ignored while the suppression button is not shown, so a presenter cannot tick a box the
        // user would not see.
        if (data(m_alert).showsSuppression)
            rt::send(rt::send<Obj>(m_alert, "suppressionButton"_sel), "setState:"_sel,
                     std::int64_t(checked ? 1 : 0));
    }
    bool isClosed() const override { return data(m_alert).closed; }

private:
    rt::Id m_alert;
};

std::int64_t runModal(rt::Id self, rt::Sel)
{
    // A button's action or the presenter may drop the last other reference to the alert; this one
    // keeps the object, and the state d refers to, alive until the return.
    const Obj keep(self);
    AlertData &d = data(self);
    // Guarantees a button at index 0 for the presenter and for the fallback below. It stays in the
    // list for later runs.
    if (d.buttons.empty())
        addButton(self, {}, str("OK"));
    // Has to be set before the presenter runs, since buttonPressed discards presses while it is
    // false.
    d.running = true;
    d.closed = false;
    d.response = 0;
    AlertPresenter presenter;
    {
        // The presenter is copied under the lock and called after its release. It may run a nested
        // alert or install another presenter, and either would deadlock on this non-recursive
        // mutex.
        std::lock_guard lock(g_presenterMutex);
        presenter = g_presenter;
    }
    Session session(self);
    if (presenter) {
        presenter(session);
    } else {
        qCInfo(lcHostKit).noquote() << "alert without a presenter, answered with its first button:"
                                    << qstr(d.messageText);
        // If the first button has a target that does not close the alert, this leaves it open and
        // the run ends with kAbort.
        session.pressButton(0);
    }
    if (!d.closed) {
        // Left open: the answer the platform gives an aborted modal session.
        qCWarning(lcHostKit).noquote() << "alert was not closed by its presenter:" << qstr(d.messageText);
        d.response = kAbort;
    }
    d.running = false;
    return d.response;
}

// Plain fields use generated accessors; the two texts have setters of their own because they copy
// and replace nil.
HK_METHODS(kMethods, rt::def<&init>("init"), getter<g_alert, &AlertData::style>("alertStyle"),
           setter<g_alert, &AlertData::style>("setAlertStyle:"),
           getter<g_alert, &AlertData::messageText>("messageText"),
           rt::def<&setMessageText>("setMessageText:"),
           getter<g_alert, &AlertData::informativeText>("informativeText"),
           rt::def<&setInformativeText>("setInformativeText:"), rt::def<&addButton>("addButtonWithTitle:"),
           rt::def<&buttons>("buttons"),
           getter<g_alert, &AlertData::showsSuppression>("showsSuppressionButton"),
           setter<g_alert, &AlertData::showsSuppression>("setShowsSuppressionButton:"),
           getter<g_alert, &AlertData::showsHelp>("showsHelp"),
           setter<g_alert, &AlertData::showsHelp>("setShowsHelp:"),
           rt::def<&suppressionButton>("suppressionButton"), rt::def<&window>("window"),
           rt::def<&buttonPressed>("buttonPressed:"), rt::def<&runModal>("runModal"))

} // namespace

void registerAlertClasses()
{
    g_alertClass = rt::ClassBuilder("NSAlert", rt::rootClass())
                       .ivar<AlertData>("_hkAlert")
                       .methods(kMethods())
                       .registerClass();
    g_alert.bind(g_alertClass, "_hkAlert");
}

// Takes effect from the next runModal, as a run in progress works on its own copy. An empty
// function brings back the first-button fallback.
void setAlertPresenter(AlertPresenter presenter)
{
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}

} // namespace hk
