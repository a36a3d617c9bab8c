#pragma once

#include "foundation/result.h"
#include "shortcutrecorder.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class UserDefaults;

// The content of the shortcut settings window: the launch and toggle hot keys, each with a
// recorder whose changes go at once into the helper's defaults and out as a change notice.
class PreferencesViewController final : public QWidget, public ShortcutRecorderDelegate
{
    Q_OBJECT

public:
    // helperDefaults is not owned and outlives the view.
    explicit PreferencesViewController(UserDefaults &helperDefaults, QWidget *parent = nullptr);
    ~PreferencesViewController() override;

    // The interface's outlets, connected by the window factory.
    QPointer<QLabel> launchTitleLabel;
    QPointer<ShortcutRecorder> launchRecorder;
    QPointer<QLabel> toggleTitleLabel;
    QPointer<ShortcutRecorder> toggleRecorder;

    void viewDidLoad();
    void updateUI();
    void closeButtonAction(QPushButton *sender);
    QPushButton *closeButton() const { return m_closeButton; }

    bool recorderCanRecordShortcut(ShortcutRecorder &recorder, const RecordedShortcut &shortcut) override;
    void recorderDidBeginRecording(ShortcutRecorder &recorder) override;
    void recorderDidEndRecording(ShortcutRecorder &recorder) override;

private:
    friend std::unique_ptr<class PreferencesWindowController>
    makePreferencesWindowController(UserDefaults &helperDefaults);

    void loadLaunchShortcut();
    void loadToggleShortcut();
    Result<void> saveLaunchShortcut(const RecordedShortcut &shortcut);
    Result<void> saveToggleShortcut(const RecordedShortcut &shortcut);
    Result<void> clearLaunchShortcut();
    Result<void> clearToggleShortcut();
    void launchRecorderDidChange(ShortcutRecorder &recorder);
    void toggleRecorderDidChange(ShortcutRecorder &recorder);

    UserDefaults &m_helperDefaults;
    QPushButton *m_closeButton = nullptr;
};

// Owns the settings window; made once by the factory and kept for the life of the helper.
class PreferencesWindowController final : public QObject
{
    Q_OBJECT

public:
    explicit PreferencesWindowController(std::unique_ptr<QWidget> window);
    ~PreferencesWindowController() override;

    // Shows the window in front and refreshes the recorders from the defaults.
    void show();
    QWidget *window() const { return m_window.get(); }
    PreferencesViewController *contentViewController() const { return m_content; }

private:
    friend std::unique_ptr<PreferencesWindowController> makePreferencesWindowController(UserDefaults &);

    std::unique_ptr<QWidget> m_window;
    QPointer<PreferencesViewController> m_content;
};

// The settings window as its one scene: the window, its view with the two captions, the two
// recorders and the close button, the outlets connected and the view loaded.
std::unique_ptr<PreferencesWindowController> makePreferencesWindowController(UserDefaults &helperDefaults);
