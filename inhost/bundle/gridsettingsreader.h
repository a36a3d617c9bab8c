#pragma once

#include "hostkit/hostservices.h"
#include "hostkit/objects.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The region grid overlay's settings as one record, copied by value.
struct QorvGridSettings
{
    bool enabled = false;
    bool barEnabled = true;
    bool beatEnabled = true;
    bool divEnabled = true;
    double barOpacity = 0.75;
    double beatOpacity = 0.4;
    double divOpacity = 0.2;
    double barWidth = 1.0;
    double beatWidth = 1.0;
    double divWidth = 1.0;
    double masterOpacity = 1.0;
    double lineGray = 1.0;
    std::int32_t colorMode = 0;
    double adaptiveStrength = 0.5;
    double tintVibrance = 0.5;
    bool skipRegionStartLine = true;
};

inline constexpr char kQorvGridSettingsDidChangeNotification[] = "QorvGridSettingsDidChangeNotification";

// Reads the grid settings file, keeps the current record, watches the file for the process's life
// and announces every reload on the main thread.
class QorvGridSettingsReader final
{
public:
    static QorvGridSettingsReader &sharedReader();

    // A copy of the current record; replaced only on the main thread.
    QorvGridSettings settings() const;
    // Reads and watches; later calls do nothing.
    void startWatching();
    bool isWatching() const { return m_watching.load(); }
    // Reads the file and publishes the record on the main thread, then posts the notification.
    void reloadSettings();
    // The runtime object posted as the notification's object.
    rt::Id object() const { return m_object.get(); }

    static QorvGridSettings readSettingsFromDisk();
    static bool isDefaultTheme();

    // How long to wait before trying again to watch a missing file (seconds, host clock).
    static void setRetryInterval(double seconds);

private:
    QorvGridSettingsReader();
    void armWatchSource(bool reloadWhenArmed);
    void tearDownSource();
    void publish(const QorvGridSettings &record);

    mutable std::mutex m_mutex;
    QorvGridSettings m_settings;
    std::atomic<bool> m_watching{false};
    int m_fd = -1;
    std::shared_ptr<hk::FileEventSource> m_source;
    hk::QueueRef m_queue;
    hk::Obj m_object;
};

// Starts the shared reader's watch.
extern "C" void QorvBundleGridStart();
