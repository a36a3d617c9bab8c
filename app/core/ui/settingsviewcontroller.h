#pragma once

#include <QPointer>
#include <QWidget>

class PreviewModel;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings view over the editor window's content: the host path in a field, a browse button,
// and a save button that is enabled only for another path to a supported host. Saving stores the
// path and starts the application again, since the host is settled once at start-up.
class SettingsViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsViewController)

public:
    explicit SettingsViewController(QWidget *parent = nullptr);
    ~SettingsViewController() override;

    // What the editor's showSettingsDialog does: a new view for `previewModel`, pinned to the four
    // edges of the container, which is made visible. The container owns the view.
    static SettingsViewController *showInContainer(QWidget *childViewContainerView,
                                                   PreviewModel *previewModel);

    static constexpr const char *kDefaultLogicProPath = "Logic Pro.app";

    PreviewModel *previewModel = nullptr; // set by the editor; not used here

    QLineEdit *logicProPathTextField() const { return m_logicProPathTextField; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *crossButton() const { return m_crossButton; }
    QPushButton *browseButton() const { return m_browseButton; }
    QString oldLogicProPath() const { return m_oldLogicProPath; }

    void browseAction();
    void saveAction();
    void closeButtonAction();

protected:
    // Presses on the view stay here: none reaches the editor below.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void viewDidLoad();
    void controlTextDidChange();
    void updateSaveButton();

    QLabel *m_headerLabel = nullptr;
    QFrame *m_headerSeparatorLine = nullptr;
    QLabel *m_logicProLabel = nullptr;
    QLineEdit *m_logicProPathTextField = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_crossButton = nullptr;
    QPushButton *m_browseButton = nullptr;
    QString m_oldLogicProPath;
};
