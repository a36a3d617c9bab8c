// Host services: the main bundle and bundles by identifier, user defaults of the host's domain and
// of other domains, the notification centre, queues on the host clock, file events and paths.

#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostkit/functions.h"
#include "hostkit/names.h"
#include "hostkit/testing.h"
#include "testsupport/hostkitfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace rt;
using namespace hktest;

namespace {

// An observer class whose instances count what they receive.
int g_received = 0;
// Holds the last note, so its object and userInfo can be read once the post has returned. The test
// resets it, as a global would otherwise keep them until the program ends.
Obj g_lastNotification;
// Becomes the noted: method of the observer class. The count lives in a global and not in the
// instance, so it is shared by all observers and a test has to zero it first.
void observe(Id, Sel, Id note)
{
    ++g_received;
    g_lastNotification = Obj(note);
}
Class *observerClass()
{
    // A class name can be registered only once in the runtime, so the static keeps the first
    // result for later calls.
    static Class *c =
        ClassBuilder("ServicesTestObserver", cls("NSObject")).method(def<&observe>("noted:")).registerClass();
    return c;
}

Obj center()
{
    return send<Obj>(cls("NSNotificationCenter"), "defaultCenter"_sel);
}

// Waits (bounded) for work on other threads; the product's delays never pass through here.
template<class F> bool eventually(F condition)
{
    // Up to 400 rounds of 5 ms, so about two seconds before giving up. Events are processed in
    // each round because work queued for the main thread could not run while this loop merely
    // slept.
    for (int i = 0; i < 400 && !condition(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asks once more, so a change during the last sleep still counts.
    return condition();
}

} // namespace

TEST(Bundles, byIdentifier_skipsBundlesWhoseFolderIsGone)
{
    // A bundle made, asked for and removed: its identifier must not lead to a folder that is gone,
    // neither alone nor when another folder now has that identifier.
    const char *identifier = "com.example.removed";
    QTemporaryDir dir;
    const QString firstHost = makeHost(dir.path() + "/first");
    makeFramework(firstHost, "Gone", identifier);
    const QString first = firstHost + "/Contents/Frameworks/Gone.framework";
    // The bundle is asked for by path first, so that the nil answer after the removal concerns a
    // bundle that was once known and not one that was never seen.
    ASSERT_TRUE(send<Obj>(cls("NSBundle"), "bundleWithPath:"_sel, hk::str(first).get()));
    ASSERT_TRUE(QDir(dir.path() + "/first").removeRecursively());
    EXPECT_FALSE(send<Obj>(cls("NSBundle"), "bundleWithIdentifier:"_sel, hk::str(identifier).get()));

    const QString secondHost = makeHost(dir.path() + "/second");
    makeFramework(secondHost, "Here", identifier);
    const QString second = secondHost + "/Contents/Frameworks/Here.framework";
    // Now two folders have had this identifier, and the lookup must pass over the removed one and
    // give the one that exists.
    ASSERT_TRUE(send<Obj>(cls("NSBundle"), "bundleWithPath:"_sel, hk::str(second).get()));
    const Obj found = send<Obj>(cls("NSBundle"), "bundleWithIdentifier:"_sel, hk::str(identifier).get());
    ASSERT_TRUE(found);
    // cleanPath evens out the spelling of the expected path, and std::string lets a failure print
    // readable text.
    EXPECT_EQ(hk::qstr(send<Obj>(found, "bundlePath"_sel)).toStdString(),
              QDir::cleanPath(second).toStdString());
}

TEST(Bundles, mainBundleAndFrameworksByIdentifier)
{
    QTemporaryDir dir;
    const QString host = makeHost(dir.path(), "com.apple.logic10", "12.0.1");
    makeFramework(host, "MAResources", "com.apple.music.apps.MAResources");
    QFile png(host + "/Contents/Resources/knob.png");
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    // The sides differ, so a swap of width and height would show in the size check below.
    QImage(4, 2, QImage::Format_ARGB32).save(&png, "PNG");
    // Closing flushes the picture to disk before the bundle reads it.
    png.close();
    // The main bundle is process-wide state, so it has to be set before mainBundle is asked for
    // below.
    hk::setMainBundlePath(host);

    const Obj main = send<Obj>(cls("NSBundle"), "mainBundle"_sel);
    EXPECT_EQ(hk::qstr(send<Obj>(main, "bundleIdentifier"_sel)), "com.apple.logic10");
    EXPECT_EQ(hk::qstr(send<Obj>(main, "objectForInfoDictionaryKey:"_sel,
                                 hk::str("CFBundleShortVersionString").get())),
              "12.0.1");
    EXPECT_EQ(main.get(), send<Obj>(cls("NSBundle"), "mainBundle"_sel).get()); // one object per bundle
    // This framework was not asked for by path before, so the identifier alone has to lead to it
    // inside the host.
    const Obj fw = send<Obj>(cls("NSBundle"), "bundleWithIdentifier:"_sel,
                             hk::str("com.apple.music.apps.MAResources").get());
    ASSERT_TRUE(fw);
    // Only the end of the path is compared, as the temporary folder differs from run to run. The
    // resources are expected inside the versioned folder.
    EXPECT_TRUE(
        hk::qstr(send<Obj>(fw, "resourcePath"_sel)).endsWith("MAResources.framework/Versions/A/Resources"));
    EXPECT_FALSE(send<Obj>(cls("NSBundle"), "bundleWithIdentifier:"_sel, hk::str("com.example.none").get()));

    EXPECT_TRUE(
        hk::qstr(send<Obj>(main, "pathForResource:ofType:"_sel, hk::str("knob").get(), hk::str("png").get()))
            .endsWith("/knob.png"));
    // The name has no extension, so the lookup itself has to arrive at knob.png.
    const Obj image = send<Obj>(main, "imageForResource:"_sel, hk::str("knob").get());
    ASSERT_TRUE(image);
    EXPECT_EQ(send<Size>(image, "size"_sel), (Size{4, 2}));
    EXPECT_FALSE(send<Obj>(main, "imageForResource:"_sel, hk::str("missing").get()));
}

TEST(Bundles, loadingWithoutCodeReportsAnError)
{
    QTemporaryDir dir;
    const QString plugin = makeHost(dir.path()); // Info.plist names an executable that is not there
    // Opening a bundle and loading its code are separate steps: the object exists although the
    // load below fails.
    const Obj b = send<Obj>(cls("NSBundle"), "bundleWithPath:"_sel, hk::str(plugin).get());
    ASSERT_TRUE(b);
    hk::ObjectOut error;
    EXPECT_FALSE(send<bool>(b, "loadAndReturnError:"_sel, &error));
    // A failed load must also fill in the error; this stops the test before describe is given an
    // empty one.
    ASSERT_TRUE(error);
    // The message uses the typographic apostrophe U+2019, so a plain one would not match.
    EXPECT_TRUE(hk::describe(error).contains("couldn\u2019t be loaded"));
    EXPECT_FALSE(send<bool>(b, "isLoaded"_sel));
    EXPECT_FALSE(send<Obj>(cls("NSBundle"), "bundleWithPath:"_sel, hk::str(dir.path() + "/none").get()));
}

TEST(Defaults, hostDomainWritesThroughAndSuitesReadOtherDomains)
{
    QTemporaryDir dir;
    // The host's identifier selects the domain, and with it the preferences file read back below,
    // so it is set before standardUserDefaults is asked for.
    hk::setMainBundlePath(makeHost(dir.path(), "com.apple.logic10"));
    // Written straight to disk and not through the defaults, so the suite below has to read
    // another domain's file.
    EXPECT_TRUE(
        plist::writeFile(standardpaths::preferencesFile("com.veltrosa.Tintora"),
                         PlistValue(PlistDict{{"kLastSelectedTheme", "Midnight"}, {"count", qint64(3)}})));

    const Obj standard = send<Obj>(cls("NSUserDefaults"), "standardUserDefaults"_sel);
    // An absent key reads as false.
    EXPECT_FALSE(send<bool>(standard, "boolForKey:"_sel, hk::str("SkipTrackColorWarning").get()));
    send(standard, "setBool:forKey:"_sel, true, hk::str("SkipTrackColorWarning").get());
    // The file is read directly afterwards, so the change has to be on disk by the time this
    // returns.
    EXPECT_TRUE(send<bool>(standard, "synchronize"_sel));
    const auto written = plist::readDictionaryFile(standardpaths::preferencesFile("com.apple.logic10"));
    ASSERT_TRUE(written);
    // The value must stay a boolean in the file and not become the number 1, so its kind is
    // checked apart from its truth.
    EXPECT_TRUE(written->value("SkipTrackColorWarning").isBool());
    EXPECT_TRUE(written->value("SkipTrackColorWarning").toBool());

    const Obj suite =
        send<Obj>(make("NSUserDefaults"), "initWithSuiteName:"_sel, hk::str("com.veltrosa.Tintora").get());
    ASSERT_TRUE(suite);
    EXPECT_EQ(hk::qstr(send<Obj>(suite, "stringForKey:"_sel, hk::str("kLastSelectedTheme").get())),
              "Midnight");
    // A stored number is readable as text: 3 gives "3".
    EXPECT_EQ(hk::qstr(send<Obj>(suite, "stringForKey:"_sel, hk::str("count").get())), "3");
    EXPECT_FALSE(send<Obj>(suite, "stringForKey:"_sel, hk::str("absent").get()));
    // A value of the wrong kind gives nil; the string is not wrapped in an array.
    EXPECT_FALSE(send<Obj>(suite, "arrayForKey:"_sel, hk::str("kLastSelectedTheme").get()));
    // Without a suite name the initializer gives nil instead of falling back to some domain.
    EXPECT_FALSE(send<Obj>(make("NSUserDefaults"), "initWithSuiteName:"_sel, nullptr));
}

TEST(Notifications, selectorObserversAreWeakAndRemovable)
{
    g_received = 0;
    Obj observer = send<Obj>(observerClass(), "new"_sel);
    Obj sender = hk::str("sender");
    // A nil object subscribes to this name from any sender.
    send(center(), "addObserver:selector:name:object:"_sel, observer.get(), "noted:"_sel,
         hk::str(NSWindowDidUpdateNotification).get(), nullptr);
    send(center(), "postNotificationName:object:userInfo:"_sel, hk::str(NSWindowDidUpdateNotification).get(),
         sender.get(), hk::dictionary({{hk::str("CLgSongDocument"), hk::number(7)}}).get());
    // Checked with no event processing in between: the post calls its selector observers before it
    // returns.
    EXPECT_EQ(g_received, 1);
    EXPECT_EQ(send<Obj>(g_lastNotification, "object"_sel).get(), sender.get());
    EXPECT_EQ(hk::objectForKey(send<Obj>(g_lastNotification, "userInfo"_sel), "CLgSongDocument").get() !=
                  nullptr,
              true);
    g_lastNotification.reset();

    // A freed observer is never called.
    observer.reset();
    send(center(), "postNotificationName:object:"_sel, hk::str(NSWindowDidUpdateNotification).get(),
         sender.get());
    // The count would be 2 if the centre kept its observers alive, and a plain pointer left in its
    // list would be called after the object was freed.
    EXPECT_EQ(g_received, 1);

    Obj second = send<Obj>(observerClass(), "new"_sel);
    send(center(), "addObserver:selector:name:object:"_sel, second.get(), "noted:"_sel,
         hk::str("Other").get(), sender.get());
    // The name matches but the object does not, so nothing is delivered.
    send(center(), "postNotificationName:object:"_sel, hk::str("Other").get(), hk::str("someone else").get());
    EXPECT_EQ(g_received, 1); // only from the object it asked for
    // The removal gives the same observer, name and object as the registration.
    send(center(), "removeObserver:name:object:"_sel, second.get(), hk::str("Other").get(), sender.get());
    send(center(), "postNotificationName:object:"_sel, hk::str("Other").get(), sender.get());
    // This post matched both name and object, so only the removal can have kept the count at 1.
    EXPECT_EQ(g_received, 1);
}

TEST(Notifications, blockObserverOnMainQueueRemovesItself)
{
    // Declared before the block, which reads it by reference. It is filled only when the
    // registration returns, so the block must not run before then.
    Obj token;
    int calls = 0;
    Obj block = hk::block([&](Args) {
        ++calls;
        // The observer removes itself while the centre is still delivering to it, so the centre
        // has to cope with its list changing in the middle of a post.
        send(center(), "removeObserver:"_sel, token.get());
        token.reset();
        return Value();
    });
    token = send<Obj>(center(), "addObserverForName:object:queue:usingBlock:"_sel,
                      hk::str(NSApplicationDidFinishLaunchingNotification).get(), nullptr,
                      send<Obj>(cls("NSOperationQueue"), "mainQueue"_sel).get(), block.get());
    for (int i = 0; i < 2; ++i)
        send(center(), "postNotificationName:object:"_sel,
             hk::str(NSApplicationDidFinishLaunchingNotification).get(), nullptr);
    // The events are not processed before this check, so a post from the main thread runs a
    // main-queue block directly. The first post removed the observer and the second finds none,
    // which leaves 1.
    EXPECT_EQ(calls, 1);

    // Posted from another thread, a main-queue observer runs on the main thread.
    std::atomic<bool> onMain{false};
    // The token is kept because it is the handle for the removal at the end.
    Obj other = send<Obj>(
        center(), "addObserverForName:object:queue:usingBlock:"_sel, hk::str("FromThread").get(), nullptr,
        send<Obj>(cls("NSOperationQueue"), "mainQueue"_sel).get(), hk::block([&](Args) {
                                                                       onMain = hk::isMainThread();
                                                                       return Value();
                                                                   }).get());
    // join() blocks the main thread until the post returns, so the post may only queue the block;
    // if it waited for the block to finish, both threads would hang here.
    std::thread([] {
        send(center(), "postNotificationName:object:"_sel, hk::str("FromThread").get(), nullptr);
    }).join();
    // The queued block gets its turn only when the main thread processes events, which this wait
    // does.
    EXPECT_TRUE(eventually([&] { return onMain.load(); }));
    // The block holds a reference to onMain, so it is removed before that variable goes out of
    // scope.
    send(center(), "removeObserver:"_sel, other.get());
}

TEST(Clock, delaysRunWhenTheManualClockPassesThem)
{
    hk::useManualClock(500.0);
    std::vector<int> order;
    // The later delay is added first, so the expected order can come only from the due times and
    // not from the order of the calls.
    hk::dispatchAfter(0.15, hk::mainQueue(), [&] { order.push_back(150); });
    hk::dispatchAfter(0.05, hk::mainQueue(), [&] { order.push_back(50); });
    // The clock now stands at 500.1: the work due at 500.05 is ready, and that due at 500.15 is
    // not.
    hk::advanceClock(0.1);
    hk::testing::drainMainQueue();
    EXPECT_EQ(order, std::vector<int>{50});
    EXPECT_DOUBLE_EQ(hk::systemUptime(), 500.1);
    EXPECT_DOUBLE_EQ(send<double>(send<Obj>(cls("NSProcessInfo"), "processInfo"_sel), "systemUptime"_sel),
                     500.1);
    // The advances add up, to 0.2 s in all, which passes the remaining 0.15 s delay.
    hk::advanceClock(0.1);
    hk::testing::drainMainQueue();
    EXPECT_EQ(order, (std::vector<int>{50, 150}));
    const double before = CFAbsoluteTimeGetCurrent();
    hk::advanceClock(2.0);
    // Calendar time follows the manual clock as well. The tolerance is there because subtracting
    // two large doubles loses some of the last digits.
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - before, 2.0, 1e-6);

    hk::setPressedMouseButtons(1);
    EXPECT_EQ(send<std::int64_t>(cls("NSEvent"), "pressedMouseButtons"_sel), 1);
    // The pressed buttons are process-wide, so they are released again for the tests that follow.
    hk::setPressedMouseButtons(0);
}

TEST(Clock, serialQueueRunsInOrderAndAfterDelays)
{
    hk::useManualClock();
    const hk::QueueRef queue = hk::createSerialQueue("com.veltrosa.qorvgrid.settingswatcher");
    // Needs no lock: the queue's blocks write it one at a time, and the test reads it only after a
    // dispatchSync has waited for them.
    std::vector<int> seen;
    // i is copied into each block, since the loop may have moved on by the time the block runs.
    for (int i = 0; i < 5; ++i)
        queue->async([&, i] { seen.push_back(i); });
    hk::dispatchAfter(2.0, queue, [&] { seen.push_back(99); });
    // An empty block works as a barrier: the queue is serial, so it returns only after the five
    // blocks before it.
    hk::dispatchSync(queue, [] {});
    // 99 is missing because the manual clock has not moved, however long the test has taken in
    // real time.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    hk::advanceClock(2.0);
    // A second barrier, so the delayed block has finished before seen is read.
    hk::dispatchSync(queue, [] {});
    EXPECT_EQ(seen.back(), 99);
}

TEST(FileEvents, writesRenamesAndDeletesAreReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid-settings.plist");
    // A missing file gives -1, as open() does, and not a descriptor to close.
    EXPECT_EQ(hk::openForEvents(path), -1); // not there yet
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a");
    f.close();

    const hk::QueueRef queue = hk::createSerialQueue("watch");
    const int fd = hk::openForEvents(path);
    ASSERT_GE(fd, 0);
    auto source = hk::createFileEventSource(
        fd, hk::FileDelete | hk::FileWrite | hk::FileExtend | hk::FileRename, queue);
    ASSERT_TRUE(source);
    // Guards seen, which the handler changes on the queue while the test polls it from its own
    // thread.
    std::mutex m;
    unsigned seen = 0;
    std::atomic<bool> cancelled{false};
    // One write can arrive as several events, so the bits are gathered with OR; plain assignment
    // would lose those of an earlier delivery.
    source->setEventHandler([&] {
        std::lock_guard lock(m);
        seen |= source->pendingEvents();
    });
    // The descriptor is closed here and not right after cancel(), because the source may use it
    // until the cancellation is complete.
    source->setCancelHandler([&] {
        hk::closeDescriptor(fd);
        cancelled = true;
    });
    // A source starts suspended, so both handlers are in place before the first event can arrive.
    source->resume();
    // Waits until all the given bits have been seen, in one delivery or in several. The lock is
    // taken afresh for each poll, so the handler can get in between.
    auto saw = [&](unsigned bits) {
        return eventually([&] {
            std::lock_guard lock(m);
            return (seen & bits) == bits;
        });
    };

    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("more");
    f.close();
    // Appending both changes the contents and lengthens the file, so both bits are expected.
    EXPECT_TRUE(saw(hk::FileWrite | hk::FileExtend));

    // An atomic replacement unlinks the watched file: a delete.
    QSaveFile replace(path);
    // QSaveFile writes to a temporary file and renames it over the path on commit. The descriptor
    // still refers to the old file, which loses its name.
    ASSERT_TRUE(replace.open(QIODevice::WriteOnly));
    replace.write("new");
    ASSERT_TRUE(replace.commit());
    EXPECT_TRUE(saw(hk::FileDelete));

    source->cancel();
    // The handlers refer to locals of this test, so it waits for the cancellation before going on.
    EXPECT_TRUE(eventually([&] { return cancelled.load(); }));

    // A rename of the watched file itself.
    const int fd2 = hk::openForEvents(path);
    // The path now names the replacement file, so a new descriptor and source are needed; the old
    // ones belonged to the file that was unlinked.
    auto second = hk::createFileEventSource(fd2, hk::FileRename, queue);
    std::atomic<unsigned> renamed{0};
    second->setEventHandler([&] { renamed |= second->pendingEvents(); });
    // The descriptor is captured by value, since the last cancel is not waited for and this
    // handler may run after the test returns.
    second->setCancelHandler([fd2] { hk::closeDescriptor(fd2); });
    second->resume();
    ASSERT_TRUE(QFile::rename(path, dir.filePath("moved.plist")));
    // Exact equality and not a bit test: the source asked for renames alone and must report
    // nothing else.
    EXPECT_TRUE(eventually([&] { return renamed.load() == hk::FileRename; }));
    second->cancel();
}

TEST(Files, searchPathsAndFolders)
{
    const Obj paths =
        NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true);
    // Only the user domain is asked for, so there is exactly one folder.
    ASSERT_EQ(hk::items(paths).size(), 1u);
    EXPECT_EQ(hk::qstr(hk::items(paths)[0]), standardpaths::applicationSupport());
    const QString folder = standardpaths::applicationSupport() + "/Tintora/Helper/V1";
    const Obj fm = send<Obj>(cls("NSFileManager"), "defaultManager"_sel);
    EXPECT_FALSE(send<bool>(fm, "fileExistsAtPath:"_sel, hk::str(folder).get()));
    // Several levels of this path may be missing, so the call depends on the
    // intermediate-directories flag being true.
    EXPECT_TRUE(send<bool>(fm, "createDirectoryAtPath:withIntermediateDirectories:attributes:error:"_sel,
                           hk::str(folder).get(), true, nullptr, nullptr));
    // Starts as false, so the true read below must have been written by the call.
    bool isDirectory = false;
    EXPECT_TRUE(send<bool>(fm, "fileExistsAtPath:isDirectory:"_sel, hk::str(folder).get(), &isDirectory));
    EXPECT_TRUE(isDirectory);
    const Obj url = send<Obj>(cls("NSURL"), "fileURLWithPath:isDirectory:"_sel, hk::str(folder).get(), true);
    EXPECT_EQ(hk::qstr(send<Obj>(url, "path"_sel)), folder);
    // As a directory, the URL ends in a slash, although the path read from it above has none.
    EXPECT_TRUE(hk::qstr(send<Obj>(url, "absoluteString"_sel)).endsWith("/V1/"));
    EXPECT_EQ(hk::qstr(send<Obj>(hk::str("~/x"), "stringByExpandingTildeInPath"_sel)),
              QDir::homePath() + "/x");
}

TEST(Logging, nsLogFormatsAndReachesTheSink)
{
    QStringList lines;
    hk::testing::setLogSink([&](const QString &l) { lines << l; });
    NSLog("Tintora: Failed to load bundle: %@", {Value(hk::str("reason"))});
    // The sink refers to the local list, so it is taken out before the list goes away.
    hk::testing::setLogSink({});
    EXPECT_EQ(lines, QStringList{"Tintora: Failed to load bundle: reason"});
}
