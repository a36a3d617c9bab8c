/*
 * Drives real message boxes through WidgetsModalUI and checks their icon, answer, activation and
 * modality. runAlert blocks in an event loop of its own, so each test gives runAndInspect a
 * callback, and a timer firing inside that loop finds the box and passes it on. The callback has
 * to press a button: the press ends the loop, and runAlert then returns the answer to the test.
 */
#include "modal/widgets/widgetsmodalui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the alert and, once it shows, hands the real message box to `inspect`, which answers it.
int runAndInspect(const modal::AlertRequest &request, const std::function<void(QMessageBox &)> &inspect,
                  modal::WidgetsModalUI::AlertScope scope = modal::WidgetsModalUI::AlertScope::Application)
{
    modal::WidgetsModalUI ui{scope};
    QTimer poll;
    // Connected and started before runAlert, which does not return until the box is answered; the
    // ticks come from the loop that exec() runs.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A tick that comes before the box is up does nothing and leaves the work to the next one.
        if (!box || !box->isVisible())
            return;
        // Stopped before inspect runs, because inspect may process events itself, and another tick
        // would then enter it a second time for the same box.
        poll.stop();
        inspect(*box);
    });
    poll.start(10);
    return ui.runAlert(request);
}

} // namespace

TEST(WidgetsAlert, showsTheIconOfItsStyle_andAnswersTheButtonPressed)
{
    struct Case
    {
        const char *name;
        std::optional<modal::AlertStyle> style; // none: a request that sets no style
        QMessageBox::Icon icon;
        bool pressSecond;
        int answer;
    };
    const Case cases[] = {
        {"no style set", std::nullopt, QMessageBox::Warning, false, modal::kFirstButton},
        {"warning", modal::AlertStyle::Warning, QMessageBox::Warning, true, modal::kSecondButton},
        {"informational", modal::AlertStyle::Informational, QMessageBox::Information, false,
         modal::kFirstButton},
        {"critical", modal::AlertStyle::Critical, QMessageBox::Critical, true, modal::kSecondButton},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modal::AlertRequest request{QStringLiteral("Title"), QStringLiteral("One"), QStringLiteral("Two"),
                                    QStringLiteral("Text")};
        // The first row leaves the field alone, so it tests the default of AlertRequest.
        if (c.style)
            request.style = *c.style;
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        const int answer = runAndInspect(request, [&](QMessageBox &box) {
            shown = box.icon();
            for (QAbstractButton *button : box.buttons()) {
                // Matching by text keeps the press independent of the order in which the box lists
                // its buttons.
                if (button->text() == (c.pressSecond ? QStringLiteral("Two") : QStringLiteral("One")))
                    button->click();
            }
        });
        EXPECT_EQ(shown, c.icon);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(WidgetsAlert, activatingTheApplication_putsTheAlertInFrontOfTheActiveWindow)
{
    QWidget other;
    other.show();
    other.activateWindow();
    QElapsedTimer clock;
    clock.start();
    // Activation arrives from the window system as an event, so events are processed until it
    // does, for five seconds at most. Without an active window the alert would have nothing to
    // come in front of, so the test stops there.
    while (QApplication::activeWindow() != &other && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(QApplication::activeWindow(), &other);

    modal::AlertRequest request{QStringLiteral("Open?"),
                                QStringLiteral("Yes"),
                                QString(),
                                QString(),
                                modal::AlertStyle::Informational,
                                true};
    bool active = false;
    runAndInspect(request, [&](QMessageBox &box) {
        QElapsedTimer wait;
        wait.start();
        // The box is already visible here, but a visible window need not be the active one yet.
        while (!box.isActiveWindow() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        active = box.isActiveWindow();
        // The second button's text is empty, so the box has a single button and first() is it.
        box.buttons().first()->click();
    });
    EXPECT_TRUE(active);
}

TEST(WidgetsAlert, anAlertScopedToItself_leavesTheOtherWindowsAnswering)
{
    using Scope = modal::WidgetsModalUI::AlertScope;
    for (const auto &[scope, answers] :
         {std::pair{Scope::Application, false}, std::pair{Scope::Itself, true}}) {
        SCOPED_TRACE(scope == Scope::Itself ? "scoped to itself" : "scoped to the application");
        QPushButton other(QStringLiteral("Status item"));
        // The click below at (100, 30) lands in the middle of this 200 by 60 button.
        other.resize(200, 60);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        int clicks = 0;
        QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
        const modal::AlertRequest request{QStringLiteral("Open?"), QStringLiteral("Yes"),
                                          QStringLiteral("No"), QString()};
        const int answer = runAndInspect(
            request,
            [&](QMessageBox &box) {
                // A click as the window system delivers it, which is where modality stops input.
                QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(100, 30));
                box.buttons().first()->click();
            },
            scope);
        // Both scopes give the same answer; they differ only in whether the click reached the
        // other window.
        EXPECT_EQ(answer, modal::kFirstButton);
        EXPECT_EQ(clicks, answers ? 1 : 0);
    }
}
