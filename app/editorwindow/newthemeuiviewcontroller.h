#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The in-window prompt that asks for a name (of a new, duplicated, imported or renamed theme, or of a
// template). Its view is laid over an area of the editor window and dims it; it takes itself away
// when the user confirms or cancels and reports the name, or the empty text for Cancel, exactly once.
// Return confirms, Escape cancels. Main thread only.
class NewThemeUIViewController final : public QWidget
{
    Q_OBJECT

public:
    // Why a name that would become a file name is refused, one reason each.
    static const QString kSlashAlert; // "Theme name may not contain “/”."
    static const QString kNulAlert;
    static const QString kDotsAlert; // "." and ".."

    explicit NewThemeUIViewController(QWidget *parent = nullptr);

    // Names the entered one must not equal, compared without regard to letter case.
    QStringList themeNames;
    QString oldName = QStringLiteral("Custom");
    QString message = QStringLiteral("Enter a new name for the color theme:");
    QString alertString = QStringLiteral("Theme name already exists.");
    QString emptyNameString = QStringLiteral("Theme name should not be empty.");
    // Set where the name becomes a file name: also refuses "/", NUL, "." and "..".
    bool refusesUnsafeFileNames = false;
    std::function<void(const QString &)> onCompletion;

    // Fills and styles the prompt from the properties; runs once (showIn runs it).
    void viewDidLoad();
    // Lays the prompt over `area`, covering it edge to edge while it shows.
    void showIn(QWidget *area);

    void btnActionOk();
    void btnActionCancel();

    QLabel *infoLabel = nullptr;
    QLineEdit *inputTextField = nullptr;
    QFrame *backgroundBoxView = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnOk = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void removeFromSuperview();
    void finish(const QString &name);

    bool m_loaded = false;
    bool m_finished = false;
};
