/*
 * Checks what the modal interface does without widgets: the extension test, and the answers of the
 * free functions when the installed implementation overrides only the two pure virtual methods or
 * when none is installed. The installed pointer is shared by the whole process, so each panel test
 * saves it, installs its own and puts the saved one back as its last step.
 */
#include "modal/modalui.h"

#include <gtest/gtest.h>

namespace {

// An implementation of the older kind: alerts and a single-choice open panel only.
struct SingleChoiceUI final : modal::ModalUI
{
    // Handed back unchanged by runOpenPanel; no value stands for a cancelled panel, which the
    // multiple form has to pass on as none, not as an empty list.
    std::optional<QString> answer;
    int runAlert(const modal::AlertRequest &) override { return modal::kFirstButton; }
    std::optional<QString> runOpenPanel(const modal::OpenPanelRequest &) override { return answer; }
};

} // namespace

TEST(ModalFileTypes, extensionComparedWithoutCase)
{
    const QStringList themes{QStringLiteral("qorvt")};
    struct Case
    {
        const char *path;
        QStringList types;
        bool allowed;
    };
    const Case cases[] = {
        {"/in/a.qorvt", themes, true},
        {"/in/B.QORVT", themes, true},
        {"/in/c.QoRvT", themes, true},
        {"/in/c.txt", themes, false},
        {"/in/a.qorvt.txt", themes, false},
        {"/in/qorvt", themes, false},
        {"/in/.qorvt", themes, false},       // a hidden file without a name
        {"/in.qorvt/readme", themes, false}, // the folder's extension is not the file's
        {"/in/c.txt", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(modal::hasAllowedFileType(QString::fromLatin1(c.path), c.types), c.allowed);
    }
}

TEST(ModalPanels, olderImplementationAnswersOneChoiceAndCancelsSaving)
{
    SingleChoiceUI ui;
    modal::ModalUI *before = modal::instance();
    modal::install(&ui);
    ui.answer = QStringLiteral("/in/a.qorvt");
    EXPECT_EQ(modal::runOpenPanelMultiple({}), QStringList{QStringLiteral("/in/a.qorvt")});
    ui.answer.reset();
    EXPECT_EQ(modal::runOpenPanelMultiple({}), std::nullopt);
    EXPECT_EQ(modal::runSavePanel({}), std::nullopt);
    // ui lives on this test's stack, so the installed pointer must be replaced before the test
    // returns.
    modal::install(before);
}

TEST(ModalPanels, withoutImplementationPanelsAreCancelled)
{
    modal::ModalUI *before = modal::instance();
    modal::install(nullptr);
    EXPECT_EQ(modal::runOpenPanelMultiple({}), std::nullopt);
    EXPECT_EQ(modal::runSavePanel({}), std::nullopt);
    modal::install(before);
}
