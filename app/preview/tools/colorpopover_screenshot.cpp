// Shows the colour popover on two colour tabs with the colour panel docked, and saves a picture of
// the screen around it, for a person to look at. Run by hand under a display server, e.g.
//   xvfb-run -s "-screen 0 1280x1024x24" colorpopover_screenshot build/colorpopover.png
#include "colorpickerpopover.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("colorpopover.png");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Preview"));
    window.setGeometry(40, 40, 400, 60);
    auto *strip = new QLabel(QStringLiteral("  Track header"), &window);
    strip->setGeometry(0, 0, 400, 60);
    strip->setAutoFillBackground(true);
    window.show();

    DockableColorPanel::shared()->setSwatches(
        {{QStringLiteral("[12] - 3A7BD5"), 0x3A / 255.0, 0x7B / 255.0, 0xD5 / 255.0, 1},
         {QStringLiteral("[7] - E94E77"), 0xE9 / 255.0, 0x4E / 255.0, 0x77 / 255.0, 1},
         {QStringLiteral("[3] - 2ECC71"), 0x2E / 255.0, 0xCC / 255.0, 0x71 / 255.0, 0.5}});
    KDColorPickerPopover &popover = KDColorPickerPopover::shared();
    VarColorInfo background, text;
    background.title = QStringLiteral("Background");
    background.varID = QStringLiteral("12");
    background.color = Color::srgb(0x3A / 255.0, 0x7B / 255.0, 0xD5 / 255.0);
    text.title = QStringLiteral("Text");
    text.varID = QStringLiteral("13");
    text.color = Color::srgb(0.95, 0.95, 0.95);
    popover.varColorInfoCollection = {background, text};
    popover.onUseTrackColorChange = [](VarColorInfo) {
    };
    popover.onApplyDefaultColor = [](VarColorInfo &) {
    };
    popover.setDarkAppearance(true);
    popover.showRelativeTo(QRect(180, 30, 4, 4), &window, Popover::MaxYEdge);

    // After the docking (0.05 s) and a few paints.
    QTimer::singleShot(800, &app, [&] {
        const QRect area = popover.frameGeometry().united(window.frameGeometry()).adjusted(-10, -10, 10, 10);
        const QPixmap shot =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const bool saved = shot.save(out);
        std::fprintf(stderr, "%s %s (%dx%d)\n", saved ? "saved" : "could not save", qPrintable(out),
                     shot.width(), shot.height());
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
