/*
 * Checks that the resource scheme handler maps request paths to files of its folder and to nothing
 * outside it, and that in-memory documents get addresses from which relative links work. The
 * fixture builds a real tree with symbolic links pointing in and out, because the outcome depends
 * on where a link ends, not just on how the path is spelled.
 */
#include "web/webscheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SchemeFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/root");
        writeFile(m_root + QStringLiteral("/page.html"), "<p>page</p>");
        writeFile(m_root + QStringLiteral("/SVGImages/knob/default/cap.html"), "cap");
        writeFile(m_dir.path() + QStringLiteral("/outside/secret.html"), "secret");
        // Two ways out of the folder: a linked file here and a linked folder below. The third link
        // stays inside and has to keep working.
        ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/outside/secret.html"),
                                m_root + QStringLiteral("/linkout.html")));
        ASSERT_TRUE(
            QFile::link(m_dir.path() + QStringLiteral("/outside"), m_root + QStringLiteral("/folderout")));
        ASSERT_TRUE(
            QFile::link(m_root + QStringLiteral("/page.html"), m_root + QStringLiteral("/linkin.html")));
    }

    // Removes the whole tree when the test ends.
    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(SchemeFolder, resolvedFilePath_staysInsideFolder_forEveryPathForm)
{
    const web::ResourceSchemeHandler handler(m_root);
    // The handler answers with link-free paths, and the temporary folder may itself lie behind a
    // link, so the expectation is built from the canonical root.
    const QString canonicalRoot = QFileInfo(m_root).canonicalFilePath();
    struct Case
    {
        const char *path;
        const char *expected; // relative to the folder, or empty for refused
    };
    // Dot segments are refused even where the path would end inside, as in
    // /SVGImages/../page.html. Folders, missing files and a backslash are refused too, while
    // /linkin.html answers with the file it points to.
    const Case cases[] = {
        {"/page.html", "page.html"},
        {"/SVGImages/knob/default/cap.html", "SVGImages/knob/default/cap.html"},
        {"/linkin.html", "page.html"},
        {"/../outside/secret.html", ""},
        {"/SVGImages/../../outside/secret.html", ""},
        {"/SVGImages/../page.html", ""},
        {"/./page.html", ""},
        {"/linkout.html", ""},
        {"/folderout/secret.html", ""},
        {"/SVGImages", ""},
        {"/", ""},
        {"/missing.html", ""},
        {"/page.html\\..", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString resolved = handler.resolvedFilePath(QString::fromUtf8(c.path));
        if (*c.expected)
            EXPECT_EQ(resolved, canonicalRoot + QLatin1Char('/') + QString::fromUtf8(c.expected));
        else
            EXPECT_TRUE(resolved.isEmpty()) << resolved.toStdString();
    }
}

TEST_F(SchemeFolder, registerDocument_givesFreshAddressInBaseFolder)
{
    web::ResourceSchemeHandler handler(m_root);
    const QUrl first = handler.registerDocument(QString(), "<p>one</p>");
    const QUrl second = handler.registerDocument(QString(), "<p>two</p>");
    EXPECT_NE(first, second);
    for (const QUrl &url : {first, second}) {
        EXPECT_EQ(url.scheme(), QStringLiteral("tintora"));
        EXPECT_EQ(url.host(), QStringLiteral("resources"));
        // A single slash means the document sits directly in the root folder, as the empty base
        // asks.
        EXPECT_EQ(url.path().count(QLatin1Char('/')), 1) << url.toString().toStdString();
        // The document hides no file of the folder.
        EXPECT_TRUE(handler.resolvedFilePath(url.path()).isEmpty());
    }
    const QUrl nested = handler.registerDocument(QStringLiteral("SVGImages/knob"), "x");
    EXPECT_TRUE(nested.path().startsWith(QStringLiteral("/SVGImages/knob/")))
        << nested.toString().toStdString();
    // A relative link drops the document's own last segment and continues from its base folder.
    EXPECT_EQ(nested.resolved(QUrl(QStringLiteral("default/cap.html"))),
              web::urlForPath(QStringLiteral("SVGImages/knob/default/cap.html")));
}

} // namespace
