#pragma once

// An editor window controller with the real window preview over a user theme, off screen, with the
// scripts sent to the page recorded.
#include "editorpreviewviews.h"
#include "foundation/bundle.h"
#include "foundation/undomanager.h"
#include "keypathlist.h"
#include "previewediting.h"
#include "previewviewcontroller.h"
#include "testsupport/editorfixture.h"
#include "testsupport/windowfixture.h"
#include "windowstabview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace previewedittest {

inline QString indexOf(const QString &keyPath)
{
    const qsizetype index = keypathlist::keyPathList().indexOf(keyPath);
    return index < 0 ? QString() : QString::number(index);
}

// Points the application's bundle at another folder for the test's duration.
class BundleOverride
{
public:
    explicit BundleOverride(const QString &folder) : m_previous(qgetenv("TINTORA_BUNDLE_DIR"))
    {
        qputenv("TINTORA_BUNDLE_DIR", folder.toUtf8());
    }
    ~BundleOverride() { qputenv("TINTORA_BUNDLE_DIR", m_previous); }

private:
    QByteArray m_previous;
};

// A bundle like the built one (its resources linked) with these empty files added below the preview
// pages folder; made and put in place for the holder's lifetime.
class PagesBundle
{
public:
    explicit PagesBundle(const QStringList &pages)
    {
        const QString real = Bundle::main().resourcePath();
        const QString resources = m_dir.path() + QStringLiteral("/Contents/Resources");
        QDir().mkpath(resources + QStringLiteral("/WindowTabViewResources"));
        for (const QString &entry : QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry != QLatin1String("WindowTabViewResources"))
                QFile::link(real + QLatin1Char('/') + entry, resources + QLatin1Char('/') + entry);
        }
        for (const QString &page : pages) {
            const QString path = resources + QStringLiteral("/WindowTabViewResources/") + page;
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            m_ok = m_ok && file.open(QIODevice::WriteOnly);
        }
        m_override = std::make_unique<BundleOverride>(m_dir.path());
    }
    bool isValid() const { return m_ok && m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = true;
    std::unique_ptr<BundleOverride> m_override;
};

class PreviewEditingFixture : public testing::Test
{
protected:
    // The values of the user theme "Mine".
    virtual std::vector<std::pair<QString, PlistValue>> themeValues() const { return {}; }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(editortest::startWithStandinHost());
        themePath = windowtest::writeUserTheme(QStringLiteral("Mine"), themeValues());
        EditorViews views;
        editorpreviewviews::fill(views);
        tab = dynamic_cast<WindowsTabView *>(views.preview.get());
        ASSERT_NE(tab, nullptr);
        tab->hostVersionCode = [] {
            return 17;
        };
        tab->scriptSent = [this](const QString &script) {
            scripts << script;
        };
        controller = std::make_unique<PreviewViewController>(std::move(views));
        controller->setUndoManager(&undo);
        controller->viewDidLoad();
        ASSERT_TRUE(controller->selectTheme(QStringLiteral("Mine")));
        editing = tab->editing();
        ASSERT_NE(editing, nullptr);
        // Without an event loop the group of the steps registered while opening stays open: close it,
        // so that each case's events form their own groups.
        while (undo.groupingLevel() > 0)
            undo.endUndoGrouping();
        undo.removeAllActions();
        scripts.clear();
    }

    void TearDown() override
    {
        if (controller)
            controller->setUndoManager(nullptr);
        controller.reset();
        // The web engine deletes parts of a page later: let that happen before the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PlistValue value(const QString &keyPath) const
    {
        return nodeValueAtKeyPath(keyPath, controller->rootTreeNode());
    }

    // The steps of one user event.
    template<typename F> void event(F &&f)
    {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }

    qsizetype countStartingWith(const QString &prefix) const
    {
        return std::count_if(scripts.cbegin(), scripts.cend(),
                             [&](const QString &s) { return s.trimmed().startsWith(prefix); });
    }

    UndoManager undo;
    QString themePath;
    WindowsTabView *tab = nullptr;
    PreviewEditing *editing = nullptr;
    QStringList scripts;
    std::unique_ptr<PreviewViewController> controller;
};

} // namespace previewedittest
