/*
 * Keeps a slider and a number field showing the same value and passes changes to the owner's
 * callbacks. Both controls lead to actionSliderChanged, which takes the value from the one that
 * sent it, copies it to the other and then calls onValueChange. The button has its own path
 * through actionUseTrackColor. setValue fills both controls directly and does not call
 * onValueChange itself.
 */
#include "sliderpopover.h"

#include "vcnumberformatter.h"
#include "widgets/sliderreports.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

SliderPopoverViewController::SliderPopoverViewController(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    popoverTitle = new QLabel(this);
    layout->addWidget(popoverTitle);
    auto *row = new QHBoxLayout;
    slider = new QSlider(Qt::Horizontal, this);
    valueTextField = new QLineEdit(this);
    valueTextField->setFixedWidth(48);
    row->addWidget(slider, 1);
    row->addWidget(valueTextField);
    layout->addLayout(row);
    auto *button = new QPushButton(QStringLiteral("Use Track Color"), this);
    button->setCheckable(true);
    useTrackColorButton = button;
    layout->addWidget(button);

    // Only whole numbers from 0 to 100 (or nothing) may be typed; anything else beeps.
    auto *formatter = new VCNumberFormatter(valueTextField);
    formatter->setMinValue(0);
    formatter->setMaxValue(100);
    valueTextField->setValidator(formatter);
    slider->setRange(0, 100);
    // Every dragged value and the value at release; a press alone reports nothing.
    new SliderReports(slider, [this](int, bool) { actionSliderChanged(slider); });
    // With a validator set, returnPressed comes only for text the validator accepts; typing alone
    // reports nothing.
    connect(valueTextField, &QLineEdit::returnPressed, this, [this] { actionSliderChanged(valueTextField); });
    // clicked is not emitted by setChecked(), so the owner can preset the button without getting a
    // report back.
    connect(button, &QPushButton::clicked, this, [this, button] { actionUseTrackColor(button); });
    resize(260, 110);
}

SliderPopoverViewController::~SliderPopoverViewController() = default;

void SliderPopoverViewController::setValue(int value)
{
    slider->setValue(value);
    valueTextField->setText(QString::number(value));
}

void SliderPopoverViewController::actionSliderChanged(QObject *sender)
{
    int value = 0;
    if (sender == slider) {
        value = slider->value();
        valueTextField->setText(QString::number(value));
    } else if (sender == valueTextField) {
        value = valueTextField->text().toInt(); // an empty field reads as 0
        slider->setValue(value);
    } else {
        // Without this return, an unknown sender would report the initial 0.
        return;
    }
    // Runs last, so a callback that reads either control finds the new value already there.
    if (onValueChange)
        onValueChange(value);
}

void SliderPopoverViewController::actionUseTrackColor(QAbstractButton *sender)
{
    if (onUseTrackColorChange && sender)
        onUseTrackColorChange(sender->isChecked());
}
