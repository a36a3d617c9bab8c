/*
 * Edits the opacities of track colours in ten rows of title, slider and number field, with two
 * check boxes that switch the arrange and mixer rows. An edit goes to the PreviewViewController
 * behind the model; updateControls() then reads everything back and onValueChange is called, so
 * the controls show what was stored. The writes of a slider drag share an undo group, which
 * endDrag() closes at release, at closing or at destruction. Showing the panel refreshes it, and
 * closing its popover saves the theme.
 */
#include "usetrackcolorpopover.h"

#include "foundation/undomanager.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "vcnumberformatter.h"
#include "widgets/sliderreports.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

const QString kArrangeOption = QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground");
const QString kMixerOption = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");

// The titles, keyPaths() and `groups` share one index, so they must be reordered together. The
// first kArrangeGroups entries follow the arrange check box, the rest the mixer one.
const char *const kTitles[] = {"Arrange",   "Arrange selected",  "Arrange folder", "Arrange folder selected",
                               "Mixer",     "Mixer selected",    "Mixer folder",   "Mixer folder selected",
                               "Mixer aux", "Mixer aux selected"};

// Gives null without a model, when the controller has expired, or when it is of another class. The
// strong reference ends on return, so use the pointer at once and do not store it.
PreviewViewController *windowController(PreviewModel *model)
{
    const std::shared_ptr<PreviewController> owner = model ? model->previewVC.lock() : nullptr;
    return dynamic_cast<PreviewViewController *>(owner.get());
}

} // namespace

const std::array<QString, UseTrackColorPopover::kGroups> &UseTrackColorPopover::keyPaths()
{
    static const std::array<QString, kGroups> list{
        QStringLiteral("AudioPlugin.UseTrackColor_ArrangeOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_ArrangeFolderOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_ArrangeFolderHighlightedOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_MixerOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_MixerHighlightedOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_MixerFolderOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_MixerFolderHighlightedOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_MixerAuxOpacity"),
        QStringLiteral("AudioPlugin.UseTrackColor_MixerAuxHighlightedOpacity"),
    };
    return list;
}

UseTrackColorPopover::UseTrackColorPopover(QWidget *parent) : UseTrackColorPopoverVC(parent)
{
    auto *column = new QVBoxLayout(this);
    arrangeCheckBox = new QCheckBox(QStringLiteral("Arrange: use track color"), this);
    mixerCheckBox = new QCheckBox(QStringLiteral("Mixer: use track color"), this);
    auto *grid = new QGridLayout;
    column->addWidget(arrangeCheckBox);
    column->addLayout(grid);
    for (int i = 0; i < kGroups; ++i) {
        Group &g = groups[size_t(i)];
        g.title = new QLabel(QLatin1String(kTitles[i]), this);
        g.slider = new QSlider(Qt::Horizontal, this);
        g.valueTextField = new QLineEdit(this);
        g.valueTextField->setFixedWidth(44);
        // Whole numbers from 0 to 100 only; anything else beeps.
        auto *formatter = new VCNumberFormatter(g.valueTextField);
        formatter->setMinValue(0);
        formatter->setMaxValue(100);
        g.valueTextField->setValidator(formatter);
        g.slider->setRange(0, 100);
        // Leaves grid row kArrangeGroups free for the mixer check box, which is added after the
        // loop and so stands above its own rows.
        const int row = i < kArrangeGroups ? i : i + 1;
        grid->addWidget(g.title, row, 0);
        grid->addWidget(g.slider, row, 1);
        grid->addWidget(g.valueTextField, row, 2);
        QSlider *slider = g.slider;
        QLineEdit *field = g.valueTextField;
        // The reported number is ignored because userAction() reads the slider itself; only the
        // flag matters, which tells a drag in progress from a finished change. The lambdas capture
        // the widgets' pointers by value, since the locals end with each pass.
        new SliderReports(slider, [this, slider](int, bool final) { userAction(slider, final); });
        connect(field, &QLineEdit::returnPressed, this, [this, field] { userAction(field, true); });
    }
    grid->addWidget(mixerCheckBox, kArrangeGroups, 0, 1, 3);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    column->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &UseTrackColorPopover::onCloseButtonClick);
    // clicked, unlike toggled, is not emitted by setChecked(), so updateControls() can set the
    // boxes without starting another edit.
    connect(arrangeCheckBox, &QCheckBox::clicked, this, &UseTrackColorPopover::arrangeActionUseTrackColor);
    connect(mixerCheckBox, &QCheckBox::clicked, this, &UseTrackColorPopover::mixerActionUseTrackColor);
    resize(360, 420);
}

UseTrackColorPopover::~UseTrackColorPopover()
{
    // A group left open would take in later, unrelated edits as part of this drag.
    endDrag();
}

void UseTrackColorPopover::updateControls()
{
    const std::shared_ptr<PreviewController> owner = previewModel ? previewModel->previewVC.lock() : nullptr;
    // `owner` keeps the controller alive while its tree is read. Without one the root is null.
    const NSTreeNode *root = owner ? owner->rootTreeNode() : nullptr;
    const bool arrange = usesTrackColorAsArrangeStripBackground(root);
    const bool mixer = usesTrackColorAsStripBackground(root);
    arrangeCheckBox->setChecked(arrange);
    mixerCheckBox->setChecked(mixer);
    for (int i = 0; i < kGroups; ++i) {
        const Group &g = groups[size_t(i)];
        const bool on = i < kArrangeGroups ? arrange : mixer;
        for (QWidget *w : std::initializer_list<QWidget *>{g.title, g.slider, g.valueTextField})
            w->setEnabled(on);
        QPalette p = g.title->palette();
        p.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, on ? 0.85f : 0.5f));
        // A disabled label draws from the Disabled colour group, so the dimmed white has to be
        // there as well.
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgbF(1, 1, 1, on ? 0.85f : 0.5f));
        g.title->setPalette(p);
        // Values are read for switched-off rows too, so these still show what is stored. Without a
        // model they show 0.
        const qint64 value = previewModel ? previewModel->integerValue(keyPaths()[size_t(i)]) : 0;
        g.slider->setValue(int(value));
        g.valueTextField->setText(QString::number(value));
    }
}

void UseTrackColorPopover::arrangeActionUseTrackColor()
{
    if (PreviewViewController *c = windowController(previewModel))
        c->setOptionValue(arrangeCheckBox->isChecked(), kArrangeOption);
    // Reads the option back. When there was no controller to write to, the box is set again from
    // the tree rather than left as clicked.
    updateControls();
    if (onValueChange)
        onValueChange();
}

void UseTrackColorPopover::mixerActionUseTrackColor()
{
    if (PreviewViewController *c = windowController(previewModel))
        c->setOptionValue(mixerCheckBox->isChecked(), kMixerOption);
    updateControls();
    if (onValueChange)
        onValueChange();
}

// Takes an edit from a slider or a field, copies it to its partner, writes it and refreshes the
// panel. `final` is false only while a knob is being dragged.
void UseTrackColorPopover::userAction(QObject *sender, bool final)
{
    int index = -1;
    bool isSlider = false;
    for (int i = 0; i < kGroups && index < 0; ++i) {
        if (sender == groups[size_t(i)].slider) {
            index = i;
            isSlider = true;
        } else if (sender == groups[size_t(i)].valueTextField) {
            index = i;
        }
    }
    // A sender that belongs to no row is ignored.
    if (index < 0)
        return;
    const Group &g = groups[size_t(index)];
    // toInt() gives 0 for text that is not a number.
    const int n = isSlider ? g.slider->value() : g.valueTextField->text().toInt();
    if (isSlider)
        g.valueTextField->setText(QString::number(n));
    else
        g.slider->setValue(n);
    // A drag over 20, 30 and 40 writes three times without registering undo, and the release
    // writes 40 once more with it. A confirmed field is always a finished edit.
    const bool registerUndo = isSlider ? final : true;
    PreviewViewController *c = windowController(previewModel);
    UndoManager *undo = c ? c->undoManager() : nullptr;
    // The writes of one drag form one undo step with the write at its release.
    if (isSlider && !final && undo && !m_dragGroupOpen) {
        // Opened at the first write of a drag only; the flag stops later moves from nesting more
        // groups. A change that is final from the start, such as a key press, opens none.
        undo->beginUndoGrouping();
        m_dragGroupOpen = true;
    }
    if (c)
        c->applyColorValues({keyPaths()[size_t(index)]}, PlistValue(qint64(n)), registerUndo);
    // Has to follow the write above, or the registered change would fall outside the group.
    if (isSlider && final)
        endDrag();
    updateControls();
    if (onValueChange)
        onValueChange();
}

// May be called at release, on closing and from the destructor; the flag makes repeated calls
// harmless. It is cleared even when the controller is gone, and the level is checked because
// ending a group that is not open is an error.
void UseTrackColorPopover::endDrag()
{
    if (!m_dragGroupOpen)
        return;
    m_dragGroupOpen = false;
    PreviewViewController *c = windowController(previewModel);
    if (UndoManager *undo = c ? c->undoManager() : nullptr; undo && undo->groupingLevel() > 0)
        undo->endUndoGrouping();
}

// Only closes the popover. Saving and the other closing work follow from the event filter, so they
// also happen when it is closed in another way.
void UseTrackColorPopover::onCloseButtonClick()
{
    if (popover)
        popover->close();
}

void UseTrackColorPopover::showEvent(QShowEvent *event)
{
    UseTrackColorPopoverVC::showEvent(event);
    // The panel can be shown many times in one popover; the filter is installed again only when
    // the popover is a different one.
    if (popover && popover != m_watched) {
        m_watched = popover;
        popover->installEventFilter(this);
    }
    // The theme may have changed while the panel was hidden.
    updateControls();
    popoverDidShow();
}

bool UseTrackColorPopover::eventFilter(QObject *watched, QEvent *event)
{
    // Closing a visible window brings both a Close and a Hide event, and hiding brings Hide alone.
    // Both lead to the same handler, which acts on the first.
    if (watched == m_watched && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
        popoverWillClose();
    return UseTrackColorPopoverVC::eventFilter(watched, event);
}

void UseTrackColorPopover::popoverDidShow()
{
    // Arms popoverWillClose() again for the next closing.
    m_closed = false;
    // Without this a plain child widget does not paint the Window colour set below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgbF(40 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1.0f));
    setPalette(p);
}

void UseTrackColorPopover::popoverWillClose()
{
    if (m_closed)
        return;
    m_closed = true;
    // The undo group of an unfinished drag is closed before the theme is saved.
    endDrag();
    if (previewModel)
        previewModel->saveTheme(false);
    if (PreviewViewController *c = windowController(previewModel)) {
        // Clears the controller's reference only if it still means this popover, so one opened in
        // the meantime is kept.
        if (c->useTrackColorPopover == popover)
            c->useTrackColorPopover = nullptr;
    }
}
