/*
 * Runs the alert as a two-mode widget: a picture with a settings hint first, then a tutorial page
 * with a terminal repair. The constructor builds the layout, puts the web view into it and fills
 * in the texts, in that order, since each step uses what the one before created.
 * showingTerminalWindowView holds the mode; updateAlertContent turns it into titles, buttons and
 * visibility, and checkNowAction reads it to choose what its button does. Authorisation, quitting
 * and process details come from the PermissionServices passed in. The repair runs on a pool thread
 * with copied values, because the window closes without waiting for it.
 */
#include "appmanagementalertviewcontroller.h"

#include "modal/modalui.h"
#include "namedimages.h"
#include "utility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace {

// One value for the whole process, returned by reference so that the setter and the reader share
// it. It is created on first use.
QString &tutorialOverride()
{
    static QString url;
    return url;
}

constexpr char kDefaultTutorialURL[] = "https://veltrosa.com/tutorials/terminal-permissions/embed";

// $1 the owner, $2 the process to end, $3 the executable to start again, then the folders.
// Constant: no path, name or number ever becomes part of the code.
constexpr char kTerminalRepairScript[] = "owner=\"$1\"; pid=\"$2\"; app=\"$3\"; shift 3; status=0\n"
                                         "for folder in \"$@\"; do\n"
                                         "  sudo chown -R -- \"$owner\" \"$folder\" || status=1\n"
                                         "  sudo chmod -R 0775 -- \"$folder\" || status=1\n"
                                         "done\n"
                                         "kill -- \"$pid\"\n"
                                         "sleep 2\n"
                                         "setsid -- \"$app\" </dev/null >/dev/null 2>&1 &\n"
                                         "exit $status\n";

// The result becomes the owner argument of chown, which takes a name or a number. A user without a
// passwd entry is therefore passed as, say, "1000".
QString currentUserName()
{
    // getpwuid returns storage that a later call may overwrite, so the name is copied at once.
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::getuid());
}

} // namespace

AppManagementAlertViewController::AppManagementAlertViewController(PermissionServices services,
                                                                   QWidget *parent)
    : QWidget(parent), quitButton(new QPushButton(QStringLiteral("Quit"), this)),
      continueButton(new QPushButton(QStringLiteral("Continue"), this)),
      checkNowButton(new QPushButton(this)), logoImageView(new QLabel(this)), imageView(new QLabel(this)),
      infoTextField(new QLabel(this)), titleTextField(new QLabel(this)), m_services(std::move(services))
{
    infoTextField->setWordWrap(true);
    // A fixed size also sets the minimum size, which setUpTutorialWebView later copies to the web
    // view. Scaled contents stretch the picture to exactly 480 by 300.
    imageView->setFixedSize(480, 300);
    imageView->setScaledContents(true);
    logoImageView->setPixmap(
        namedimages::pixmap(QStringLiteral("AppManagement")).scaled(48, 48, Qt::KeepAspectRatio));

    auto *header = new QHBoxLayout;
    header->addWidget(logoImageView);
    header->addWidget(titleTextField, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(quitButton);
    buttons->addStretch(1);
    buttons->addWidget(checkNowButton);
    buttons->addWidget(continueButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(imageView, 1);
    layout->addWidget(infoTextField);
    layout->addLayout(buttons);

    connect(quitButton, &QPushButton::clicked, this, &AppManagementAlertViewController::quitButtonAction);
    connect(continueButton, &QPushButton::clicked, this,
            &AppManagementAlertViewController::continueNowAction);
    connect(checkNowButton, &QPushButton::clicked, this, &AppManagementAlertViewController::checkNowAction);
    // Comes last: it looks up imageView in the finished layout and writes to the labels and
    // buttons made above.
    viewDidLoad();
}

AppManagementAlertViewController::~AppManagementAlertViewController() = default;

// The web view must exist before it is loaded, and before updateAlertContent shows or hides it.
// The page loads at once, although it is hidden in the first mode, so a tutorial URL set later
// does not reach this alert.
void AppManagementAlertViewController::viewDidLoad()
{
    showingTerminalWindowView = false;
    setUpTutorialWebView();
    loadTutorialVideo();
    updateAlertContent();
}

void AppManagementAlertViewController::setUpTutorialWebView()
{
    webView = new QWebEngineView(this);
    QWebEngineSettings *settings = webView->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Pinned over the picture it takes the place of.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    // The index has to be read before imageView leaves the layout. The container then goes in at
    // the same place, between the header and the text, with the same stretch of 1.
    const int at = layout->indexOf(imageView);
    auto *stack = new QWidget(this);
    auto *stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    layout->removeWidget(imageView);
    imageView->setParent(stack);
    stackLayout->addWidget(imageView);
    stackLayout->addWidget(webView);
    layout->insertWidget(at, stack, 1);
    webView->setMinimumSize(imageView->minimumSize());
}

void AppManagementAlertViewController::loadTutorialVideo()
{
    webView->load(QUrl(tutorialVideoURL()));
}

// Can be called again at any time: both branches set every text and visibility that differs
// between the modes, so nothing is left over from the previous one. After changing
// showingTerminalWindowView, call this to make the change visible.
void AppManagementAlertViewController::updateAlertContent()
{
    if (showingTerminalWindowView) {
        window()->setWindowTitle(QStringLiteral("Authorization Failed"));
        m_imageName = QStringLiteral("TerminalWindowHelp");
        imageView->hide();
        webView->show();
        continueButton->hide();
        // Shown: this button is the only way to start the repair this mode offers.
        checkNowButton->setText(QStringLiteral("Open Terminal"));
        checkNowButton->show();
        infoTextField->setText(
            QStringLiteral("Please follow the steps in this video to grant yourself read & write "
                           "permissions to the Logic Pro resource files."));
    } else {
        window()->setWindowTitle(QStringLiteral("Permission Issue"));
        m_imageName = QStringLiteral("AppManagementPref");
        imageView->show();
        webView->hide();
        continueButton->show();
        checkNowButton->setText(QStringLiteral("Check Now"));
        checkNowButton->show();
        infoTextField->setText(QStringLiteral(
            "Please enable Tintora in your App Management settings under Privacy & security."));
    }
    // Copies the title set in the branch above, so the label and the window always agree after a
    // call.
    titleTextField->setText(window()->windowTitle());
    imageView->setPixmap(namedimages::pixmap(m_imageName));
}

// The first mode opens the system settings and leaves the alert open. The second starts the repair
// and closes the window.
void AppManagementAlertViewController::checkNowAction()
{
    if (!showingTerminalWindowView) {
        m_services.ShowAppManagementSystemPref();
        return;
    }
    // Gathered here; the background task touches no window.
    const QStringList folders = Utility::sharedInstance().getLogicResourceFolder();
    const qint64 pid = m_services.processIdentifier();
    const QString executable = m_services.executablePath();
    // The task captures copies and calls a static method, so it does not depend on this widget,
    // which may be gone before the repair ends. Its result is dropped here; a failure shows up
    // only on standard output.
    QThreadPool::globalInstance()->start(
        [folders, pid, executable] { runTerminalPermissionFix(folders, pid, executable); });
    window()->close();
}

// Runs off the UI thread and must stay free of widget access. The script keeps going when one
// folder fails and remembers that in its exit status. It ends the given process in either case, so
// the restart does not depend on every folder having been changed.
bool AppManagementAlertViewController::runTerminalPermissionFix(const QStringList &folders,
                                                                qint64 processIdentifier,
                                                                const QString &executable)
{
    QString errorDescription;
    int errorCode = 0;
    // The order must match the script's $1, $2 and $3. With "1000", 4711, "/opt/app" and the
    // folders "/a" and "/b", "shift 3" drops the first three and the loop sees "/a" and "/b".
    // Passing them as arguments keeps spaces and quotes in a path from being read as shell code.
    const QStringList arguments =
        QStringList{currentUserName(), QString::number(processIdentifier), executable} + folders;
    const bool ok =
        Utility::sharedInstance().runShellScript(QString::fromLatin1(kTerminalRepairScript), arguments,
                                                 nullptr, &errorDescription, &errorCode, false, true);
    if (!ok) {
        const QByteArray line =
            (QStringLiteral("Error in changing permissions : ") + errorDescription).toLocal8Bit();
        std::fprintf(stdout, "%s\n", line.constData());
        // Flushed because output to a pipe or file is buffered, and the script ends this process
        // soon when it does run.
        std::fflush(stdout);
    }
    return ok;
}

// Quit changes nothing here. Fixed closes the whole window. NotFixed moves to the terminal mode,
// which hides the Continue button, and no method here moves back to the first mode.
void AppManagementAlertViewController::continueNowAction()
{
    switch (m_services.askToAuthorize()) {
    case PermissionServices::Authorization::Quit:
        return;
    case PermissionServices::Authorization::Fixed:
        // Closes the enclosing window; close() on this widget alone would only hide the content
        // inside it.
        window()->close();
        return;
    case PermissionServices::Authorization::NotFixed:
        showingTerminalWindowView = true;
        updateAlertContent();
        return;
    }
}

void AppManagementAlertViewController::quitButtonAction()
{
    m_services.quit();
}

// QWidget's own handler ignores the press, and Qt would then pass it on to the parent widget.
void AppManagementAlertViewController::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// The first non-empty value wins: the override, then the environment, then the built-in page. An
// environment variable that is set but empty counts as unset.
QString AppManagementAlertViewController::tutorialVideoURL()
{
    if (!tutorialOverride().isEmpty())
        return tutorialOverride();
    const QString fromEnvironment = qEnvironmentVariable("TINTORA_TUTORIAL_URL");
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultTutorialURL) : fromEnvironment;
}

void AppManagementAlertViewController::setTutorialVideoURL(const QString &url)
{
    tutorialOverride() = url;
}

AppManagementWindowController::AppManagementWindowController(PermissionServices services) : m_content(nullptr)
{
    // Closing deletes the window together with its content, so create it with new and do not keep
    // a plain pointer to it past the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The parent has to be given here: the content sets window()'s title while it is being
    // constructed, and only with this parent does window() mean this object.
    m_content = new AppManagementAlertViewController(std::move(services), this);
    layout->addWidget(m_content);
    windowDidLoad();
}

AppManagementWindowController::~AppManagementWindowController() = default;

// Changing window flags hides a widget that is already visible, so this runs from the constructor,
// before the window can be shown.
void AppManagementWindowController::windowDidLoad()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
