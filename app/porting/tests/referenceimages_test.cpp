#include "imagefile.h"
#include "referenceimages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray png(QRgb colour)
{
    imagefile::File file;
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(colour);
    file.frames.push_back({image, {}});
    return imagefile::encode(file).value_or(QByteArray());
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QRgb firstPixel(const ReferenceImages::Image &image)
{
    return image.file ? image.file->frames.front().image.pixel(0, 0) : 0;
}

// The pixel a fresh decode of the file's bytes gives.
QRgb decodedPixel(const QByteArray &bytes)
{
    const std::optional<imagefile::File> file = imagefile::decode(bytes);
    return file ? file->frames.front().image.pixel(0, 0) : 0;
}

} // namespace

// A kept image stands for its file only while the file is the one read: a file replaced, rewritten
// in place or removed is read again (or reported missing), and a file that does not read or decode
// says which.
TEST(ReferenceImages, keptImageFollowsItsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ReferenceImages images;
    const QString path = dir.filePath("ref.png");
    ASSERT_TRUE(write(path, png(qRgba(10, 20, 30, 255))));

    const ReferenceImages::Image first = images.image(path);
    ASSERT_EQ(first.state, ReferenceImages::State::Decoded);
    EXPECT_EQ(firstPixel(first), decodedPixel(png(qRgba(10, 20, 30, 255))));
    EXPECT_GT(images.keptBytes(), 0);
    EXPECT_EQ(images.image(path).file, first.file) << "the kept image, not read again";

    // Replaced by another file (a new inode), as an update of the application does.
    const QString other = dir.filePath("other.png");
    ASSERT_TRUE(write(other, png(qRgba(40, 50, 60, 255))));
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(other, path));
    EXPECT_EQ(firstPixel(images.image(path)), decodedPixel(png(qRgba(40, 50, 60, 255))));

    // Rewritten in place with the same size: the modification time tells.
    ASSERT_TRUE(write(path, png(qRgba(70, 80, 90, 255))));
    QFile touched(path);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_EQ(firstPixel(images.image(path)), decodedPixel(png(qRgba(70, 80, 90, 255))));

    ASSERT_TRUE(write(path, "not an image"));
    EXPECT_EQ(images.image(path).state, ReferenceImages::State::Undecodable);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(images.image(path).state, ReferenceImages::State::Missing);
    EXPECT_EQ(images.keptBytes(), 0) << "nothing kept for a file that is gone";
    EXPECT_EQ(images.image(dir.path()).state, ReferenceImages::State::Unreadable) << "a folder";
}

// While a listing of Tintora's image folder is held, a file's presence is what the listing saw
// (an apply asks it of hundreds of images); once the listing goes, the folder itself answers
// again, and paths outside the folder, or not plainly spelt, always go to the file system.
TEST(ReferenceImages, aListingAnswersOnlyWhileItIsHeld)
{
    const QTemporaryDir root;
    const QString folder = root.path() + "/Images";
    ASSERT_TRUE(QDir().mkpath(folder + "/11.0"));
    ASSERT_TRUE(write(folder + "/11.0/listed.png", png(qRgba(1, 2, 3, 255))));
    ASSERT_TRUE(write(root.path() + "/outside.png", png(qRgba(1, 2, 3, 255))));
    ReferenceImages &images = ReferenceImages::shared();
    {
        const ReferenceImages::Listing listing(folder);
        ASSERT_TRUE(write(folder + "/11.0/added.png", png(qRgba(1, 2, 3, 255))));
        ASSERT_TRUE(QFile::remove(folder + "/11.0/listed.png"));
        EXPECT_TRUE(images.exists(folder + "/11.0/listed.png"));
        EXPECT_FALSE(images.exists(folder + "/11.0/added.png"));
        EXPECT_FALSE(images.exists(folder + "/11.0"));
        EXPECT_TRUE(images.exists(root.path() + "/outside.png"));
        EXPECT_TRUE(images.exists(folder + "/11.0/../11.0/added.png"));
        EXPECT_TRUE(images.exists(folder + "//11.0/added.png"));
    }
    EXPECT_FALSE(images.exists(folder + "/11.0/listed.png"));
    EXPECT_TRUE(images.exists(folder + "/11.0/added.png"));
}
