/*
 * Checks the prompt that asks for a theme name: its texts and size, which names it accepts, and
 * how it ends. A test shows the prompt in a window, types into the text field and confirms or
 * cancels by button, key or direct call. The outcome is read from three places: the alerts
 * recorded by the shared ModalResponder, the names passed to onCompletion and whether the prompt
 * is still a child of the window.
 */
#include "newthemeuiviewcontroller.h"
#include "testsupport/modalresponder.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kExists = QStringLiteral("Theme name already exists.");
const QString kEmpty = QStringLiteral("Theme name should not be empty.");
const QString kSlash = QStringLiteral("Theme name may not contain “/”.");
const QString kNul = QStringLiteral("Theme name may not contain a null character.");
const QString kDots = QStringLiteral("Theme name may not be “.” or “..”.");

// Shows one prompt in its own window and collects what it reports. An accepted name arrives as
// typed, a cancel as an empty string.
struct Shown
{
    QWidget window;
    NewThemeUIViewController *prompt = new NewThemeUIViewController;
    std::vector<QString> completions;

    explicit Shown(const QStringList &names, bool fileNames = false)
    {
        window.resize(400, 300);
        // The names and the file name rule are set before the prompt is shown.
        prompt->themeNames = names;
        prompt->refusesUnsafeFileNames = fileNames;
        prompt->onCompletion = [this](const QString &name) {
            completions.push_back(name);
        };
        prompt->showIn(&window);
    }
    // A finished prompt is no longer a child of the window, so the window would not delete it. If
    // it still is a child, deleting it here first takes it out of the window, and it is not
    // deleted twice.
    ~Shown() { delete prompt; }
    bool showing() const { return prompt->parentWidget() == &window; }
};

// Returns the texts in the order they were raised, including those of earlier cases unless the
// responder was reset.
std::vector<QString> alertTexts()
{
    std::vector<QString> texts;
    for (const modal::AlertRequest &a : testsupport::ModalResponder::current().alerts)
        texts.push_back(a.informativeText);
    return texts;
}

} // namespace

TEST(NamePrompt, showsItsTextsAndCoversTheArea)
{
    QWidget window;
    window.resize(500, 320);
    // Not deleted here: showIn() makes it a child of the window, which deletes it at the end of
    // the test.
    auto *prompt = new NewThemeUIViewController;
    prompt->oldName = QStringLiteral("Ocean Copy");
    prompt->message = QStringLiteral("Theme Already Exists. Enter a new name:");
    // Qt holds back resize events for a hidden widget. The window has to be visible for the second
    // resize to reach the prompt at once.
    window.show();
    prompt->showIn(&window);
    EXPECT_EQ(prompt->infoLabel->text(), QStringLiteral("Theme Already Exists. Enter a new name:"));
    EXPECT_EQ(prompt->inputTextField->text(), QStringLiteral("Ocean Copy"));
    EXPECT_EQ(prompt->geometry(), QRect(0, 0, 500, 320));
    window.resize(640, 480);
    EXPECT_EQ(prompt->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(prompt->backgroundBoxView->palette().color(QPalette::Window), QColor(0x24, 0x2D, 0x55));
}

TEST(NamePrompt, newPromptHasTheStandardTexts)
{
    NewThemeUIViewController prompt;
    // Loads the view without a window, so the texts are the prompt's own defaults.
    prompt.viewDidLoad();
    EXPECT_EQ(prompt.inputTextField->text(), QStringLiteral("Custom"));
    EXPECT_EQ(prompt.infoLabel->text(), QStringLiteral("Enter a new name for the color theme:"));
    EXPECT_TRUE(prompt.themeNames.isEmpty());
}

TEST(NamePrompt, confirmAcceptsOrRefusesTheName)
{
    struct Case
    {
        const char *why;
        QStringList names;
        bool fileNames;
        QString typed;
        std::optional<QString> alert; // none: accepted
    };
    const QStringList taken{QStringLiteral("Default"), QStringLiteral("Ocean")};
    // Names are compared without regard to case but are not trimmed: "oCEAN" clashes with "Ocean",
    // while "Ocean " with a space is accepted. The rules on slash, NUL and dots apply only when
    // fileNames is true, and an empty name is reported before any of them.
    const Case cases[] = {
        {"new name", taken, false, QStringLiteral("Sunset"), std::nullopt},
        {"only spaces is a name", taken, false, QStringLiteral("   "), std::nullopt},
        {"no names in use", {}, false, QStringLiteral("Default"), std::nullopt},
        {"empty", taken, false, QString(), kEmpty},
        {"same name", taken, false, QStringLiteral("Ocean"), kExists},
        {"differs only in case", taken, false, QStringLiteral("oCEAN"), kExists},
        {"not trimmed before comparing", taken, false, QStringLiteral("Ocean "), std::nullopt},
        {"slash allowed for non-file names", taken, false, QStringLiteral("a/b"), std::nullopt},
        {"slash", taken, true, QStringLiteral("a/b"), kSlash},
        {"slash only", taken, true, QStringLiteral("/"), kSlash},
        {"NUL", taken, true, QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), kNul},
        {"dot", taken, true, QStringLiteral("."), kDots},
        {"dot dot", taken, true, QStringLiteral(".."), kDots},
        {"dots inside are fine", taken, true, QStringLiteral("a..b"), std::nullopt},
        {"empty before unsafe", taken, true, QString(), kEmpty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Alerts would otherwise add up over the cases, and the comparison expects exactly one.
        testsupport::ModalResponder::current().reset();
        Shown shown(c.names, c.fileNames);
        shown.prompt->inputTextField->setText(c.typed);
        shown.prompt->btnOk->click();
        if (c.alert) {
            // A refusal raises one alert and leaves the prompt open without reporting anything. An
            // accepted name does the reverse.
            EXPECT_EQ(alertTexts(), std::vector<QString>{*c.alert});
            const modal::AlertRequest &a = testsupport::ModalResponder::current().alerts.front();
            EXPECT_EQ(a.title, QString());
            EXPECT_EQ(a.firstButton, QStringLiteral("OK"));
            EXPECT_EQ(a.secondButton, QString());
            EXPECT_TRUE(shown.completions.empty());
            EXPECT_TRUE(shown.showing());
        } else {
            EXPECT_TRUE(alertTexts().empty());
            EXPECT_EQ(shown.completions, std::vector<QString>{c.typed});
            EXPECT_FALSE(shown.showing());
        }
    }
}

TEST(NamePrompt, refusedNameCanBeCorrected)
{
    Shown shown({QStringLiteral("Ocean")});
    shown.prompt->inputTextField->setText(QStringLiteral("ocean"));
    shown.prompt->btnOk->click();
    shown.prompt->inputTextField->setText(QStringLiteral("Ocean 2"));
    shown.prompt->btnOk->click();
    // The refused "ocean" left no entry, so the corrected name is the only one.
    EXPECT_EQ(shown.completions, std::vector<QString>{QStringLiteral("Ocean 2")});
}

TEST(NamePrompt, cancelReportsEmptyOnce_evenWithANameTyped)
{
    Shown shown({});
    shown.prompt->inputTextField->setText(QStringLiteral("Sunset"));
    shown.prompt->btnCancel->click();
    shown.prompt->btnOk->click(); // a late press after it went away
    // One empty entry: the cancel ignores the typed text, and the late press adds nothing. An
    // empty string cannot be mistaken for a name, because confirming an empty field is refused.
    EXPECT_EQ(shown.completions, std::vector<QString>{QString()});
    EXPECT_FALSE(shown.showing());
    EXPECT_TRUE(alertTexts().empty());
}

TEST(NamePrompt, returnConfirmsAndEscapeCancels)
{
    {
        Shown shown({});
        shown.prompt->inputTextField->setText(QStringLiteral("Sunset"));
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent to the text field, where the user would be typing; the prompt has to react to keys
        // that arrive there.
        QCoreApplication::sendEvent(shown.prompt->inputTextField, &ret);
        EXPECT_EQ(shown.completions, std::vector<QString>{QStringLiteral("Sunset")});
    }
    {
        Shown shown({});
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(shown.prompt->inputTextField, &esc);
        EXPECT_EQ(shown.completions, std::vector<QString>{QString()});
    }
}

TEST(NamePrompt, completionMayReleaseThePrompt)
{
    QWidget window;
    auto *prompt = new NewThemeUIViewController;
    QString got;
    // The handler may delete the prompt, so btnActionOk() must not touch its members after the
    // call. The name is copied out first, because the reference may not survive the delete.
    prompt->onCompletion = [&](const QString &name) {
        got = name;
        delete prompt;
    };
    prompt->showIn(&window);
    prompt->inputTextField->setText(QStringLiteral("Sunset"));
    // Called directly, so no button of the prompt is still handling a click while the prompt is
    // deleted.
    prompt->btnActionOk();
    EXPECT_EQ(got, QStringLiteral("Sunset"));
}
