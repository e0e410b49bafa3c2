#pragma once

#include <string>

// The power-cut model of the crash test: what a disk holds after the power goes, kept as an
// image in a folder of its own beside the files it models.
//
// A file's data becomes durable when the file is synced (fsync or fdatasync): the image then
// keeps a copy of its content as it is at that moment. A folder's entries (files and folders
// made, renamed or removed in it) become durable when the folder is synced: the image then keeps
// its names and what each names. Everything else is lost in a cut: a file never synced has no
// data, a name given in a folder not synced since was never given. What is there when the image
// is begun is durable as it is.
//
// Files and folders are told apart by the file system's handle of them (inode and generation:
// an inode number is soon given to a new file once its file is gone), so a name recorded in a
// folder leads to the content that file had when it was last synced, wherever it was then.
namespace durableimage {

// The environment variable that names the image folder of the driver's syncs.
inline constexpr const char* imageVariable = "PELLOMAR_CRASH_IMAGE";
// A file the driver's first sync writes into the image folder: the model is in force.
inline constexpr const char* engagedName = "engaged";

// Records a sync of the open file or folder fd into the image folder: a file's content or a
// folder's entries. Never syncs anything itself. False when fd could not be read.
bool recordSync(const std::string& image, int fd);

// Begins an image of the folder root as it is now: everything in it durable. Removes any image
// there was in the folder image. Throws std::runtime_error on failure.
void beginImage(const std::string& root, const std::string& image);

// Makes root what a power cut leaves: the folder root is removed and made again from the
// image (its entries as last synced, each file's content as last synced, empty for a file never
// synced). Throws std::runtime_error on failure.
void rebuildFromImage(const std::string& image, const std::string& root);

}  // namespace durableimage
