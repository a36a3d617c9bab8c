/*
 * Builds the splash window completely in its constructor: labels and a busy bar in one column,
 * frozen at a fixed size. Showing and placing it is left to the owner, and centreOnScreen relies
 * on that final size. The text getters read the labels themselves, so they return what the user
 * sees.
 */
#include "splashwindow.h"

#include "foundation/bundle.h"

#include <QDate>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

QString copyrightLine()
{
    return QStringLiteral("\u00A9") + QDate::currentDate().toString(QStringLiteral("yyyy")) +
           QStringLiteral(" Veltrosa. All rights reserved.");
}

SplashWindow::SplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_applicationName(new QLabel(QStringLiteral("Tintora"), this)),
      m_detailInfo(new QLabel(QStringLiteral("Preparing the host's resources\u2026"), this)),
      m_version(new QLabel(this)), m_copyright(new QLabel(this)), m_progressIndicator(new QProgressBar(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false); // the editor window follows it
    QFont title = m_applicationName->font();
    title.setPointSizeF(title.pointSizeF() * 2);
    title.setBold(true);
    m_applicationName->setFont(title);

    m_version->setText(QStringLiteral("Version ") + Bundle::main().shortVersion());
    m_copyright->setText(copyrightLine());
    // No range: a busy indicator, animated by Qt while the main thread serves events.
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);

    auto *layout = new QVBoxLayout(this);
    for (QLabel *label : {m_applicationName, m_detailInfo, m_version, m_copyright})
        label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_applicationName);
    layout->addWidget(m_detailInfo);
    layout->addWidget(m_progressIndicator);
    layout->addWidget(m_version);
    layout->addWidget(m_copyright);
    // Comes last because the size hint depends on the finished texts and layout. The larger value
    // counts in each direction: a hint of 300 x 220 gives 360 x 220.
    setFixedSize(sizeHint().expandedTo(QSize(360, 200)));
}

SplashWindow::~SplashWindow() = default;

QString SplashWindow::versionText() const
{
    return m_version->text();
}

QString SplashWindow::copyrightText() const
{
    return m_copyright->text();
}

bool SplashWindow::isAnimating() const
{
    // The range alone is not enough: it stays 0 to 0 while the window is hidden, when nothing
    // moves.
    return m_progressIndicator->isVisible() && m_progressIndicator->maximum() == 0;
}

void SplashWindow::centreOnScreen()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The screen's own origin counts on a second monitor: with x 1920, width 1920 and a window 360
    // wide, the left edge is 1920 + 960 - 180 = 2700.
    move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
}
