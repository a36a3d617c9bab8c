// Drags and drops of plug-ins made with the real pointer: press, moves and release go through the X
// server (XTest) and the window system's drag, as a person's would. Runs on the xcb platform under
// Xvfb (ctest starts one with xvfb-run); on any other platform the cases are skipped.
#include "foundation/standardpaths.h"
#include "plugingrouptab.h"
#include "testsupport/componentfixture.h"
#include "testsupport/editorfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/windowactivation.h"
#include "xinput.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

const QString kGroups = QStringLiteral("Asset Sets:PluginGroups");

std::shared_ptr<PluginGroup> group(const QString &name, const QSet<QString> &ids = {})
{
    return PluginGroup::initWithId(QUuid::createUuid(), name, {}, 0, ids);
}

// A window of another part of the application that drags what it is given.
class ForeignSource final : public QLabel
{
public:
    explicit ForeignSource(QMimeData *(*makeData)())
        : QLabel(QStringLiteral("elsewhere")), m_makeData(makeData)
    {}
    std::optional<Qt::DropAction> result; // of the last drag, once it ended

protected:
    void mousePressEvent(QMouseEvent *event) override { m_start = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_start).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(m_makeData());
        result = drag->exec(Qt::CopyAction | Qt::MoveAction);
    }

private:
    QMimeData *(*m_makeData)();
    QPoint m_start;
};

class PluginGroupsGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xinput::open())
            GTEST_SKIP() << "needs an X server (xcb platform)";
        componentfixture::writeBundle(standardpaths::audioComponents(), "acme",
                                      {componentfixture::entry("aufx", "echo", "Acme", "Acme: Echo"),
                                       componentfixture::entry("aufx", "flng", "Acme", "Acme: Flanger"),
                                       componentfixture::entry("aufx", "verb", "Acme", "Acme: Verb")});
        theme = editortest::openTheme({});
        model = std::make_unique<PreviewModel>(theme);
        tab = std::make_unique<PluginGroupTab>();
        tab->setPreviewModel(model.get());
        tab->setupPluginViews();
        tab->reloadGroups();
        tab->setGeometry(20, 20, 1000, 600);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        ASSERT_TRUE(testsupport::activateWindow(tab.get()));
    }
    void TearDown() override
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            xinput::release(1); // a failed case may leave the button down
        tab.reset();
        model.reset();
        theme.reset();
        xinput::close();
    }

    void storeInTheme(const PluginGroupList &groups)
    {
        model->setPluginGroups(kGroups, groups);
        tab->reloadGroups();
    }
    PluginGroupList stored() const { return model->pluginGroups(kGroups); }
    void selectGroup(int row)
    {
        tab->groupsTableView()->selectionModel()->select(tab->groupsTableView()->model()->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect);
    }
    QModelIndex catalogueRow(const QString &name) const
    {
        const QAbstractItemModel *m = tab->leftOutlineView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->rowCount(m->index(r, 0)); ++c)
                if (m->index(c, 0, m->index(r, 0)).data().toString() == name)
                    return m->index(c, 0, m->index(r, 0));
        return {};
    }
    QString idOf(const QString &name) const { return catalogueRow(name).data(Qt::UserRole).toString(); }
    // Selects those rows of an outline, as a click with Control would.
    static void selectRows(QTreeView *view, const QList<QModelIndex> &rows)
    {
        view->selectionModel()->clearSelection();
        for (const QModelIndex &row : rows)
            view->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static QPoint centreOf(const QAbstractItemView *view, const QModelIndex &row)
    {
        return view->viewport()->mapToGlobal(view->visualRect(row).center());
    }
    QPoint groupRow(int row) const
    {
        return centreOf(tab->groupsTableView(), tab->groupsTableView()->model()->index(row, 0));
    }

    // Handles events until `done` holds; false when it does not within a few seconds.
    template<typename F> static bool waitUntil(F &&done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // A drag by hand from one point to another (global): press, moves past the drag distance, a
    // path of moves to the target, release. The steps come from a timer, so they go on while the
    // drag's own event loop turns; true once the release was sent.
    static bool dragByHand(QPoint from, QPoint to)
    {
        std::vector<std::function<void()>> steps;
        steps.push_back([=] { xinput::moveTo(from.x(), from.y()); });
        steps.push_back([] { xinput::press(1); });
        const int reach = QApplication::startDragDistance() + 4;
        for (int i = 1; i <= 3; ++i)
            steps.push_back([=] { xinput::moveTo(from.x() + i * reach, from.y() + i); });
        const QPoint begin = from + QPoint(3 * reach, 3);
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = begin + (to - begin) * i / 10;
            steps.push_back([=] { xinput::moveTo(at.x(), at.y()); });
        }
        steps.push_back([=] { xinput::moveTo(to.x() + 1, to.y()); });
        steps.push_back([=] { xinput::moveTo(to.x(), to.y()); });
        steps.push_back([] { xinput::release(1); });
        std::size_t next = 0;
        QTimer timer;
        timer.setInterval(30);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next < steps.size())
                steps[next++]();
        });
        timer.start();
        const bool sent = waitUntil([&] { return next == steps.size(); });
        timer.stop();
        // The drop itself runs when the release comes back from the server.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return sent;
    }

    std::shared_ptr<editortest::TreeHolder> theme;
    std::unique_ptr<PreviewModel> model;
    std::unique_ptr<PluginGroupTab> tab;
};

} // namespace

TEST_F(PluginGroupsGui, catalogueDropOntoAGroup_addsTheFreePlugIns_andAlertsOnceForTheConflict)
{
    storeInTheme({group("A", {idOf("Flanger")}), group("B")});
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    QTreeView *left = tab->leftOutlineView();
    selectRows(left, {catalogueRow("Echo"), catalogueRow("Flanger"), catalogueRow("Verb")});

    ASSERT_TRUE(dragByHand(centreOf(left, catalogueRow("Flanger")), groupRow(1)));
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 2 && !stored()[1]->pluginIDs().isEmpty(); }));
    EXPECT_EQ(stored()[1]->pluginIDs(), QSet<QString>({idOf("Echo"), idOf("Verb")}));
    EXPECT_EQ(stored()[0]->pluginIDs(), QSet<QString>({idOf("Flanger")}));
    EXPECT_TRUE(tab->currentDraggedPluginIDs().isEmpty());
    ASSERT_EQ(modal.alerts.size(), 1u);
    EXPECT_EQ(modal.alerts[0].title, "Conflict");
    EXPECT_EQ(modal.alerts[0].firstButton, "OK");
    EXPECT_EQ(modal.alerts[0].secondButton, "");
    EXPECT_EQ(modal.alerts[0].informativeText,
              "The following plugins are already assigned to another group and will be skipped:\n\n"
              "Flanger (already in A)");
}

TEST_F(PluginGroupsGui, membersDraggedOntoAnotherGroup_moveThere_andTwoUndosPutThemBack)
{
    const QSet<QString> two = {idOf("Echo"), idOf("Verb")};
    storeInTheme({group("A", two), group("B")});
    selectGroup(0);
    QTreeView *right = tab->rightOutlineView();
    const QModelIndex maker = right->model()->index(0, 0);
    ASSERT_EQ(right->model()->rowCount(maker), 2);
    selectRows(right, {right->model()->index(0, 0, maker), right->model()->index(1, 0, maker)});

    ASSERT_TRUE(dragByHand(centreOf(right, right->model()->index(1, 0, maker)), groupRow(1)));
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 2 && stored()[1]->pluginIDs() == two; }));
    EXPECT_TRUE(stored()[0]->pluginIDs().isEmpty());
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());

    theme->undo->undo();
    EXPECT_EQ(stored()[0]->pluginIDs(), two);
    EXPECT_EQ(stored()[1]->pluginIDs(), two);
    theme->undo->undo();
    EXPECT_EQ(stored()[0]->pluginIDs(), two);
    EXPECT_TRUE(stored()[1]->pluginIDs().isEmpty());
    EXPECT_FALSE(theme->undo->canUndo());
}

// Drags that did not start in the tab carry no plug-ins, even when they announce the tab's type and
// a drag of the catalogue was given up just before (its identifiers are still in the tab).
TEST_F(PluginGroupsGui, dropsFromElsewhere_failAndChangeNothing)
{
    storeInTheme({group("A"), group("B")});
    selectGroup(0);
    QTreeView *left = tab->leftOutlineView();
    selectRows(left, {catalogueRow("Echo")});
    // Given up: released over the catalogue, which takes no drops.
    ASSERT_TRUE(dragByHand(centreOf(left, catalogueRow("Echo")), centreOf(left, catalogueRow("Verb"))));
    ASSERT_EQ(tab->currentDraggedPluginIDs(), QStringList({idOf("Echo")}));

    struct Case
    {
        const char *label;
        QMimeData *(*makeData)();
    };
    const Case cases[] = {
        {"the tab's type",
         [] {
             auto *data = new QMimeData;
             data->setData(QString(PluginGroupTab::kPluginDragType), QByteArray());
             return data;
         }},
        {"a text",
         [] {
             auto *data = new QMimeData;
             data->setText(QStringLiteral("Echo"));
             return data;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ForeignSource source(c.makeData);
        source.setGeometry(20, 700, 200, 60);
        source.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
        const QPoint from = source.mapToGlobal(source.rect().center());
        QWidget *members = tab->rightOutlineView()->viewport();
        for (const QPoint &to : {groupRow(1), members->mapToGlobal(members->rect().center())}) {
            source.result.reset();
            ASSERT_TRUE(dragByHand(from, to));
            ASSERT_TRUE(waitUntil([&] { return source.result.has_value(); }));
            EXPECT_EQ(*source.result, Qt::IgnoreAction);
            ASSERT_EQ(stored().size(), 2u);
            EXPECT_TRUE(stored()[0]->pluginIDs().isEmpty());
            EXPECT_TRUE(stored()[1]->pluginIDs().isEmpty());
        }
    }
    EXPECT_FALSE(theme->undo->canUndo());
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
}
