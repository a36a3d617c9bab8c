/*
 * A prompt that covers a host widget, dims it and asks for a theme name. The caller sets the
 * texts, taken names and completion, then calls showIn, which loads the controls once and keeps
 * the prompt at the host's size. OK checks the text and leaves the prompt open on a refusal. An
 * accepted name or a cancel ends in finish, which detaches the prompt and reports, an empty name
 * meaning cancel. A finished prompt ignores both buttons, so each one serves a single question.
 */
#include "newthemeuiviewcontroller.h"

#include "editorcolors.h"
#include "utility.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

const QString NewThemeUIViewController::kSlashAlert = QStringLiteral("Theme name may not contain “/”.");
const QString NewThemeUIViewController::kNulAlert =
    QStringLiteral("Theme name may not contain a null character.");
const QString NewThemeUIViewController::kDotsAlert = QStringLiteral("Theme name may not be “.” or “..”.");

namespace {

void alert(const QString &message)
{
    Utility::sharedInstance().showAlert(QString(), QStringLiteral("OK"), QString(), message);
}

// A theme name becomes a file name: a separator or NUL would leave the theme folder or cut the
// name, and "." and ".." name folders. Each refusal says which; none for a name that is safe.
std::optional<QString> unsafeFileNameReason(const QString &name)
{
    // Only these two exact names are refused here; a name such as "..a" passes.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return NewThemeUIViewController::kDotsAlert;
    if (name.contains(QLatin1Char('/')))
        return NewThemeUIViewController::kSlashAlert;
    if (name.contains(QChar(u'\0')))
        return NewThemeUIViewController::kNulAlert;
    return std::nullopt;
}

// The colour is written with its alpha (HexArgb), a form that style sheets accept.
QString buttonStyle()
{
    return QStringLiteral("QPushButton { background-color: %1; color: white; border-radius: 5px;"
                          " padding: 3px 14px; }")
        .arg(editorcolors::namePromptBezel().name(QColor::HexArgb));
}

} // namespace

NewThemeUIViewController::NewThemeUIViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewThemeUIViewController"));
    backgroundBoxView = new QFrame(this);
    backgroundBoxView->setObjectName(QStringLiteral("backgroundBoxView"));
    infoLabel = new QLabel(backgroundBoxView);
    inputTextField = new QLineEdit(backgroundBoxView);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), backgroundBoxView);
    btnOk = new QPushButton(QStringLiteral("OK"), backgroundBoxView);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOk);
    auto *box = new QVBoxLayout(backgroundBoxView);
    box->addWidget(infoLabel);
    box->addWidget(inputTextField);
    box->addLayout(buttons);
    backgroundBoxView->setFixedWidth(320);

    auto *centre = new QVBoxLayout(this);
    centre->addStretch();
    centre->addWidget(backgroundBoxView, 0, Qt::AlignHCenter);
    centre->addStretch();

    connect(btnOk, &QPushButton::clicked, this, &NewThemeUIViewController::btnActionOk);
    connect(btnCancel, &QPushButton::clicked, this, &NewThemeUIViewController::btnActionCancel);
    connect(inputTextField, &QLineEdit::returnPressed, this, &NewThemeUIViewController::btnActionOk);
}

void NewThemeUIViewController::viewDidLoad()
{
    // Loads once, so a second showIn keeps what was typed. The message and old name must be set
    // before the first showIn, as later changes are not picked up.
    if (m_loaded)
        return;
    m_loaded = true;
    infoLabel->setText(message);
    inputTextField->setText(oldName);

    QPalette box = backgroundBoxView->palette();
    box.setColor(QPalette::Window, editorcolors::namePromptBackground());
    box.setColor(QPalette::WindowText, Qt::white);
    backgroundBoxView->setPalette(box);
    // A child widget does not paint its palette background unless asked to, and the box would
    // otherwise show the dimmed area behind it.
    backgroundBoxView->setAutoFillBackground(true);
    btnCancel->setStyleSheet(buttonStyle());
    btnOk->setStyleSheet(buttonStyle());
}

void NewThemeUIViewController::showIn(QWidget *area)
{
    viewDidLoad();
    setParent(area);
    // The filter sits on the area because its resizes are delivered to it, not to this child. The
    // geometry set next covers the size it has now.
    area->installEventFilter(this);
    setGeometry(area->rect());
    // Needed after setParent, which hides a widget when it changes its parent.
    show();
    raise();
    inputTextField->setFocus();
    // With the old name selected, the first key typed replaces it.
    inputTextField->selectAll();
}

bool NewThemeUIViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Pinned to the covered area's edges.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only observed, so the area still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void NewThemeUIViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        btnActionCancel();
        // Returning here keeps Escape from travelling on to the parent widgets.
        return;
    }
    QWidget::keyPressEvent(event);
}

void NewThemeUIViewController::paintEvent(QPaintEvent *)
{
    // Dims what lies beneath.
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.4f));
}

void NewThemeUIViewController::btnActionOk()
{
    if (m_finished)
        return;
    // Exactly as typed: a name of spaces is a name.
    const QString name = inputTextField->text();
    // An empty name would read as a cancel in the completion, so it is refused.
    if (name.isEmpty()) {
        alert(emptyNameString);
        return;
    }
    if (refusesUnsafeFileNames) {
        if (const std::optional<QString> reason = unsafeFileNameReason(name)) {
            alert(*reason);
            return;
        }
    }
    // Case is ignored: with "Ember" taken, "ember" is refused too. An unchanged old name is also
    // refused if the caller lists it among the taken names.
    for (const QString &taken : themeNames) {
        if (name.compare(taken, Qt::CaseInsensitive) == 0) {
            alert(alertString);
            return;
        }
    }
    finish(name);
}

void NewThemeUIViewController::btnActionCancel()
{
    if (m_finished)
        return;
    inputTextField->setText(QString());
    finish(QString());
}

void NewThemeUIViewController::removeFromSuperview()
{
    // The filter is removed while the parent is still known, since setParent(nullptr) below
    // forgets it. From then on no parent deletes the prompt, so its holder must.
    if (QWidget *area = parentWidget())
        area->removeEventFilter(this);
    hide();
    setParent(nullptr);
}

void NewThemeUIViewController::finish(const QString &name)
{
    // Set before anything else, so a button signal arriving during the removal or the completion
    // cannot report a second time.
    m_finished = true;
    removeFromSuperview();
    // A copy, called last: the completion may release this prompt.
    const std::function<void(const QString &)> completion = onCompletion;
    if (completion)
        completion(name);
}
