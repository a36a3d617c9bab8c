// The palette templates: the seeded file, applying with undo and redo, save-as, update, delete,
// import and export, and the template file's atomic writes.
#include "foundation/atomicfile.h"
#include "newthemeuiviewcontroller.h"
#include "palettefixture.h"
#include "testsupport/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <unistd.h>

using namespace palettetest;

namespace {

PlistArray hueArray(std::initializer_list<qint64> hues)
{
    PlistArray array;
    for (const qint64 h : hues)
        array.append(PlistValue(h));
    return array;
}

PlistArray hueRamp(qint64 first, qint64 step)
{
    PlistArray array;
    for (qint64 i = 0; i < 24; ++i)
        array.append(PlistValue(first + i * step));
    return array;
}

// The theme's colour string of a pure hue in whole degrees.
QString pureHue(int degrees)
{
    return HexString::toStringValue(Color::hsb(degrees / 360.0, 1.0, 1.0)).value_or(QString());
}

QString writeFileIn(const QString &name, const QByteArray &bytes)
{
    const QString file = QDir::home().filePath(name);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return file;
}

QString writeTemplateFile(const QString &name, const PlistDict &colorTemplate)
{
    return writeFileIn(name, plist::serialize(PlistValue(colorTemplate)));
}

const PlistDict kBlue{
    {"BaseHueValues", PlistValue(hueRamp(200, 5))},  {"BaseSaturation", PlistValue(qint64(60))},
    {"BaseBrightness", PlistValue(qint64(70))},      {"SaturationDifference", PlistValue(qint64(4))},
    {"BrightnessDifference", PlistValue(qint64(3))}, {"NumberOfRows", PlistValue(qint64(7))},
};

class PaletteTemplates : public PaletteWindow
{
protected:
    void select(const QString &name)
    {
        const int index = tab->colorSchemePopupButton->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        tab->colorSchemePopupButton->setCurrentIndex(index);
        tab->refreshControls();
    }
    // The name prompt showing now, answered with `name` (empty cancels).
    NewThemeUIViewController *prompt() const { return c->newThemeUIViewController; }
    void answerPrompt(const QString &name)
    {
        NewThemeUIViewController *p = prompt();
        ASSERT_NE(p, nullptr);
        if (name.isEmpty()) {
            p->btnActionCancel();
            return;
        }
        p->inputTextField->setText(name);
        p->btnActionOk();
    }
    void importAnswering(const QString &file)
    {
        auto &responder = testsupport::ModalResponder::current();
        responder.panelEntries = {file};
        responder.panelAttempts = {file};
        tab->importTemplateButton->click();
    }
};

} // namespace

// First start: the file is made from the seed, whose "Default" is data.bin's palette, and the
// popup lists the names without regard to case ("aurora" before "Bold").
TEST_F(PaletteTemplates, firstStart_seedsTheFile_andSortsTheNames)
{
    const PlistDict onDisk = templatesOnDisk();
    const PlistDict seed =
        plist::readDictionaryFile(Bundle::main().resourcePath() + QStringLiteral("/ColorPaletteTheme.plist"))
            .value_or(PlistDict());
    ASSERT_FALSE(seed.isEmpty());
    EXPECT_EQ(onDisk, seed);
    EXPECT_EQ(popupItems(tab->colorSchemePopupButton), QStringList({"aurora", "Bold", "Default", "Pastel"}));
    EXPECT_TRUE(bytesOf(templatesFile()).startsWith("<?xml")) << "an XML property list";

    // data.bin: five rows, brightness 80 step 12, saturation 70 step 10, hues every 15 degrees.
    const PlistDict expected{
        {"BaseHueValues", PlistValue(hueRamp(0, 15))},    {"BaseSaturation", PlistValue(qint64(70))},
        {"BaseBrightness", PlistValue(qint64(80))},       {"SaturationDifference", PlistValue(qint64(10))},
        {"BrightnessDifference", PlistValue(qint64(12))}, {"NumberOfRows", PlistValue(qint64(5))},
    };
    EXPECT_EQ(onDisk.value(QStringLiteral("Default")), PlistValue(expected));
    open(QStringLiteral("Default"));
    EXPECT_EQ(PlistValue(tab->currentPaletteTemplate()), PlistValue(expected));
}

// A template file already there is the user's: it is read, not replaced by the seed; one that is no
// dictionary leaves the list empty.
TEST_F(PaletteTemplates, existingFile_isLoadedAsItIs)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QStringList items;
    } cases[] = {
        {"the user's templates",
         plist::serialize(PlistValue(PlistDict{{"Mine", PlistValue(kBlue)}})),
         {"Mine"}},
        {"an array", plist::serialize(PlistValue(PlistArray{PlistValue("x")})), {}},
        {"not a property list", QByteArray("garbage"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(templatesFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        LogicColorPaletteTab fresh;
        fresh.setupPaletteView();
        EXPECT_EQ(popupItems(fresh.colorSchemePopupButton), c.items);
        EXPECT_EQ(bytesOf(templatesFile()), c.bytes);
    }
}

// Choosing a template writes all its values; one Undo restores the 24 hues, the four values and the
// row count together; Redo applies the template again.
TEST_F(PaletteTemplates, apply_isOneUndoStep_andRedoAppliesAgain)
{
    ASSERT_TRUE(tab->colorsSchemes.store(QStringLiteral("Blue"), PlistValue(kBlue)));
    tab->reloadTemplatePopup();
    const std::vector<PlistValue> before = paletteValues();
    select(QStringLiteral("Blue"));
    tab->colorSchemePopupButtonAction();

    std::vector<PlistValue> applied;
    for (int col = 0; col < 24; ++col)
        applied.push_back(PlistValue(pureHue(200 + col * 5)));
    for (const qint64 v : {7, 70, 60, 3, 4})
        applied.push_back(PlistValue(v));
    EXPECT_EQ(paletteValues(), applied);
    EXPECT_EQ(saved(hueKey(24)), PlistValue(pureHue(315)));
    EXPECT_EQ(saved(kGroups), PlistValue(qint64(7)));
    EXPECT_EQ(tab->tableView->rowCount(), 7);
    EXPECT_EQ(tab->saturationBase->text(), QStringLiteral("60"));

    undo().undo();
    EXPECT_EQ(paletteValues(), before);
    EXPECT_EQ(saved(kGroups), PlistValue(qint64(5)));
    EXPECT_EQ(tab->tableView->rowCount(), 5);
    EXPECT_FALSE(undo().canUndo());
    undo().redo();
    EXPECT_EQ(paletteValues(), applied);
    EXPECT_EQ(model().currentNumberOfGroups, 7);
}

// Missing and outside values: a missing row count gives 4 and a missing saturation 0; a missing hue
// list keeps the hues; an imported hue outside 0..359 is taken modulo 360 and a huge row count is
// stored at the cap of 64 (the values the model would read back anyway).
TEST_F(PaletteTemplates, apply_fillsMissingValues_andStoresOutsideValuesSafely)
{
    const struct
    {
        const char *name;
        PlistDict colorTemplate;
        qint64 rows;
        qint64 saturation;
        std::vector<std::pair<int, QString>> hues; // column number, stored value
    } cases[] = {
        {"no row count",
         {{"BaseHueValues", PlistValue(hueRamp(0, 1))}, {"BaseSaturation", PlistValue(qint64(40))}},
         4,
         40,
         {{1, pureHue(0)}, {24, pureHue(23)}}},
        {"no saturation", {{"NumberOfRows", PlistValue(qint64(2))}}, 2, 0, {{1, "sRGBColor:{255,0,0,100}"}}},
        {"hues 400, -30 and 720; a billion rows",
         {{"BaseHueValues", PlistValue(hueArray({400, -30, 720}))},
          {"NumberOfRows", PlistValue(qint64(1000000000))}},
         64,
         0,
         {{1, pureHue(40)}, {2, pureHue(330)}, {3, pureHue(0)}, {4, "sRGBColor:{255,191,0,100}"}}},
        {"rows as text", {{"NumberOfRows", PlistValue("6")}, {"BaseSaturation", PlistValue(12.5)}}, 4, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(QStringLiteral("Mine"));
        tab->applyPaletteTemplate(c.colorTemplate);
        EXPECT_EQ(value(kGroups), PlistValue(c.rows));
        EXPECT_EQ(saved(kGroups), PlistValue(c.rows));
        EXPECT_EQ(value(kSaturation), PlistValue(c.saturation));
        EXPECT_EQ(value(kBrightness), PlistValue(qint64(0)));
        for (const auto &[column, stored] : c.hues)
            EXPECT_EQ(value(hueKey(column)), PlistValue(stored)) << column;
        model().loadRegionPaletteValues();
        EXPECT_EQ(model().currentNumberOfGroups, c.rows);
        for (const int hue : model().currentHueValues) {
            EXPECT_GE(hue, 0);
            EXPECT_LT(hue, 360);
        }
        undo().undo();
        undo().removeAllActions();
        writeTheme();
    }
}

// Update and delete act on the selected template, never on "Default"; save-as stores the palette
// shown under a new name and selects it.
TEST_F(PaletteTemplates, updateDeleteAndSaveAs)
{
    const PlistDict seeded = templatesOnDisk();
    const struct
    {
        const char *selected;
        bool changes;
    } cases[] = {{"Default", false}, {"Bold", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected);
        const QString name = QString::fromLatin1(c.selected);
        select(name);
        tab->updateTemplateAction();
        EXPECT_EQ(templatesOnDisk().value(name) == PlistValue(tab->currentPaletteTemplate()), c.changes);
        tab->deleteTemplateMenuAction();
        EXPECT_EQ(!templatesOnDisk().contains(name), c.changes);
        EXPECT_EQ(!popupItems(tab->colorSchemePopupButton).contains(name), c.changes);
    }
    EXPECT_EQ(templatesOnDisk().value(QStringLiteral("Default")), seeded.value(QStringLiteral("Default")));

    tab->saveAsTemplateButton->click();
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->inputTextField->text(), QStringLiteral("Custom"));
    EXPECT_EQ(prompt()->message, QStringLiteral("Enter a new name for the color Template:"));
    answerPrompt(QStringLiteral("default"));
    ASSERT_EQ(testsupport::ModalResponder::current().alerts.size(), 1u);
    EXPECT_EQ(testsupport::ModalResponder::current().alerts[0].informativeText,
              QStringLiteral("Template name already exists."));
    answerPrompt(QStringLiteral("Mine Too"));
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(templatesOnDisk().value(QStringLiteral("Mine Too")), PlistValue(tab->currentPaletteTemplate()));
    EXPECT_EQ(tab->colorSchemePopupButton->currentText(), QStringLiteral("Mine Too"));
    EXPECT_FALSE(undo().canUndo()) << "templates are not theme edits";
}

// Import: a new name is added and selected without touching the theme; the same file again asks for
// another name, starting from the file's; a capital extension is accepted; other files are not.
TEST_F(PaletteTemplates, import_addsAndSelects_withoutApplying)
{
    auto &responder = testsupport::ModalResponder::current();
    const std::vector<PlistValue> theme = paletteValues();
    const QString blue = writeTemplateFile(QStringLiteral("Blue.tnts"), kBlue);
    importAnswering(blue);
    ASSERT_EQ(responder.panels.size(), 1u);
    EXPECT_EQ(responder.panels[0].message, QStringLiteral("Import Template"));
    EXPECT_FALSE(responder.panels[0].allowsMultipleSelection);
    EXPECT_FALSE(responder.panels[0].canChooseDirectories);
    EXPECT_EQ(tab->colorSchemePopupButton->currentText(), QStringLiteral("Blue"));
    EXPECT_EQ(templatesOnDisk().value(QStringLiteral("Blue")), PlistValue(kBlue));
    EXPECT_EQ(paletteValues(), theme);
    EXPECT_FALSE(undo().canUndo());

    importAnswering(blue);
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->inputTextField->text(), QStringLiteral("Blue"));
    EXPECT_EQ(prompt()->message, QStringLiteral("Color Template Already Exists. Enter a new name:"));
    answerPrompt(QStringLiteral("Blue 2"));
    EXPECT_EQ(templatesOnDisk().value(QStringLiteral("Blue 2")), PlistValue(kBlue));
    EXPECT_EQ(tab->colorSchemePopupButton->currentText(), QStringLiteral("Blue 2"));
    importAnswering(blue);
    answerPrompt(QString());
    EXPECT_EQ(templatesOnDisk().size(), 6);

    const QString upper = writeTemplateFile(QStringLiteral("Loud.TNTS"), kBlue);
    importAnswering(upper);
    EXPECT_EQ(responder.lastEnabledEntries, QStringList{upper});
    EXPECT_EQ(tab->colorSchemePopupButton->currentText(), QStringLiteral("Loud"));

    const struct
    {
        const char *name;
        QString file;
    } refused[] = {
        {"another extension", writeTemplateFile(QStringLiteral("Other.plist"), kBlue)},
        {"not a dictionary",
         writeFileIn(QStringLiteral("List.tnts"), plist::serialize(PlistValue(PlistArray{})))},
        {"not a property list", writeFileIn(QStringLiteral("Junk.tnts"), "junk")},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        const PlistDict onDisk = templatesOnDisk();
        responder.panelEntries = {r.file};
        responder.panelAttempts = {r.file};
        tab->importTemplateAction();
        EXPECT_EQ(templatesOnDisk(), onDisk);
        EXPECT_EQ(prompt(), nullptr);
    }
    EXPECT_EQ(paletteValues(), theme);
}

// Export writes the palette shown, not the template selected in the popup; a cancelled panel
// writes nothing.
TEST_F(PaletteTemplates, export_writesThePaletteShown)
{
    auto &responder = testsupport::ModalResponder::current();
    select(QStringLiteral("Bold"));
    const QString target = QDir::home().filePath(QStringLiteral("Shown.tnts"));
    responder.savePanelAnswers = {target, std::nullopt};
    tab->exportTemplateButton->click();
    ASSERT_EQ(responder.savePanels.size(), 1u);
    EXPECT_EQ(responder.savePanels[0].message, QStringLiteral("Export Template"));
    EXPECT_EQ(responder.savePanels[0].nameFieldStringValue, QStringLiteral("Untitled"));
    EXPECT_EQ(responder.savePanels[0].allowedFileTypes, QStringList{"tnts"});
    PlistArray hues = hueRamp(0, 15);
    const PlistDict shown{
        {"BaseHueValues", PlistValue(hues)},
        {"BaseSaturation", PlistValue(qint64(50))},
        {"BaseBrightness", PlistValue(qint64(50))},
        {"SaturationDifference", PlistValue(qint64(10))},
        {"BrightnessDifference", PlistValue(qint64(10))},
        {"NumberOfRows", PlistValue(qint64(5))},
    };
    EXPECT_EQ(plist::readFile(target).value_or(PlistValue()), PlistValue(shown));

    QFile::remove(target);
    tab->exportTemplateButton->click();
    EXPECT_FALSE(QFile::exists(target));
}

// An export that cannot be written (its folder is a file) is told to the user, not passed over.
TEST_F(PaletteTemplates, exportThatCannotBeWritten_showsAnAlert)
{
    auto &responder = testsupport::ModalResponder::current();
    const QString blocker = QDir::home().filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString target = blocker + QStringLiteral("/Shown.tnts");
    responder.savePanelAnswers = {target};
    tab->exportTemplateButton->click();
    ASSERT_EQ(responder.alerts.size(), 1u);
    EXPECT_TRUE(responder.alerts[0].informativeText.contains(target))
        << qPrintable(responder.alerts[0].informativeText);
    EXPECT_FALSE(QFile::exists(target));
    QFile::remove(blocker);
}

// A change of the templates whose file cannot be written (here no file may grow past nothing) is
// told to the user and changes nothing they see: the file, the popup and its selection, and the
// working copy stay as they were.
TEST_F(PaletteTemplates, changeThatCannotBeWritten_isToldAndChangesNothing)
{
    auto &responder = testsupport::ModalResponder::current();
    const QString blue = writeTemplateFile(QStringLiteral("Blue.tnts"), kBlue);
    const struct
    {
        const char *name;
        std::function<void()> act;
    } cases[] = {
        {"save as",
         [&] {
             tab->saveAsTemplateButton->click();
             answerPrompt(QStringLiteral("Mine Too"));
         }},
        {"update",
         [&] {
             tab->updateTemplateButton->click();
         }},
        {"delete",
         [&] {
             tab->deleteTemplateButton->click();
         }},
        {"import",
         [&] {
             importAnswering(blue);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        responder.reset();
        select(QStringLiteral("Bold"));
        const QByteArray before = bytesOf(templatesFile());
        ASSERT_FALSE(before.isEmpty());
        const PlistDict working = tab->colorsSchemes.templates();
        const QStringList listed = popupItems(tab->colorSchemePopupButton);

        {
            const testsupport::FileSizeLimit noWrites(0);
            c.act();
        }

        ASSERT_EQ(responder.alerts.size(), 1u);
        EXPECT_EQ(responder.alerts[0].title, QStringLiteral("The templates could not be saved."));
        EXPECT_TRUE(responder.alerts[0].informativeText.contains(QStringLiteral("ColorPaletteTheme")))
            << responder.alerts[0].informativeText.toStdString();
        EXPECT_EQ(bytesOf(templatesFile()), before);
        EXPECT_EQ(tab->colorsSchemes.templates(), working);
        EXPECT_EQ(popupItems(tab->colorSchemePopupButton), listed);
        EXPECT_EQ(tab->colorSchemePopupButton->currentText(), QStringLiteral("Bold"));
        EXPECT_EQ(prompt(), nullptr);
        for (const QString &entry : QDir(exchange::supportFolder()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(atomicfile::isTemporaryName(entry)) << entry.toStdString();
    }
}
