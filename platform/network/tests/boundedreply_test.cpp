// Bodies read within a limit: a whole body up to it, a cut-off past it (however the server sends),
// and an endless stream stopped at the limit.
#include "network/boundedreply.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>
#include <thread>

namespace {

// 65536 bytes; the rows of the test below ask for exactly this size and for one byte more.
constexpr qint64 kLimit = 64 * 1024;

// A plain server on 127.0.0.1: "/fixed/<n>" sends n bytes with their length, "/chunked/<n>" the
// same without one, "/announced" announces far more than the limit, "/endless" never ends.
class Server
{
public:
    // Registers the routes, binds to a free port chosen by the system, and only then starts the
    // thread, so the port is known before anyone asks for a URL. The constructor returns once the
    // server is running.
    Server()
    {
        m_server.Get(R"(/fixed/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        m_server.Get(R"(/chunked/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            const auto size = std::size_t(std::stoul(req.matches[1]));
            res.set_chunked_content_provider(
                "application/octet-stream", [size](std::size_t offset, httplib::DataSink &sink) {
                    // Called again with a growing offset until done(): 65537 bytes go out as
                    // sixteen parts of 4096 and a last one of 1.
                    if (offset < size) {
                        const std::string part(std::min<std::size_t>(4096, size - offset), 'x');
                        return sink.write(part.data(), part.size());
                    }
                    sink.done();
                    return true;
                });
        });
        m_server.Get("/announced", [](const httplib::Request &, httplib::Response &res) {
            // Announces 2^30 bytes, so the length header alone already passes the limit; the body
            // is made in parts of 4096 bytes at most.
            res.set_content_provider(std::size_t(1) << 30, "application/octet-stream",
                                     [](std::size_t, std::size_t length, httplib::DataSink &sink) {
                                         const std::string part(std::min<std::size_t>(length, 4096), 'x');
                                         return sink.write(part.data(), part.size());
                                     });
        });
        m_server.Get("/endless", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [](std::size_t, httplib::DataSink &sink) {
                    const std::string part(4096, 'x');
                    return sink.write(part.data(), part.size()); // false once the client has gone
                });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~Server()
    {
        // stop() makes listen_after_bind() return, so it must come before join(), which would
        // otherwise wait for ever. A thread still joinable when destroyed would end the process.
        m_server.stop();
        m_thread.join();
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Runs one request to its end and returns the body given to the callback. collect() works through
// signals, so events must be processed on this thread for anything to arrive.
network::BoundedBody fetch(const QUrl &url)
{
    QNetworkAccessManager manager;
    std::optional<network::BoundedBody> result;
    int calls = 0;
    network::collect(manager.get(QNetworkRequest(url)), kLimit,
                     [&](QNetworkReply *reply, network::BoundedBody body) {
                         ++calls;
                         // The reply is the caller's to delete, and deleteLater() is needed
                         // because this runs inside the reply's own finished signal.
                         reply->deleteLater();
                         result = std::move(body);
                     });
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more round of events, so that a second call of the callback would be counted before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    return *result;
}

} // namespace

TEST(BoundedReply, bodiesUpToTheLimitComeWhole_andLargerOnesAreCutOff)
{
    Server server;
    struct Row
    {
        const char *path;
        qsizetype size; // of the body kept; -1 when cut off
    };
    // The sizes at the limit and one past it come both with a length and chunked. A chunked body
    // announces none, so only counting the bytes read can cut it off.
    const Row rows[] = {
        {"/fixed/0", 0},        {"/fixed/65536", kLimit}, {"/fixed/65537", -1}, {"/chunked/65536", kLimit},
        {"/chunked/65537", -1}, {"/chunked/1000000", -1}, {"/announced", -1},   {"/endless", -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        const network::BoundedBody body = fetch(server.url(QLatin1String(row.path)));
        EXPECT_EQ(body.tooLarge, row.size < 0);
        // A body that was cut off must come back empty, not in part: its -1 becomes 0 here.
        EXPECT_EQ(body.data.size(), std::max<qsizetype>(row.size, 0));
    }
}
