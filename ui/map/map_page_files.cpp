/*
 * Writes the map page and its marker images from the application's resources into a folder of this
 * instance, named map- plus a random part and held by an instance.lock file while it lives.
 * Constructing MapPageFiles first sweeps older folders whose lock can be taken, then makes and
 * locks its own folder and extracts the files into it. Remove unlocks and deletes only that
 * folder. ExtractMapPage deletes the old files before writing, so a resource that fails to copy
 * leaves no stale copy behind.
 */
#include "ui/map/map_page_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/desk_resources.h"

namespace corvane {
namespace {

QString PageResource() { return QStringLiteral(":/map/Corvane.htm"); }

const QString kFolderPrefix = QStringLiteral("map-");
const QString kLockName = QStringLiteral("instance.lock");
// A folder younger than this may belong to an instance that has made it but
// not yet locked it.
constexpr qint64 kYoungFolderSeconds = 60;

void CopyResource(const QString& resource, const QString& path) {
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = in.readAll();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    // A short write removes the partial file rather than leaving a truncated page or image for the
    // browser to load.
    if (out.write(bytes) != bytes.size()) {
        out.close();
        out.remove();
    }
}

// Removes the page folders below `dataFolder` whose instance no longer runs:
// their lock file is missing or stale (its process is gone).
void RemoveAbandonedFolders(const QDir& dataFolder) {
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList folders = dataFolder.entryInfoList(
        {kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& info : folders) {
        if (info.lastModified().secsTo(now) < kYoungFolderSeconds) continue;
        QLockFile lock(QDir(info.filePath()).filePath(kLockName));
        lock.setStaleLockTime(0);  // a running instance's lock never goes stale by age
        // A lock that cannot be taken at once belongs to a running instance, so its folder stays;
        // one that can be taken is released first, then the folder is deleted.
        if (!lock.tryLock(0)) continue;
        lock.unlock();
        QDir(info.filePath()).removeRecursively();
    }
}

}  // namespace

QString MapPageFileName() { return QStringLiteral("Corvane.htm"); }
QString MarkImageFileName(int typ) { return QStringLiteral("mark%1.png").arg(typ); }

void ExtractMapPage(const QString& folder, bool extract) {
    if (folder.isEmpty()) return;
    const QDir dir(folder);
    for (int typ = 0; typ < kMarkImages; ++typ) QFile::remove(dir.filePath(MarkImageFileName(typ)));
    QFile::remove(dir.filePath(MapPageFileName()));
    if (!extract) return;
    dir.mkpath(QStringLiteral("."));
    for (int typ = 0; typ < kMarkImages; ++typ)
        CopyResource(resources::MarkerPath(typ), dir.filePath(MarkImageFileName(typ)));
    CopyResource(PageResource(), dir.filePath(MapPageFileName()));
}

MapPageFiles::MapPageFiles(const QString& dataFolder) {
    if (dataFolder.isEmpty()) return;
    const QDir data(dataFolder);
    if (!data.mkpath(QStringLiteral("."))) return;
    RemoveAbandonedFolders(data);
    QTemporaryDir made(data.filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
    if (!made.isValid()) return;
    // The folder must outlive this scope: it stays until Remove, not until the QTemporaryDir is
    // destroyed.
    made.setAutoRemove(false);
    folder_ = made.path();
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(kLockName));
    lock_->setStaleLockTime(0);
    lock_->tryLock(0);
    ExtractMapPage(folder_, true);
}

MapPageFiles::~MapPageFiles() { Remove(); }

QString MapPageFiles::PagePath() const {
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(MapPageFileName());
}

void MapPageFiles::Remove() {
    if (folder_.isEmpty()) return;
    if (lock_) lock_->unlock();
    lock_.reset();
    QDir(folder_).removeRecursively();
    folder_.clear();
}

}  // namespace corvane
