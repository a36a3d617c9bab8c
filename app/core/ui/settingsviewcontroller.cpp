/*
 * Edits the stored Logic Pro path in a panel placed in a container widget. showInContainer creates
 * the view, the constructor loads the saved or default path, and every edit or browse recomputes
 * whether Save is enabled. Saving asks first, then stores the path, relaunches the application and
 * closes the panel. Closing hides the container, detaches the view and schedules its deletion, so
 * a caller must not use the returned pointer beyond that.
 */
#include "settingsviewcontroller.h"

#include "browsebutton.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "relaunch.h"
#include "utility.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

namespace {

const QString kLogicProPathKey = QStringLiteral("LogicProPath");

// For a directory, such as an application bundle, X_OK means that it may be searched, so this
// passes for folders as well as for program files.
bool isExecutable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

} // namespace

SettingsViewController::SettingsViewController(QWidget *parent)
    : QWidget(parent), m_headerLabel(new QLabel(QStringLiteral("Settings"), this)),
      m_headerSeparatorLine(new QFrame(this)),
      m_logicProLabel(new QLabel(QStringLiteral("Logic Pro Path"), this)),
      m_logicProPathTextField(new QLineEdit(this)),
      m_saveButton(new QPushButton(QStringLiteral("Save"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this)),
      m_crossButton(new QPushButton(QStringLiteral("\u2715"), this)),
      m_browseButton(new BrowseButton(QStringLiteral("Browse"), this))
{
    setAutoFillBackground(true);
    m_headerSeparatorLine->setFrameShape(QFrame::HLine);
    m_crossButton->setFlat(true);

    auto *header = new QHBoxLayout;
    header->addWidget(m_headerLabel, 1);
    header->addWidget(m_crossButton);
    auto *path = new QHBoxLayout;
    path->addWidget(m_logicProPathTextField, 1);
    path->addWidget(m_browseButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_headerSeparatorLine);
    layout->addWidget(m_logicProLabel);
    layout->addLayout(path);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_browseButton, &QPushButton::clicked, this, &SettingsViewController::browseAction);
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsViewController::saveAction);
    connect(m_cancelButton, &QPushButton::clicked, this, &SettingsViewController::closeButtonAction);
    connect(m_crossButton, &QPushButton::clicked, this, &SettingsViewController::closeButtonAction);
    // textEdited reports the user's edits but not setText, which is why viewDidLoad and
    // browseAction call updateSaveButton themselves.
    connect(m_logicProPathTextField, &QLineEdit::textEdited, this,
            &SettingsViewController::controlTextDidChange);
    viewDidLoad();
}

SettingsViewController::~SettingsViewController() = default;

SettingsViewController *SettingsViewController::showInContainer(QWidget *childViewContainerView,
                                                                PreviewModel *previewModel)
{
    auto *view = new SettingsViewController(childViewContainerView);
    // Set after construction, so viewDidLoad cannot use it yet.
    view->previewModel = previewModel;
    auto *layout = childViewContainerView->layout();
    // A layout the container already has is reused with its own margins and spacing; a new one
    // lets the view reach the container's edges.
    if (!layout) {
        layout = new QVBoxLayout(childViewContainerView);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(view);
    view->show();
    childViewContainerView->show();
    childViewContainerView->raise();
    return view;
}

void SettingsViewController::viewDidLoad()
{
    // The starting path, saved or default, becomes the one updateSaveButton compares with, so an
    // untouched field leaves Save disabled.
    const QString saved = UserDefaults::standard().string(kLogicProPathKey);
    // The first standard place of the host.
    m_oldLogicProPath = saved.isEmpty() ? standardpaths::applications() + QLatin1Char('/') +
                                              QLatin1String(kDefaultLogicProPath)
                                        : saved;
    m_logicProPathTextField->setText(m_oldLogicProPath);
    updateSaveButton();
}

void SettingsViewController::controlTextDidChange()
{
    updateSaveButton();
}

void SettingsViewController::updateSaveButton()
{
    // Disabled first, so each early return leaves it that way. Only a changed, non-empty path that
    // passes the access test reaches the version check.
    m_saveButton->setEnabled(false);
    const QString path = m_logicProPathTextField->text();
    if (path == m_oldLogicProPath || path.isEmpty() || !isExecutable(path))
        return;
    // Once start-up settled the host, this only examines the bundle.
    m_saveButton->setEnabled(Utility::sharedInstance().isSupportedLogicProVersion(path));
}

void SettingsViewController::browseAction()
{
    const std::optional<QString> path = Utility::sharedInstance().browsePath();
    // No path or an empty one keeps the text already in the field.
    if (path && !path->isEmpty())
        m_logicProPathTextField->setText(*path);
    updateSaveButton();
}

void SettingsViewController::saveAction()
{
    Utility &utility = Utility::sharedInstance();
    const QString path = m_logicProPathTextField->text();
    // The path may have vanished since the button was enabled.
    if (!QFileInfo::exists(path)) {
        utility.showAlert(
            QString(), QStringLiteral("Ok"), QString(),
            QStringLiteral("The specified Logic Pro path does not exist. Please enter a valid path."));
        m_logicProPathTextField->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int answer = utility.showAlert(
        QStringLiteral("Restart Required"), QStringLiteral("Restart Now"), QStringLiteral("Cancel"),
        QStringLiteral(
            "You have changed the Logic Pro path. Please restart the app for the changes to take effect."));
    // Any answer but Restart Now stores nothing and leaves the view open with the edited path.
    if (answer != modal::kFirstButton)
        return;
    if (!UserDefaults::standard().setObject(kLogicProPathKey, PlistValue(path))) {
        // A restart would come back on the old host and look as if the change had been taken: the
        // view stays open with the path still in the field.
        qWarning().noquote() << "cannot store the Logic Pro path in" << UserDefaults::standard().filePath();
        return;
    }
    // Comes after the store, since a new process can only pick up what is already written. The
    // quit it asks for takes effect once control is back in the event loop, so the line below
    // still runs.
    relaunch::relaunchApplication();
    closeButtonAction();
}

void SettingsViewController::closeButtonAction()
{
    // Must come before setParent(nullptr), after which parentWidget() no longer gives the
    // container.
    if (QWidget *container = parentWidget())
        container->hide();
    hide();
    // The container keeps no view once closed; deleted after the action that closed it returns.
    setParent(nullptr);
    deleteLater();
}

void SettingsViewController::mousePressEvent(QMouseEvent *event)
{
    // An accepted event goes no further; QWidget's default would ignore it and pass the click on
    // to the container behind.
    event->accept();
}

void SettingsViewController::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void SettingsViewController::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
