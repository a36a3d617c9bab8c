/*
 * Collects what a theme listing needs, checks it and uploads it. The constructor builds the form
 * and fills the theme popup, and the fields then hold the input until Publish is pressed.
 * publish() reads the price text, validates it, converts it to cents, exports the chosen theme
 * into a temporary folder and hands that file to StoreAPI with a callback. The callback deletes
 * the folder, tells the owner through onPublished, closes the sheet and reports the outcome. The
 * upload can outlast the sheet, so the callback reaches it through a QPointer.
 */
#include "storepublishviewcontroller.h"

#include "modal/modalui.h"
#include "nstreenodeutility.h"
#include "storeapi.h"
#include "storecolors.h"
#include "storeviewsupport.h"
#include "utility.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Both bounds are repeated as plain text in the section label, the file panel's message and the
// validation error, so a change here has to be made there too.
constexpr qsizetype kMaxScreenshots = 11;
constexpr qsizetype kMinScreenshots = 3;

// The colour is read from the parent's palette at the moment of the call, which is why the
// constructor applies the store palette before it makes these labels.
QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    QLabel *label =
        storeview::makeLabel(parent, 11, QFont::DemiBold, parent->palette().color(QPalette::PlaceholderText));
    label->setText(text);
    return label;
}

} // namespace

StorePublishViewController::StorePublishViewController(QWidget *parent)
    : QDialog(parent), m_themePopup(new QComboBox(this)), m_priceField(new QLineEdit(this)),
      m_logicField(new QLineEdit(this)), m_descriptionView(new QPlainTextEdit(this)),
      m_imagesLabel(storeview::makeLabel(this, 11, QFont::Normal, StoreColors::textSecondary())),
      m_publishButton(new QPushButton(QStringLiteral("Publish"), this)), m_spinner(new QProgressBar(this))
{
    storeview::applyStorePalette(this);
    // close() therefore destroys the sheet, and code that runs after a close must not touch its
    // members.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedSize(460, 460);

    auto *title = new QLabel(QStringLiteral("Publish a Theme"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_themePopup->setFixedWidth(400);
    m_priceField->setFixedWidth(120);
    m_priceField->setPlaceholderText(QStringLiteral("4.99  (max 10.00)"));
    m_logicField->setFixedWidth(400);
    m_logicField->setPlaceholderText(QStringLiteral("e.g. 10.7, 11.1, 12  (optional)"));
    QFont descriptionFont = m_descriptionView->font();
    descriptionFont.setPixelSize(12);
    m_descriptionView->setFont(descriptionFont);
    m_descriptionView->setFixedSize(400, 90);
    m_imagesLabel->setText(QStringLiteral("No screenshots added"));

    auto *addImages = new QPushButton(QStringLiteral("Add Screenshots\u2026"), this);
    // Buttons in a QDialog are auto-default unless told otherwise and would take over Return when
    // focused; switching that off here and on Cancel leaves the key with Publish.
    addImages->setAutoDefault(false);
    connect(addImages, &QPushButton::clicked, this, &StorePublishViewController::addImages);
    auto *imagesRow = new QHBoxLayout;
    imagesRow->setSpacing(10);
    imagesRow->addWidget(addImages);
    imagesRow->addWidget(m_imagesLabel, 1);

    // An empty range makes the progress bar a busy indicator, since the upload reports no progress
    // to this sheet.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(30);
    m_spinner->hide();
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &StorePublishViewController::cancel);
    m_publishButton->setDefault(true); // Return
    connect(m_publishButton, &QPushButton::clicked, this, &StorePublishViewController::publish);
    auto *buttonsRow = new QHBoxLayout;
    buttonsRow->setSpacing(10);
    buttonsRow->addWidget(m_spinner);
    buttonsRow->addStretch(1);
    buttonsRow->addWidget(cancelButton);
    buttonsRow->addWidget(m_publishButton);

    auto *form = new QVBoxLayout;
    form->setSpacing(6);
    form->setContentsMargins(20, 18, 20, 18);
    form->addWidget(sectionLabel(QStringLiteral("THEME"), this));
    form->addWidget(m_themePopup);
    form->addSpacing(8);
    form->addWidget(sectionLabel(QStringLiteral("PRICE (USD)"), this));
    form->addWidget(m_priceField);
    form->addSpacing(8);
    form->addWidget(sectionLabel(QStringLiteral("SUPPORTED LOGIC VERSIONS"), this));
    form->addWidget(m_logicField);
    form->addSpacing(8);
    form->addWidget(sectionLabel(QStringLiteral("DESCRIPTION"), this));
    form->addWidget(m_descriptionView);
    form->addSpacing(8);
    form->addWidget(sectionLabel(QStringLiteral("SCREENSHOTS (3 minimum \u2014 first is the cover)"), this));
    form->addLayout(imagesRow);
    form->addSpacing(12);
    form->addLayout(buttonsRow);
    form->addStretch(1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 0, 0);
    root->setSpacing(4);
    root->addWidget(title);
    root->addLayout(form, 1);

    // Comes last because it fills the popup and decides whether Publish starts enabled.
    loadThemeNames();
}

void StorePublishViewController::loadThemeNames()
{
    const QString folder = Utility::sharedInstance().getThemeFolderPath();
    QStringList names;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        // The suffix is what follows the last dot and the base name is all that precedes it, so
        // "My.Theme.QORVT" is listed as "My.Theme".
        if (entry.suffix().toLower() == QLatin1String("qorvt"))
            names.append(entry.completeBaseName());
    }
    // Ignores case when ordering; names that differ only in case keep the order in which the
    // folder listing gave them.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    // The popup is filled from this list in the same order, because publish() uses the popup's
    // index to look up the name here. With no themes the popup still holds one placeholder entry,
    // so its count does not tell whether there is anything to sell.
    m_themeNames = names;
    m_themePopup->clear();
    if (m_themeNames.isEmpty()) {
        m_themePopup->addItem(QStringLiteral("No themes to sell yet \u2014 create a theme first"));
        m_publishButton->setEnabled(false);
    } else {
        m_themePopup->addItems(m_themeNames);
        m_publishButton->setEnabled(true);
    }
}

// Scans the longest numeric prefix by hand, then lets QByteArray convert just that slice. For "
// 4.99 USD", start is 1 and the scan stops at 5, so "4.99" is converted and the rest is ignored.
// "$4.99" has no digit where the scan begins and gives 0.
double StorePublishViewController::priceValue(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' ||
                     bytes[i] == '\v' || bytes[i] == '\f'))
        ++i;
    const qsizetype start = i;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
        ++i;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while a lone "." or
    // "+" is not.
    qsizetype digits = 0;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
        ++i, ++digits;
    if (i < n && bytes[i] == '.') {
        ++i;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    // The exponent is taken only when a digit follows it: "1e1" reads as 10, but "5e+" stops
    // before the "e" and reads as 5.
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < n && (bytes[j] == '+' || bytes[j] == '-'))
            ++j;
        const qsizetype exponentStart = j;
        while (j < n && bytes[j] >= '0' && bytes[j] <= '9')
            ++j;
        if (j > exponentStart)
            i = j;
    }
    bool ok = false;
    const double value = bytes.mid(start, i - start).toDouble(&ok); // always the C locale
    // Out-of-range input such as "1e999" ends up as 0. A negative number is returned as it is;
    // validationError() is what refuses it.
    return ok && std::isfinite(value) ? value : 0;
}

qint64 StorePublishViewController::priceCents(double dollars)
{
    // 4.995 × 100 is 499.4999… in binary; read back at 15 digits it is the 499.5 the seller typed.
    const double cents = QByteArray::number(dollars * 100, 'g', 15).toDouble();
    return qint64(std::llround(cents));
}

// Checks run in a fixed order and the first failure wins, so a seller with a bad price and no
// screenshots hears about the price first. Written as !(price > 0), the first test also refuses
// NaN. By rounding, 0.004 becomes 0 cents and is refused, while 0.005 becomes 1 cent and passes.
std::optional<QString> StorePublishViewController::validationError(double price, qsizetype screenshots)
{
    // A price that rounds to no cents would publish the theme for nothing.
    if (!(price > 0) || priceCents(price) < 1)
        return QStringLiteral("Enter a price greater than 0.");
    // Compares the unrounded price: exactly 10 passes, but 10.004 is refused although it would
    // round to 1000 cents.
    if (price > 10)
        return QStringLiteral("The maximum price is $10.00.");
    if (screenshots < kMinScreenshots)
        return QStringLiteral("Add at least 3 screenshots (the first is the cover).");
    return std::nullopt;
}

void StorePublishViewController::addImages()
{
    modal::OpenPanelRequest request;
    request.message = QStringLiteral("Choose 3 to 11 screenshots");
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = true;
    request.allowedFileTypes = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
    const std::optional<QStringList> chosen = modal::runOpenPanelMultiple(request);
    if (!chosen)
        return;
    // Replaces the earlier selection instead of adding to it, and drops what exceeds the maximum:
    // of 14 chosen files the first 11 stay. Returning early above keeps the earlier selection.
    // Order matters, as the first image is the cover.
    m_imagePaths = chosen->mid(0, kMaxScreenshots);
    updateImagesLabel();
}

void StorePublishViewController::updateImagesLabel()
{
    const qsizetype count = m_imagePaths.size();
    if (count == 0)
        m_imagesLabel->setText(QStringLiteral("No screenshots added"));
    else
        m_imagesLabel->setText(QString::number(count) + QStringLiteral(" screenshot") +
                               (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" added"));
}

void StorePublishViewController::cancel()
{
    close();
}

void StorePublishViewController::publish()
{
    // Checked apart from the index, since the placeholder entry would otherwise count as a valid
    // selection at index 0.
    if (m_themeNames.isEmpty())
        return;
    const int index = m_themePopup->currentIndex();
    if (index < 0 || index >= m_themeNames.size())
        return;
    const QString themeName = m_themeNames.at(index);
    const double price = priceValue(m_priceField->text());
    if (const std::optional<QString> error = validationError(price, m_imagePaths.size())) {
        storeview::showStoreWarning(*error);
        return;
    }
    const qint64 cents = priceCents(price);
    // A new UUID for each attempt lets the file keep the theme's own name without colliding with
    // another upload's folder.
    const QString folder = QDir::tempPath() + QStringLiteral("/qorv-publish-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString themeFile = folder + QLatin1Char('/') + themeName + QStringLiteral(".qorvt");
    QDir().mkpath(folder);
    NSTreeNodeUtility exporter;
    (void)exporter.exportTheme(themeName, themeFile, true); // the file's presence tells
    // The export's return value is ignored, so this is the sole test of success. The folder was
    // already created and has to be removed on this exit, as no upload callback will do it.
    if (!QFileInfo::exists(themeFile)) {
        QDir(folder).removeRecursively();
        storeview::showStoreWarning(QStringLiteral("Could not prepare \"") + themeName +
                                    QStringLiteral("\" for publishing. Please try again."));
        return;
    }
    // Stays disabled until the reply, so a second press cannot start a parallel upload of the same
    // form.
    m_publishButton->setEnabled(false);
    m_spinner->show();
    m_lastTemporaryFolder = folder;
    QPointer<StorePublishViewController> self(this);
    StoreAPI::shared().publishTheme(
        themeFile, cents, m_descriptionView->toPlainText(), m_logicField->text(), m_imagePaths,
        [self, folder](StoreResult<VendorPublishResult> result) {
            // Removed also when the sheet is gone: the upload's copy of the theme is not kept.
            QDir(folder).removeRecursively();
            // From here on the sheet is needed. If it was closed during the upload, the outcome is
            // not announced.
            if (!self)
                return;
            self->m_spinner->hide();
            self->m_publishButton->setEnabled(true);
            if (!result.ok()) {
                storeview::showStoreWarning(result.error().localizedDescription());
                return;
            }
            // onPublished runs the owner's code, which might destroy the sheet, hence the second
            // check of self before close().
            if (self->onPublished)
                self->onPublished();
            if (self)
                self->close();
            // The reply belongs to the callback's own parameter, not to the sheet, so it can still
            // be read after close().
            const VendorPublishResult &reply = result.value();
            if (reply.warning)
                storeview::showStoreNotice(QStringLiteral("\"") + reply.name +
                                               QStringLiteral("\" was published as a draft."),
                                           *reply.warning);
            else
                storeview::showStoreNotice(QStringLiteral("\"") + reply.name +
                                               QStringLiteral("\" is now live in the Theme Store."),
                                           QStringLiteral("Buyers can find it in the Gallery."));
        });
}
