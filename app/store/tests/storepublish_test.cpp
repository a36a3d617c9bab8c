/*
 * Drives the publish sheet from picking a theme and screenshots to the upload and its alerts, with
 * a test store answering the requests. The fixture puts theme files in the user's themes folder,
 * queues answers for the file panel and opens the sheet, and the tests then set its fields and
 * call publish(). Refused input and a failed export are reported before any request is sent, while
 * upload results arrive later and have to be waited for. The last test takes the same path through
 * the whole store window and follows the new theme into the gallery and the seller's list.
 */
#include "storegridviewcontroller.h"
#include "storemainviewcontroller.h"
#include "storepublishviewcontroller.h"
#include "storesellviewcontroller.h"
#include "storeviewsfixture.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

class StorePublishTest : public StoreViewsTest
{
protected:
    void SetUp() override
    {
        StoreViewsTest::SetUp();
        m_parent.show();
    }

    static QString themesFolder() { return Utility::sharedInstance().getThemeFolderPath(); }

    // A real theme file of the built bundle, placed in the user's themes folder under `name`.
    static void addUserTheme(const QString &name)
    {
        // The environment variable must name the built bundle, otherwise the source path does not
        // exist and the copy fails.
        const QString source = QString::fromLocal8Bit(qgetenv("TINTORA_BUNDLE_DIR")) +
                               QStringLiteral("/Contents/Resources/theme/Ember.qorvt");
        // QFile::copy never overwrites, so a name can be added only once per folder. A failed
        // ASSERT here leaves this helper only; the calling test carries on.
        ASSERT_TRUE(QFile::copy(source, themesFolder() + QLatin1Char('/') + name + QStringLiteral(".qorvt")));
    }

    // Screenshot files named as given, in a folder of the test's own.
    QStringList screenshots(const QStringList &names)
    {
        // Paths come back in the order of the names, which matters because the first screenshot is
        // the cover.
        QStringList paths;
        for (const QString &name : names) {
            const QString path = m_shots.filePath(name);
            QImage image(16, 9, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            // The format is given explicitly, so the file is a PNG whatever its name ends in.
            EXPECT_TRUE(image.save(path, "PNG"));
            paths.append(path);
        }
        return paths;
    }

    // Returns a QPointer because the sheet can delete itself after a successful publish; the
    // pointer then turns null instead of dangling.
    QPointer<StorePublishViewController> openSheet()
    {
        QPointer<StorePublishViewController> sheet = new StorePublishViewController(&m_parent);
        // The callback captures the fixture, so the count outlives the sheet.
        sheet->onPublished = [this] {
            ++published;
        };
        sheet->open();
        return sheet;
    }

    void choose(StorePublishViewController &sheet, const QStringList &paths)
    {
        // The answer must be queued before addImages() opens the panel, which takes it at once.
        // With nothing queued the panel counts as cancelled.
        testsupport::ModalResponder::current().panelSelections.push_back(paths);
        sheet.addImages();
    }

    static QStringList publishFolders()
    {
        // Matches by name prefix in the system's temporary folder, so it lists every such folder
        // there and not just those of one sheet.
        return QDir(QDir::tempPath()).entryList({QStringLiteral("qorv-publish-*")}, QDir::Dirs);
    }

    // How often onPublished has run; it stays 0 after a failed upload.
    int published = 0;

private:
    QWidget m_parent;
    QTemporaryDir m_shotsDir;
    // Built from m_shotsDir's path, so it must stay declared after it: members are initialised in
    // declaration order.
    QDir m_shots{m_shotsDir.path()};
};

} // namespace

TEST(StorePublishPrice, textsReadAsNumbers_andValidateInOrder)
{
    struct Row
    {
        QString text;
        double value;
        std::optional<qint64> cents; // none: refused with `error`
        QString error;
    };
    const QString notAbove0 = QStringLiteral("Enter a price greater than 0.");
    const QString tooHigh = QStringLiteral("The maximum price is $10.00.");
    // The two limits treat rounding differently. 10.001 would round to 1000 cents but is refused,
    // so the maximum applies to the value as typed; 0.004 is above 0 but is refused because it
    // rounds to 0 cents. Text is read up to the first character that cannot continue a number, and
    // infinities, NaN and overflowing exponents count as 0.
    const Row rows[] = {
        {QStringLiteral("10"), 10, 1000, {}},
        {QStringLiteral("10.001"), 10.001, std::nullopt, tooHigh},
        {QStringLiteral("0"), 0, std::nullopt, notAbove0},
        {QString(), 0, std::nullopt, notAbove0},
        {QStringLiteral("abc"), 0, std::nullopt, notAbove0},
        {QStringLiteral("4.995"), 4.995, 500, {}},
        // Rounds to no cents: refused rather than published for nothing.
        {QStringLiteral("0.004"), 0.004, std::nullopt, notAbove0},
        {QStringLiteral("0.005"), 0.005, 1, {}},
        {QStringLiteral("  4.99 dollars"), 4.99, 499, {}},
        {QStringLiteral("+2.5e0"), 2.5, 250, {}},
        {QStringLiteral("5e"), 5, 500, {}},
        {QStringLiteral(".5"), 0.5, 50, {}},
        {QStringLiteral("1,50"), 1, 100, {}}, // the C locale: the comma ends the number
        {QStringLiteral("-3"), -3, std::nullopt, notAbove0},
        {QStringLiteral("0x1A"), 0, std::nullopt, notAbove0},
        {QStringLiteral("inf"), 0, std::nullopt, notAbove0},
        {QStringLiteral("nan"), 0, std::nullopt, notAbove0},
        {QStringLiteral("1e400"), 0, std::nullopt, notAbove0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const double value = StorePublishViewController::priceValue(row.text);
        EXPECT_DOUBLE_EQ(value, row.value);
        // Three screenshots meet the minimum, so only the price can cause an error here.
        const std::optional<QString> error = StorePublishViewController::validationError(value, 3);
        if (row.cents) {
            EXPECT_FALSE(error.has_value());
            // Cents are compared only for accepted prices: 4.995 becomes 500, and 0.005 becomes 1,
            // the smallest price that passes.
            EXPECT_EQ(StorePublishViewController::priceCents(value), *row.cents);
        } else {
            // A missing error turns into an empty string, which matches none of the expected
            // messages, so a wrongly accepted price still fails.
            EXPECT_EQ(error.value_or(QString()), row.error);
        }
    }
    // A valid price with one screenshot too few, so the screenshot rule alone decides.
    EXPECT_EQ(StorePublishViewController::validationError(5, 2).value_or(QString()),
              QStringLiteral("Add at least 3 screenshots (the first is the cover)."));
    // The price is checked before the screenshots.
    EXPECT_EQ(StorePublishViewController::validationError(0, 0).value_or(QString()), notAbove0);
}

TEST_F(StorePublishTest, themeList_takesQorvtInAnyCase_sortedWithoutCase)
{
    for (const char *name : {"beta.qorvt", "Alpha.QORVT", "notes.txt", "gamma.Qorvt"}) {
        // Each file is created empty and closed at the end of the pass. The list therefore has to
        // come from file names alone, with notes.txt left out for its extension.
        QFile file(themesFolder() + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QPointer<StorePublishViewController> sheet = openSheet();
    EXPECT_EQ(sheet->themeNames(),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    EXPECT_EQ(sheet->themePopup()->count(), 3);
    EXPECT_TRUE(sheet->publishButton()->isEnabled());
    sheet->close();
}

TEST_F(StorePublishTest, noThemes_leavesPublishDisabled_andPublishDoesNothing)
{
    QPointer<StorePublishViewController> sheet = openSheet();
    EXPECT_TRUE(sheet->themeNames().isEmpty());
    // The popup holds one entry even without themes, so its count does not tell whether there is
    // something to publish; themeNames() does.
    EXPECT_EQ(sheet->themePopup()->count(), 1);
    EXPECT_FALSE(sheet->publishButton()->isEnabled());
    // Called directly, past the disabled button: publish() itself must return quietly when there
    // is no theme.
    sheet->publish();
    EXPECT_TRUE(alerts().empty());
    sheet->close();
}

TEST_F(StorePublishTest, screenshots_keepEleven_countInWords_andChoosingAgainReplaces)
{
    addUserTheme(QStringLiteral("Mine"));
    QPointer<StorePublishViewController> sheet = openSheet();
    EXPECT_EQ(sheet->imagesLabel()->text(), QStringLiteral("No screenshots added"));
    QStringList twelve;
    // One more than the limit of 11, so s12.png is the file that gets dropped.
    for (int i = 1; i <= 12; ++i)
        twelve.append(QStringLiteral("s%1.png").arg(i));
    const QStringList paths = screenshots(twelve);
    choose(*sheet, paths);
    // Used only before the next choose(), which opens another panel and may add to the same
    // container.
    const modal::OpenPanelRequest &panel = testsupport::ModalResponder::current().panels.back();
    EXPECT_EQ(panel.message, QStringLiteral("Choose 3 to 11 screenshots"));
    EXPECT_TRUE(panel.allowsMultipleSelection);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_EQ(panel.allowedFileTypes,
              (QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}));
    // The first eleven are kept in the order chosen; paths.at(11), the twelfth, is missing.
    EXPECT_EQ(sheet->imagePaths(), paths.mid(0, 11));
    EXPECT_EQ(sheet->imagesLabel()->text(), QStringLiteral("11 screenshots added"));
    // Picks the file dropped above. Finding it alone afterwards shows that a new choice replaces
    // the old list rather than adding to it.
    choose(*sheet, {paths.at(11)});
    EXPECT_EQ(sheet->imagePaths(), QStringList{paths.at(11)});
    EXPECT_EQ(sheet->imagesLabel()->text(), QStringLiteral("1 screenshot added"));
    // Cancelled: unchanged.
    sheet->addImages();
    EXPECT_EQ(sheet->imagePaths(), QStringList{paths.at(11)});
    sheet->close();
}

TEST_F(StorePublishTest, validationFailures_alertAndSendNothing)
{
    addUserTheme(QStringLiteral("Mine"));
    QPointer<StorePublishViewController> sheet = openSheet();
    choose(*sheet, screenshots({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}));
    // One price for each way to fail: 0.004 rounds to 0 cents, "abc" reads as 0 and 10.01 is above
    // the maximum.
    for (const char *price : {"0.004", "abc", "10.01"}) {
        SCOPED_TRACE(price);
        // Alerts pile up across passes, so the list is emptied to let each price be checked for
        // exactly one.
        alerts().clear();
        sheet->priceField()->setText(QString::fromUtf8(price));
        sheet->publish();
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0].title, QStringLiteral("Theme Store"));
    }
    // Validation comes before both the export and the request, so neither an upload nor a
    // temporary folder may exist.
    EXPECT_EQ(store.count(QStringLiteral("vendor/publish.php")), 0);
    EXPECT_TRUE(publishFolders().isEmpty());
    EXPECT_TRUE(sheet);
    sheet->close();
}

TEST_F(StorePublishTest, exportThatWritesNothing_alertsAndKeepsTheSheetOpen)
{
    // The extension is enough to get this file into the theme list, but its content cannot be
    // exported, so the failure comes after validation has passed.
    QFile broken(themesFolder() + QStringLiteral("/Broken.qorvt"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a theme");
    // Closing flushes the bytes to disk before the sheet reads the file.
    broken.close();
    QPointer<StorePublishViewController> sheet = openSheet();
    choose(*sheet, screenshots({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}));
    sheet->priceField()->setText(QStringLiteral("2"));
    sheet->publish();
    // No waiting here: a failed export is reported before publish() returns.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].informativeText,
              QStringLiteral("Could not prepare \"Broken\" for publishing. Please try again."));
    EXPECT_EQ(store.count(QStringLiteral("vendor/publish.php")), 0);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // The button must work again, since the alert asks the user to try once more.
    EXPECT_TRUE(sheet->publishButton()->isEnabled());
    sheet->close();
}

TEST_F(StorePublishTest, publish_sendsEveryFieldAndThePartsInOrder_thenSaysLive)
{
    addUserTheme(QStringLiteral("Mine"));
    QPointer<StorePublishViewController> sheet = openSheet();
    // A file name holding a quote and a line break must not break its part's header.
    const QStringList shots = screenshots(
        {QStringLiteral("cover.png"), QStringLiteral("say \"hi\".png"), QStringLiteral("two\nlines.png")});
    choose(*sheet, shots);
    sheet->priceField()->setText(QStringLiteral("4.995"));
    sheet->publish();
    // publish() has returned but the upload is still running. The disabled button keeps a second
    // click from sending the theme twice.
    EXPECT_FALSE(sheet->publishButton()->isEnabled());
    EXPECT_FALSE(sheet->spinner()->isHidden());
    // The path is noted now so that its removal can be checked once the upload has ended.
    const QString folder = sheet->lastTemporaryFolder();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("qorv-publish-")));
    // The success alert marks the end of the upload; the callback and the folder's removal are
    // checked straight after it, without another wait.
    waitUntil([&] { return !alerts().empty(); });
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
    ASSERT_EQ(store.publishedParts().size(), 1);
    const QList<TestStore::Part> parts = store.publishedParts().first();
    QList<QByteArray> names;
    for (const TestStore::Part &part : parts)
        names.append(part.name);
    // Order matters as well as content: the screenshots share the name images[], so only their
    // position tells which one is the cover.
    EXPECT_EQ(names, (QList<QByteArray>{"token", "price_cents", "description", "logic_versions", "theme",
                                        "images[]", "images[]", "images[]"}));
    // Stops the test before the fixed indexes below could run past the end of the list.
    ASSERT_EQ(parts.size(), 8);
    // The typed 4.995 is sent as whole cents, 499.5 rounded up to 500.
    EXPECT_EQ(parts[1].data, "500");
    // Fields left blank are still sent, as empty parts, so the server receives the same set of
    // names each time.
    EXPECT_EQ(parts[2].data, "");
    EXPECT_EQ(parts[3].data, "");
    EXPECT_EQ(parts[4].fileName, "Mine.qorvt");
    // These two bytes open every gzip stream, so the theme is uploaded compressed.
    EXPECT_TRUE(parts[4].data.startsWith("\x1f\x8b"));
    EXPECT_EQ(parts[5].fileName, "cover.png");
    // Quotes and line breaks are percent-encoded in the header: a quote becomes %22 and a line
    // feed %0A.
    EXPECT_EQ(parts[6].fileName, "say %22hi%22.png");
    EXPECT_EQ(parts[7].fileName, "two%0Alines.png");
    QFile shot(shots.at(2));
    ASSERT_TRUE(shot.open(QIODevice::ReadOnly));
    // Only the name in the header is changed; the bytes are those of the file under its real name.
    EXPECT_EQ(parts[7].data, shot.readAll());
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("\"Mine\" is now live in the Theme Store."));
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Buyers can find it in the Gallery."));
    EXPECT_EQ(alerts()[0].style, modal::AlertStyle::Informational);
    // Objects released with deleteLater() are not deleted by plain event processing at this loop
    // level, so the deferred deletes are sent explicitly until the sheet is gone.
    waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet.isNull();
    });
}

TEST_F(StorePublishTest, replyWithAWarning_saysDraft)
{
    addUserTheme(QStringLiteral("Mine"));
    // The upload still succeeds; a warning in the reply changes the alert's title to a draft and
    // supplies its text.
    store.setPublishWarning(QStringLiteral("Your account cannot take payments yet."));
    QPointer<StorePublishViewController> sheet = openSheet();
    choose(*sheet, screenshots({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}));
    sheet->priceField()->setText(QStringLiteral("1"));
    sheet->logicField()->setText(QStringLiteral("11.1, 12"));
    sheet->descriptionView()->setPlainText(QStringLiteral("Warm and dim."));
    sheet->publish();
    waitUntil([&] { return !alerts().empty(); });
    EXPECT_EQ(alerts()[0].title, QStringLiteral("\"Mine\" was published as a draft."));
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Your account cannot take payments yet."));
    const QList<TestStore::Part> parts = store.publishedParts().first();
    ASSERT_GE(parts.size(), 4);
    EXPECT_EQ(parts[2].data, "Warm and dim.");
    // The versions go out exactly as typed, including the comma and the space.
    EXPECT_EQ(parts[3].data, "11.1, 12");
}

TEST_F(StorePublishTest, failedUpload_removesTheFolder_andGivesTheButtonBack)
{
    addUserTheme(QStringLiteral("Mine"));
    TestStore::Fault fault;
    // The status makes the upload fail, and the error text in the body is what the user gets to
    // read.
    fault.status = 413;
    fault.body = R"({"error":"Screenshots are too large."})";
    store.setFault(QStringLiteral("vendor/publish.php"), fault);
    QPointer<StorePublishViewController> sheet = openSheet();
    choose(*sheet, screenshots({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}));
    sheet->priceField()->setText(QStringLiteral("3"));
    sheet->publish();
    const QString folder = sheet->lastTemporaryFolder();
    // The exported file exists while the upload runs, so its absence afterwards proves a clean-up
    // and not an export that never happened.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Mine.qorvt")));
    waitUntil([&] { return !alerts().empty(); });
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Screenshots are too large."));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The sheet survives the failure with its price intact, so the user can try again without
    // retyping.
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->publishButton()->isEnabled());
    EXPECT_TRUE(sheet->spinner()->isHidden());
    EXPECT_EQ(published, 0);
    EXPECT_EQ(sheet->priceField()->text(), QStringLiteral("3"));
    sheet->close();
}

// Publishing from the seller segment of the store window, then finding the theme in the gallery.
TEST_F(StorePublishTest, endToEnd_publishedThemeIsInTheGallery)
{
    addUserTheme(QStringLiteral("My Dusk"));
    // The seller page offers its publish button once the account status is known, and this reply
    // describes an account that is fully set up.
    store.setVendorStatuses(
        {R"({"has_account":true,"charges_enabled":true,"details_submitted":true,"needs_onboarding":false})"});
    StoreMainViewController main;
    main.show();
    // Lets the gallery finish its first load, so the new theme can only show up through a later
    // refresh.
    waitUntil([&] { return !main.gridController()->items().isEmpty(); });
    main.tabControl()->setCurrentIndex(1);
    waitUntil([&] { return !main.sellController()->publishButton()->isHidden(); });
    main.sellController()->publishButton()->click();
    QPointer<StorePublishViewController> sheet = main.sellController()->publishSheet();
    ASSERT_TRUE(sheet);
    choose(*sheet, screenshots({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}));
    sheet->priceField()->setText(QStringLiteral("3.50"));
    sheet->publishButton()->click();
    // Both name and price must match: the typed 3.50 has to arrive as 350 cents.
    const auto inGallery = [&] {
        for (const StoreThemeSummary &item : main.gridController()->items()) {
            if (item.name == QLatin1String("My Dusk"))
                return item.price_cents == 350;
        }
        return false;
    };
    waitUntil(inGallery);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("\"My Dusk\" is now live in the Theme Store."));
    // The seller's own list refreshes separately from the gallery, so it gets its own wait.
    waitUntil([&] { return main.sellController()->numberOfRows() == 1; });
}
