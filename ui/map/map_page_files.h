// The map page and its marker images as files, where the browser loads them
// from while the main window is open. Every running instance of the
// application writes them into a folder of its own below the data folder,
// so that one closing never deletes what another still shows.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace corvane {

inline constexpr int kMarkImages = 6;

// The file name of the page, and of the marker image of a type (0 to 5).
QString MapPageFileName();
QString MarkImageFileName(int typ);

// Deletes the page and the marker images in `folder`; with `extract`, then
// writes them from the application's resources (a missing resource leaves
// its file absent). Nothing happens when `folder` is empty.
void ExtractMapPage(const QString& folder, bool extract);

// This instance's page folder: "map-" plus a random part, below the data
// folder, held by a lock file while the instance runs. Making it also
// removes the folders of instances that ended without removing theirs.
class MapPageFiles {
public:
    // Makes the folder below `dataFolder` and writes the page files into it;
    // Folder() is empty when `dataFolder` is empty or the folder cannot be made.
    explicit MapPageFiles(const QString& dataFolder);
    // Remove().
    ~MapPageFiles();
    MapPageFiles(const MapPageFiles&) = delete;
    MapPageFiles& operator=(const MapPageFiles&) = delete;

    const QString& Folder() const { return folder_; }
    QString PagePath() const;
    // Deletes this instance's folder with its files, and nothing else.
    void Remove();

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace corvane
