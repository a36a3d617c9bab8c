/*
 * Swaps in a Qt message handler and category filter on construction and puts the earlier ones back
 * on destruction. Qt's handler is a plain function with no user data, so the static one finds the
 * live object through a process-wide pointer. That pointer holds one object, so captures must not
 * overlap.
 */
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>
#include <vector>

namespace testsupport {

// Records what is logged while it lives, from any thread, in place of printing it.
class LogCapture final
{
public:
    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture()
    {
        // Set before the handler is installed, so the first message already finds its capture.
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::record);
        // Debug output of every category reaches the handler while the capture lives.
        m_previousFilter = QLoggingCategory::installFilter(&LogCapture::enableAll);
    }
    ~LogCapture()
    {
        QLoggingCategory::installFilter(m_previousFilter);
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Returns copies in the order logged, so the result stays valid while other threads log on.
    // The category must match in full: "app" does not find "app.net".
    std::vector<Message> messages(const char *category) const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<Message> found;
        for (const Message &m : m_messages)
            if (m.category == QLatin1String(category))
                found.push_back(m);
        return found;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (LogCapture *capture = current()) {
            const std::lock_guard lock(capture->m_mutex);
            capture->m_messages.push_back({type, QString::fromUtf8(context.category), text});
        }
    }
    // The earlier filter is not called from here, so its rules have no effect during the capture.
    static void enableAll(QLoggingCategory *category)
    {
        category->setEnabled(QtDebugMsg, true);
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
    }

    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
    QLoggingCategory::CategoryFilter m_previousFilter = nullptr;
};

} // namespace testsupport
