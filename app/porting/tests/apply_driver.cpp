// Applies a theme to the host given, in a process of its own, as the application does after
// start-up, so a test can kill it part-way. Exit code 0 when the theme was applied.
//
// A third argument, "<step>" or "<step>:<n>", makes the process kill itself (SIGKILL) the n-th
// time the apply reaches that step (first by default); "Start" kills it before the apply begins
// and "Done" after it completed, before it could exit. "TemplateWritten" counts the template
// images written.
//
// The editor window's renderer is not here: a flat picture stands in for each rendered template,
// so the template step writes into the host as it does in the application.
#include "colorizethemehelper.h"
#include "editorbridge.h"
#include "foundation/memoryreuse.h"
#include "nstreenodeutility.h"
#include "utility.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

using Step = ColorizeThemeHelper::Step;

std::optional<Step> stepNamed(const QString &name)
{
    static const std::pair<const char *, Step> kSteps[] = {{"AssetLists", Step::AssetLists},
                                                           {"Catalogues", Step::Catalogues},
                                                           {"CatalogueWritten", Step::CatalogueWritten},
                                                           {"Images", Step::Images},
                                                           {"ImageWritten", Step::ImageWritten},
                                                           {"Gradients", Step::Gradients},
                                                           {"Templates", Step::Templates}};
    for (const auto &[text, step] : kSteps) {
        if (name == QLatin1String(text))
            return step;
    }
    return std::nullopt;
}

[[noreturn]] void killSelf()
{
    std::fflush(nullptr);
    std::raise(SIGKILL);
    std::abort();
}

// Template images left to write before the process kills itself; 0 for never.
std::atomic<int> g_templatesBeforeKill = 0;

class FlatTemplateRenderer final : public EditorBridge
{
public:
    void collectNSImageForSVGWithSvgCollections(const PlistDict &svgCollections,
                                                std::function<void()> completion) override
    {
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(QColor(200, 80, 40));
        for (const PlistDict::Entry &page : svgCollections) {
            const PlistValue names = page.second.toDict().value(QStringLiteral("imageCollection"));
            for (const PlistValue &name : names.toArray()) {
                // The apply counts each outcome itself and reports it with its completion.
                (void)ColorizeThemeHelper::sharedInstance().writeSVGNSImage(name.toString(), picture,
                                                                            page.first);
                if (g_templatesBeforeKill > 0 && --g_templatesBeforeKill == 0)
                    killSelf();
            }
        }
        completion();
    }
};

} // namespace

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the application does
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: apply_driver <host-bundle> <theme-file-name> [<step>[:<n>]]\n");
        return 2;
    }
    const QString bundle = QFile::decodeName(argv[1]);
    Utility &u = Utility::sharedInstance();
    if (!u.isSupportedLogicProVersion(bundle))
        return 3;
    u.setLogicProApplicationPath(bundle);
    u.initializeFrameworkInfo();
    u.initDefaultImageNodeColors();
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(u.GetBackupAssetDictionary().value_or(PlistDict()));

    QString killAt;
    if (argc == 4) {
        const QStringList parts = QString::fromLocal8Bit(argv[3]).split(QLatin1Char(':'));
        killAt = parts[0];
        const int times = parts.size() > 1 ? parts[1].toInt() : 1;
        if (killAt == QLatin1String("Start"))
            killSelf();
        if (killAt == QLatin1String("TemplateWritten")) {
            g_templatesBeforeKill = std::max(times, 1);
        } else if (killAt != QLatin1String("Done")) {
            const std::optional<Step> step = stepNamed(killAt);
            if (!step || times < 1) {
                std::fprintf(stderr, "unknown step %s\n", argv[3]);
                return 2;
            }
            static std::atomic<int> left;
            left = times;
            ColorizeThemeHelper::setStepObserverForTesting([target = *step](Step reached) {
                if (reached == target && --left == 0)
                    killSelf();
            });
        }
    }

    FlatTemplateRenderer renderer;
    const EditorBridge::Registration rendering(renderer);
    int completions = 0;
    bool applied = false;
    ColorizeThemeHelper::sharedInstance().ApplyTheme(
        QFile::decodeName(argv[2]), [&](const ApplyOutcome &outcome) {
            ++completions;
            applied = outcome.result.hasValue();
            if (!applied)
                std::fprintf(stderr, "%s\n", qPrintable(outcome.result.error()));
        });
    if (killAt == QLatin1String("Done"))
        killSelf();
    return applied && completions == 1 ? 0 : 1;
}
