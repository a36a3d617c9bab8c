#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The publishing sheet: one of the user's themes, a price in dollars, the host versions, a
// description and 3 to 11 screenshots, uploaded in one request. Window-modal over the seller view;
// it deletes itself when it closes.
class StorePublishViewController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StorePublishViewController)

public:
    std::function<void()> onPublished;

    explicit StorePublishViewController(QWidget *parent = nullptr);

    // The numeric value of a price text: leading blanks, an optional sign, digits with at most one
    // point, an optional exponent, read in the C locale; no hex, infinity or NaN. A text that does
    // not begin with a number is 0.
    static double priceValue(const QString &text);
    // Dollars to cents, halves away from zero, as the decimal text reads (4.995 gives 500).
    static qint64 priceCents(double dollars);
    // The first validation failure's text, or none.
    static std::optional<QString> validationError(double price, qsizetype screenshots);

    void addImages();
    void publish();
    void cancel();

    QComboBox *themePopup() const { return m_themePopup; }
    QLineEdit *priceField() const { return m_priceField; }
    QLineEdit *logicField() const { return m_logicField; }
    QPlainTextEdit *descriptionView() const { return m_descriptionView; }
    QLabel *imagesLabel() const { return m_imagesLabel; }
    QPushButton *publishButton() const { return m_publishButton; }
    QProgressBar *spinner() const { return m_spinner; }
    const QStringList &imagePaths() const { return m_imagePaths; }
    const QStringList &themeNames() const { return m_themeNames; }
    // The temporary folder of the last upload, while it exists (tests look for it).
    QString lastTemporaryFolder() const { return m_lastTemporaryFolder; }

private:
    void loadThemeNames();
    void updateImagesLabel();

    QComboBox *m_themePopup;
    QLineEdit *m_priceField;
    QLineEdit *m_logicField;
    QPlainTextEdit *m_descriptionView;
    QLabel *m_imagesLabel;
    QPushButton *m_publishButton;
    QProgressBar *m_spinner;
    QStringList m_imagePaths;
    QStringList m_themeNames;
    QString m_lastTemporaryFolder;
};
