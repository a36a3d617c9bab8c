#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

// A hot-key combination as the settings window stores it: a 16-bit virtual key code and the
// modifier keys, with no characters.
struct RecordedShortcut
{
    std::uint16_t keyCode = 0;
    Qt::KeyboardModifiers modifierFlags;
    // The modifiers as a Carbon mask (Command, Shift, Option, Control bits).
    std::uint32_t carbonModifiers() const;
    bool operator==(const RecordedShortcut &) const = default;
};

class ShortcutRecorder;

// Asked whether a recorded shortcut may be kept, and told when a recording begins and ends.
class ShortcutRecorderDelegate
{
public:
    virtual ~ShortcutRecorderDelegate() = default;
    virtual bool recorderCanRecordShortcut(ShortcutRecorder &recorder, const RecordedShortcut &shortcut) = 0;
    virtual void recorderDidBeginRecording(ShortcutRecorder &recorder) = 0;
    virtual void recorderDidEndRecording(ShortcutRecorder &recorder) = 0;
};

// Shows a shortcut, records the next combination pressed and offers to clear it. The pressed key
// is taken by its native scan code and mapped through the hot-key key table, so a recording is
// independent of the keyboard layout; every key but the modifier and lock keys can be taken.
// While recording the keyboard is grabbed, which outranks the helper's own hot-key grabs (they do
// not fire, and the press comes here). Escape alone cancels.
class ShortcutRecorder final : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void(ShortcutRecorder &)>;

    explicit ShortcutRecorder(QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    // Setting the value from code sends no action.
    void setValue(std::optional<RecordedShortcut> value);
    const std::optional<RecordedShortcut> &value() const { return m_value; }

    // The action is sent to the target when the value changes through the user (recorded or cleared).
    void setTarget(QObject *target, Action action);
    void setDelegate(ShortcutRecorderDelegate *delegate) { m_delegate = delegate; }
    ShortcutRecorderDelegate *delegate() const { return m_delegate; }

    void beginRecording();
    void cancelRecording();
    bool isRecording() const { return m_recording; }

    // What the control shows: the combination, or a hint when it is empty or recording.
    QString displayText() const;
    QPushButton *recordButton() const { return m_recordButton; }
    QToolButton *clearButton() const { return m_clearButton; }

    // A key press by its X keycode and X modifier state as a shortcut, or none for a keycode
    // outside the X range. Lock, NumLock and other modifiers do not count.
    static std::optional<RecordedShortcut> shortcutFromNativeKey(std::uint32_t scanCode,
                                                                 std::uint32_t nativeModifiers);
    // Whether a key (as Qt names its keysym) is a modifier or lock key, which is no shortcut alone.
    static bool isModifierKey(int qtKey);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void endRecording();
    void clear();
    void sendAction();
    void refresh();

    std::optional<RecordedShortcut> m_value;
    QPointer<QObject> m_target;
    Action m_action;
    ShortcutRecorderDelegate *m_delegate = nullptr;
    bool m_recording = false;
    QPushButton *m_recordButton = nullptr;
    QToolButton *m_clearButton = nullptr;
};
