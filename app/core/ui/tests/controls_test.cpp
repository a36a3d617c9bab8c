#include "beep.h"
#include "browsebutton.h"
#include "common/color.h"
#include "customslider.h"
#include "hexadecimalvalueformatter.h"
#include "textcolor.h"
#include "utility.h"
#include "vcnumberformatter.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Counts the beeps of refused edits for the fixture's lifetime.
class Refusals : public testing::Test
{
protected:
    void SetUp() override
    {
        feedback::setBeepForTesting([this] { ++beeps; });
    }
    void TearDown() override { feedback::setBeepForTesting({}); }
    int beeps = 0;
};

// An 8-bit channel of a colour the conversion in common/color.h gives for a calibrated grey.
int greyLevel(double white)
{
    return int(std::lround(Color::grey(white).toSRGB()->r * 255));
}

void expectGrey(QRgb pixel, int level, int tolerance, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(qRed(pixel), level, tolerance);
    EXPECT_NEAR(qGreen(pixel), level, tolerance);
    EXPECT_NEAR(qBlue(pixel), level, tolerance);
    EXPECT_EQ(qAlpha(pixel), 255);
}

} // namespace

using NumberFormatter = Refusals;

TEST_F(NumberFormatter, acceptsWholeNumbersInRange_refusesTheRestWithABeep)
{
    VCNumberFormatter formatter;
    formatter.setMinValue(0);
    formatter.setMaxValue(255);
    const struct
    {
        const char *text;
        bool accepted;
    } cases[] = {
        {"255", true},
        {"", true},
        {" 12", true},
        {"0", true},
        {"+7", true},
        {"256", false},
        {"-1", false},
        {"12a", false},
        {" ", false},
        {"-", false},
        {"1 2", false},
        {"0x1", false},
        {"99999999999999999999", false},
        {"18446744073709551628", false}, // 2^64 + 12: must not wrap around to 12
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        beeps = 0;
        QString text = QString::fromLatin1(c.text);
        const QString before = text;
        int pos = int(text.size());
        EXPECT_EQ(formatter.validate(text, pos), c.accepted ? QValidator::Acceptable : QValidator::Invalid);
        EXPECT_EQ(beeps, c.accepted ? 0 : 1);
        EXPECT_EQ(text, before); // never rewritten
    }
}

TEST_F(NumberFormatter, negativeRangeAndTheLimitsOfTheWord)
{
    VCNumberFormatter formatter;
    formatter.setMinValue(std::numeric_limits<qint64>::min());
    formatter.setMaxValue(-5);
    const struct
    {
        const char *text;
        bool accepted;
    } cases[] = {
        {"-5", true},  {"-9223372036854775808", true}, {"-9223372036854775809", false},
        {"-4", false}, {"9223372036854775807", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(formatter.validate(text, pos), c.accepted ? QValidator::Acceptable : QValidator::Invalid);
    }
}

using HexFormatter = Refusals;

TEST_F(HexFormatter, acceptedCodesShowInUpperCase_othersBeepAndStayAsTheyWere)
{
    HexaDecimalValueFormatter formatter;
    const struct
    {
        const char *text;
        const char *shown; // null: refused
    } cases[] = {
        {"", ""},
        {"ff", "FF"},
        {"0xff", "0XFF"},
        {"0Xa1", "0XA1"},
        {"12345678", "12345678"},
        {"abcdef01", "ABCDEF01"},
        {" ff", " FF"},
        {"123456789", nullptr}, // nine digits
        {"0x1234567", nullptr}, // nine characters
        {"GG", nullptr},
        {"fg", nullptr},
        {"0x", nullptr},
        {"-1", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        beeps = 0;
        QString text = QString::fromLatin1(c.text);
        int pos = int(text.size());
        const QValidator::State state = formatter.validate(text, pos);
        if (c.shown) {
            EXPECT_EQ(state, QValidator::Acceptable);
            EXPECT_EQ(text, QString::fromLatin1(c.shown));
            EXPECT_EQ(beeps, 0);
        } else {
            EXPECT_EQ(state, QValidator::Invalid);
            EXPECT_EQ(text, QString::fromLatin1(c.text));
            EXPECT_EQ(beeps, 1);
        }
    }
}

TEST(ColorSwatch, halfTransparentBlackIsGreyOnWhiteInsideAWhiteBorder)
{
    const QImage swatch = Utility::imageForColor(Color::srgb(0, 0, 0, 0.5), QSize(80, 20));
    ASSERT_EQ(swatch.size(), QSize(80, 20));
    const QImage argb = swatch.convertToFormat(QImage::Format_ARGB32);
    // Half black over white.
    for (const QPoint p : {QPoint(40, 10), QPoint(2, 2), QPoint(77, 17)})
        expectGrey(argb.pixel(p), 128, 1, "inside");
    // The border: the outer point of a 2-point line centred on the image's edge.
    for (const QPoint p : {QPoint(0, 0), QPoint(40, 0), QPoint(79, 10), QPoint(40, 19), QPoint(0, 10)})
        expectGrey(argb.pixel(p), 255, 0, "border");
    // Between the border and the swatch nothing is drawn.
    EXPECT_EQ(qAlpha(argb.pixel(1, 10)), 0);
    EXPECT_EQ(qAlpha(argb.pixel(40, 1)), 0);
}

TEST(ColorSwatch, noColourGivesAnEmptyImageOfTheSize)
{
    const QImage swatch = Utility::imageForColor(std::nullopt, QSize(80, 20));
    ASSERT_EQ(swatch.size(), QSize(80, 20));
    const QImage argb = swatch.convertToFormat(QImage::Format_ARGB32);
    for (const QPoint p : {QPoint(0, 0), QPoint(40, 10), QPoint(1, 10)})
        EXPECT_EQ(qAlpha(argb.pixel(p)), 0);
}

TEST(BrowseButtonBezel, outerGreyAndGradientEnds_darkerWhenHighlighted)
{
    // Drawn at two device pixels per point so the outer frame and the line have pixels of their own.
    const QSizeF frame(60, 24);
    const struct
    {
        bool highlighted;
        double top, bottom;
    } cases[] = {{false, 0.638, 0.711}, {true, 0.588, 0.651}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.highlighted ? "highlighted" : "normal");
        QImage image((frame * 2).toSize(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            drawBrowseButtonBezel(painter, QRectF(QPointF(0, 0), frame), c.highlighted);
        }
        // Left edge, halfway down: the outer grey outside the inner line.
        expectGrey(image.pixel(0, 24), greyLevel(0.065), 1, "outer");
        // The gradient's ends, just inside the line at the top and bottom (one point in from the line).
        // The gradient spans 22 points, so a point and a half in it moves the grey by under a level.
        expectGrey(image.pixel(60, 4), greyLevel(c.top), 2, "top");
        expectGrey(image.pixel(60, 43), greyLevel(c.bottom), 2, "bottom");
        // The inner line of dark grey at the inner rectangle's left edge (x = 1 point).
        expectGrey(image.pixel(2, 24), greyLevel(1.0 / 3.0), 2, "line");
        // Rounded corners leave the frame's corner empty.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

TEST(BrowseButtonWidget, titleIsDarkGreyAndHoverFadesOnlyWhileEnabled)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        BrowseButton button(QStringLiteral("Browse"));
        EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText),
                  QColor::fromRgbF(0.2f, 0.2f, 0.2f));
        button.setEnabled(enabled);
        QPropertyAnimation *animation = button.hoverAnimation();

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        animation->setCurrentTime(animation->duration()); // jump to the end; no waiting
        EXPECT_DOUBLE_EQ(button.opacityEffect()->opacity(), enabled ? 0.9 : 1.0);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        animation->setCurrentTime(animation->duration());
        EXPECT_DOUBLE_EQ(button.opacityEffect()->opacity(), 1.0);
    }
}

TEST(TextColor, anyButtonsTitleTakesTheColour)
{
    QPushButton button(QStringLiteral("Title"));
    setTextColor(button, QColor(10, 200, 30));
    EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText), QColor(10, 200, 30));
    EXPECT_EQ(button.text(), QStringLiteral("Title"));
}

namespace {

class SliderListener : public QObject
{
    Q_OBJECT
public:
    QList<QSlider *> calls;
    Q_INVOKABLE void sliderValueChanged(QSlider *slider) { calls.append(slider); }
};

class SilentDelegate : public QObject
{
    Q_OBJECT
};

} // namespace

TEST(CustomSliderDelegate, calledOnReleaseWithTheSlider_notWhileDragging)
{
    CustomSlider slider;
    SliderListener listener;
    slider.setDelegate(&listener);
    slider.setSliderDown(true);
    slider.setSliderPosition(30);
    EXPECT_TRUE(listener.calls.isEmpty());
    slider.setSliderDown(false);
    ASSERT_EQ(listener.calls.size(), 1);
    EXPECT_EQ(listener.calls.first(), &slider);
}

TEST(CustomSliderDelegate, delegateWithoutTheMethodOrNoneIsLeftAlone)
{
    CustomSlider slider;
    SilentDelegate silent;
    slider.setDelegate(&silent);
    slider.setSliderDown(true);
    slider.setSliderDown(false); // nothing to call: no failure
    {
        auto gone = std::make_unique<SliderListener>();
        slider.setDelegate(gone.get());
    }
    EXPECT_EQ(slider.delegate(), nullptr);
    slider.setSliderDown(true);
    slider.setSliderDown(false);
}

#include "controls_test.moc"
