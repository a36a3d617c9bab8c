/*
 * Keeps a slider and a text field on one whole-degree hue and passes the user's changes on through
 * callbacks held by the popover. Either control's action first brings both to the same number,
 * then reports it if the popover and the matching callback exist. The popover gets its content
 * from the scene registry and gives it a pointer back to itself, which the reports need. One
 * shared popover is made on demand.
 */
#include "huepopover.h"

#include "popoverscenes.h"
#include "vcnumberformatter.h"
#include "widgets/sceneregistry.h"
#include "widgets/sliderreports.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>

HueSelectionViewController::HueSelectionViewController(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    slider = new QSlider(Qt::Horizontal, this);
    textField = new QLineEdit(this);
    textField->setFixedWidth(48);
    layout->addWidget(slider, 1);
    layout->addWidget(textField);

    slider->setRange(0, 359);
    // Whole degrees within the slider's range.
    auto *formatter = new VCNumberFormatter(textField);
    formatter->setMinValue(0);
    formatter->setMaxValue(359);
    textField->setValidator(formatter);
    new SliderReports(slider, [this](int, bool final) { sliderAction(final); });
    connect(textField, &QLineEdit::returnPressed, this, [this] { textFieldAction(); });
    resize(260, 44);
}

HueSelectionViewController::~HueSelectionViewController() = default;

void HueSelectionViewController::setHue(int hue)
{
    slider->setValue(hue);
    textField->setText(QString::number(hue));
}

void HueSelectionViewController::sliderAction(bool final)
{
    const int hue = slider->value();
    slider->setValue(hue); // the knob snaps to whole degrees
    textField->setText(QString::number(hue));
    if (!popover)
        return;
    // Dragging from 10 to 12 goes to updateToValue; letting go at 12 goes to didChangeToValue.
    const std::function<void(int)> &report = final ? popover->didChangeToValue : popover->updateToValue;
    if (report)
        report(hue);
}

void HueSelectionViewController::textFieldAction()
{
    // Text that is no number reads as 0, and "007" is rewritten as "7" below.
    const int hue = textField->text().toInt();
    slider->setValue(hue);
    textField->setText(QString::number(hue));
    if (popover && popover->didChangeToValue)
        popover->didChangeToValue(hue);
}

HueSelectionPopover::HueSelectionPopover()
{
    popoverscenes::registerScenes();
    // The size stays 0 by 0 when the scene yields no controller.
    QSize size(0, 0);
    if (std::unique_ptr<HueSelectionViewController> controller =
            SceneRegistry::shared().instantiateAs<HueSelectionViewController>(
                QStringLiteral("KDPopoverView"), QStringLiteral("HueSelectionViewController"))) {
        controller->popover = this;
        size = controller->size();
        setContentWidget(controller.release());
    }
    setContentSize(size);
}

HueSelectionPopover::~HueSelectionPopover() = default;

HueSelectionPopover &HueSelectionPopover::shared()
{
    // The QPointer turns null once the popover is deleted, so the post routine's delete is
    // harmless if it went earlier, and a later call builds a new one.
    static QPointer<HueSelectionPopover> popover;
    if (!popover) {
        popover = new HueSelectionPopover;
        qAddPostRoutine([] { delete popover.data(); });
    }
    return *popover;
}

HueSelectionViewController *HueSelectionPopover::contentViewController() const
{
    return qobject_cast<HueSelectionViewController *>(contentWidget());
}
