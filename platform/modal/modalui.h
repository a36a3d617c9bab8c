#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Modal alerts and open panels, reached through an interface so that code below the user
// interface links no widgets. The application installs the Qt implementation; tests install a
// responder that answers without a person.
namespace modal {

// Answers of an alert, as the platform numbers them.
constexpr int kFirstButton = 1000;
constexpr int kSecondButton = 1001;

// The icon an alert shows: a warning unless the alert only informs or reports a critical failure.
enum class AlertStyle { Warning, Informational, Critical };

struct AlertRequest
{
    QString title;
    QString firstButton;
    QString secondButton; // no second button when empty
    QString informativeText;
    AlertStyle style = AlertStyle::Warning;
    // Bring the application to the front, ahead of the application the user is in, before the
    // alert shows (for an alert of an application that has no window in front, such as the helper).
    bool activatesApplication = false;
};

struct OpenPanelRequest
{
    QString message;
    QString directory; // where the panel opens; empty for the default
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    // Whether an entry can be selected (greyed out otherwise). Empty: every entry.
    std::function<bool(const QString &path)> shouldEnable;
    // Called on the chosen entry before the panel closes; false keeps the panel open.
    std::function<bool(const QString &path)> validate;
    QString title;  // the window's title; the message when empty
    QString prompt; // the confirming button's text; the platform's when empty
    bool canCreateDirectories = true;
    // Several entries may be chosen (runOpenPanelMultiple).
    bool allowsMultipleSelection = false;
    // Extensions without the dot, compared without regard to case; empty: any file.
    QStringList allowedFileTypes;
};

// Receives the chosen path, or none when the panel was cancelled.
using OpenPanelCompletion = std::function<void(std::optional<QString> chosen)>;

struct SavePanelRequest
{
    QString message;
    QString directory;            // where the panel opens; empty for the default
    QString nameFieldStringValue; // the name the field starts with
    QStringList allowedFileTypes; // extensions without the dot; the first is added when missing
    bool allowsOtherFileTypes = false;
    bool canCreateDirectories = true;
    bool extensionHidden = false;
    bool canSelectHiddenExtension = false;
};

// Whether the path's extension is one of `types` (without regard to case); any path when empty.
bool hasAllowedFileType(const QString &path, const QStringList &types);

class ModalUI
{
public:
    virtual ~ModalUI() = default;
    virtual int runAlert(const AlertRequest &request) = 0;
    // The chosen path, or none when the panel was cancelled.
    virtual std::optional<QString> runOpenPanel(const OpenPanelRequest &request) = 0;
    // The panel begun without waiting: the completion runs when it closes. By default it runs the
    // panel in place and completes at once.
    virtual void beginOpenPanel(const OpenPanelRequest &request, OpenPanelCompletion completion)
    {
        completion(runOpenPanel(request));
    }
    // The chosen paths in their order, or none when cancelled. Unless overridden: one path at most.
    virtual std::optional<QStringList> runOpenPanelMultiple(const OpenPanelRequest &request);
    // The chosen place to write, or none when cancelled. Unless overridden: cancelled.
    virtual std::optional<QString> runSavePanel(const SavePanelRequest &request);
};

// The installed implementation; not owned. Null until one is installed.
ModalUI *instance();
void install(ModalUI *ui);

// Through the installed implementation; without one, logs and answers the first button / none.
int runAlert(const AlertRequest &request);
std::optional<QString> runOpenPanel(const OpenPanelRequest &request);
void beginOpenPanel(const OpenPanelRequest &request, OpenPanelCompletion completion);
std::optional<QStringList> runOpenPanelMultiple(const OpenPanelRequest &request);
std::optional<QString> runSavePanel(const SavePanelRequest &request);

} // namespace modal
