/*
 * Implements a control that captures one key combination and reports it. A click on the record
 * button starts a recording, which grabs the keyboard; keyPressEvent then cancels, waits for more
 * or takes the key, after asking the delegate. Two channels lead out: the delegate hears of the
 * beginning and end of a recording, and the action fires only when the user records or clears a
 * value. Every change of value or recording state is followed by refresh, which derives both
 * buttons from those two fields.
 */
#include "shortcutrecorder.h"

#include "hotkeys/keytable.h"
#include "shortcutdefaults.h"
#include "statusbarcontroller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

// Each Qt flag is tested by itself, so Meta with Shift gives kCmdKey | kShiftKey, and flags
// without a counterpart here, such as the keypad flag, are dropped.
std::uint32_t RecordedShortcut::carbonModifiers() const
{
    std::uint32_t carbon = 0;
    if (modifierFlags & Qt::MetaModifier)
        carbon |= hotkeys::kCmdKey;
    if (modifierFlags & Qt::ShiftModifier)
        carbon |= hotkeys::kShiftKey;
    if (modifierFlags & Qt::AltModifier)
        carbon |= hotkeys::kOptionKey;
    if (modifierFlags & Qt::ControlModifier)
        carbon |= hotkeys::kControlKey;
    return carbon;
}

ShortcutRecorder::ShortcutRecorder(QWidget *parent) : QWidget(parent)
{
    m_recordButton = new QPushButton(this);
    m_recordButton->setCheckable(false);
    m_clearButton = new QToolButton(this);
    m_clearButton->setText(QStringLiteral("\u2715"));
    m_clearButton->setToolTip(QStringLiteral("Clear"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_recordButton, 1);
    layout->addWidget(m_clearButton);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_recordButton, &QPushButton::clicked, this, [this] {
        if (m_recording)
            cancelRecording();
        else
            beginRecording();
    });
    connect(m_clearButton, &QToolButton::clicked, this, &ShortcutRecorder::clear);
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // The delegate may already be gone; only the grab is given back.
    if (m_recording)
        releaseKeyboard();
}

void ShortcutRecorder::setValue(std::optional<RecordedShortcut> value)
{
    m_value = value;
    refresh();
}

void ShortcutRecorder::setTarget(QObject *target, Action action)
{
    m_target = target;
    m_action = std::move(action);
}

void ShortcutRecorder::beginRecording()
{
    if (m_recording)
        return;
    // Set before the delegate is called, so that a nested beginRecording from the callback returns
    // at once.
    m_recording = true;
    if (m_delegate)
        m_delegate->recorderDidBeginRecording(*this);
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    refresh();
}

void ShortcutRecorder::cancelRecording()
{
    if (m_recording)
        endRecording();
}

void ShortcutRecorder::endRecording()
{
    // The flag falls first, so a cancelRecording made from the delegate's callback does nothing.
    // The delegate is told last, when the keyboard is already released and the button shows the
    // value again.
    m_recording = false;
    releaseKeyboard();
    refresh();
    if (m_delegate)
        m_delegate->recorderDidEndRecording(*this);
}

void ShortcutRecorder::clear()
{
    // Ending the recording first gives the delegate its end notice before the action announces the
    // empty value.
    if (m_recording)
        endRecording();
    m_value.reset();
    refresh();
    sendAction();
}

void ShortcutRecorder::sendAction()
{
    // The target is a guarded pointer that turns null when its object is destroyed, so an action
    // bound to a deleted receiver is not run.
    if (m_target && m_action)
        m_action(*this);
}

std::optional<RecordedShortcut> ShortcutRecorder::shortcutFromNativeKey(std::uint32_t scanCode,
                                                                        std::uint32_t nativeModifiers)
{
    const std::optional<std::uint16_t> keyCode = hotkeys::keyCodeForX11Keycode(scanCode);
    if (!keyCode)
        return std::nullopt;
    return RecordedShortcut{*keyCode,
                            modifierFlagsFromCarbon(hotkeys::carbonFromX11Modifiers(nativeModifiers))};
}

bool ShortcutRecorder::isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (!m_recording) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Masking leaves out flags such as the keypad's, so they cannot keep a plain Escape from
    // cancelling. Escape with one of these four modifiers goes on below as an ordinary key.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        endRecording();
        return;
    }
    // A modifier or lock key alone (whichever physical key the layout puts it on) leaves the
    // recording open; any other key is taken.
    if (isModifierKey(event->key()))
        return;
    const std::optional<RecordedShortcut> shortcut =
        shortcutFromNativeKey(event->nativeScanCode(), event->nativeModifiers());
    if (!shortcut)
        return;
    // A refusal leaves the recording open and the old value in place, so the user can try another
    // combination. Without a delegate every mapped key is accepted.
    if (m_delegate && !m_delegate->recorderCanRecordShortcut(*this, *shortcut))
        return;
    // The value must be in place before sendAction, because the receiver gets only the recorder
    // and reads the value from it.
    m_value = shortcut;
    refresh();
    sendAction();
    // Ends after the action, so the keyboard stays grabbed while the receiver handles the change.
    // The refresh inside endRecording is the one that shows the new shortcut, as displayText gives
    // the hint while recording.
    endRecording();
}

void ShortcutRecorder::hideEvent(QHideEvent *event)
{
    // A window closed while recording must not leave the keyboard grabbed or the hot keys paused.
    cancelRecording();
    QWidget::hideEvent(event);
}

QString ShortcutRecorder::displayText() const
{
    if (m_recording)
        return QStringLiteral("Type Shortcut");
    if (!m_value)
        return QStringLiteral("Record Shortcut");
    const QKeySequence sequence =
        StatusBarController::shortcutSequence(m_value->keyCode, m_value->carbonModifiers());
    if (!sequence.isEmpty())
        return sequence.toString(QKeySequence::NativeText);
    // Keys without a menu character: as Qt names the key, or its stored code for a key it has no
    // name for.
    if (const hotkeys::KeyEntry *entry = hotkeys::entryForKeyCode(m_value->keyCode))
        return QKeySequence(QKeyCombination::fromCombined(entry->qtKey | m_value->modifierFlags.toInt()))
            .toString(QKeySequence::NativeText);
    QString text =
        QKeySequence(QKeyCombination(m_value->modifierFlags, Qt::Key_A)).toString(QKeySequence::NativeText);
    text.chop(1);
    return text + QStringLiteral("Key %1").arg(m_value->keyCode);
}

void ShortcutRecorder::refresh()
{
    m_recordButton->setText(displayText());
    // Stays enabled while recording even with no value, since clear also ends a recording.
    m_clearButton->setEnabled(m_value.has_value() || m_recording);
}
