#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "backup/BackupFiles.h"
#include "data/Rows.h"
#include "engine/EnumLabels.h"
#include "shell/AppEnums.h"
#include "shell/Providers.h"

class AppDatabase;
class AppScope;
class Db;

// A customer's pictures: the three of his row (PhotoKind, with its label and file tag beside
// the program's other enums) and the extra photos. The files live in the customer photos folder
// only; a stored path names its file there by its last part, so the data may come from another
// computer, and a path that leads anywhere else is never opened or deleted.

// The kind's column of customers.
QString photoKindColumn(PhotoKind kind);
// The kind's stored path in the row.
const OptText& storedPhotoPath(const Customer& customer, PhotoKind kind);

// The photos folder itself (customerPhotosDirectory) is located with the backup folders, which
// pack and restore it.

// The last part of a stored path, split on both "/" and "\" (a path written on Windows reads
// the same on Linux); empty when nothing usable is left ("", ".", "..").
QString storedPhotoFileName(const QString& storedPath);

// The file the stored path names inside the photos folder: its last part joined under the
// folder, when such a file exists and its canonical path lies directly in the folder (a link out
// of it does not count). None otherwise, and none while the folder is not known. The checks are
// synchronous.
std::optional<QString> resolvePhotoPath(const OptText& storedPath);

// How many of the card's two sides have no picture that resolves.
int missingIdCardSides(const OptText& frontPath, const OptText& backPath);

// Deletes the file the stored path names inside the photos folder (resolvePhotoPath); nothing
// for a path that resolves to nothing. A file that cannot be removed is left, silently.
void deleteFileIfExists(const OptText& storedPath);

// Copies the file at source to the name inside the photos folder through a temporary name in
// the same folder and a rename over the old file, so that a failure leaves the old file whole,
// and copying a file onto itself keeps it. Answers the new file's path; throws a FileSystemError
// when the source is not there or the copy fails (nothing is left behind then).
QString copyIntoPhotosFolder(const QString& source, const QString& fileName);

// The extension of a picked file for its stored copy, from what its content is, not from its
// name: ".jpg" for JPEG, else "." and the format's name (".png", ".gif", ".bmp", ".webp", ...).
// Throws a FileSystemError when the file is not there, and notAPictureSentence when it does not
// decode as a picture. Reads the whole picture: run it off the UI thread.
QString storedPhotoExtension(const QString& pickedPath);
QString notAPictureSentence();

// Asks the image picker for a picture and stores it as the customer's picture of the kind,
// replacing the file of that name. None when the user cancelled (nothing written). The check
// and the copy run off the UI thread.
QCoro::Task<std::optional<QString>> saveCustomerPhoto(std::int64_t customerId, PhotoKind kind,
                                                      QString pickerTitle);
// Asks the image picker for a picture and stores it under a new extra-photo name of the
// customer ("عميل-<id>-زيادة-<ms>" and "-1", "-2" ... while the name is taken). None when
// cancelled.
QCoro::Task<std::optional<QString>> addExtraPhoto(std::int64_t customerId, QString pickerTitle);
// The check and copy steps of the two above, for a picture already picked, off the UI thread:
// its path inside the photos folder; throws notAPictureSentence or a FileSystemError when it
// cannot be taken (nothing is left behind then).
QCoro::Task<QString> storePickedPhoto(std::int64_t customerId, PhotoKind kind, QString picked);
QCoro::Task<QString> storePickedExtraPhoto(std::int64_t customerId, QString picked);

// Removes what a run that was killed can leave in the photos folder: the temporary copies, and
// the customers' pictures ("عميل-…") that no row names, both only when last written before
// `before` (the start of this run), so nothing being stored now is touched. Answers how many
// files went. Nothing happens while the folder is not known.
int sweepStrayPhotoFiles(Db& db, const QDateTime& before);
QFuture<int> sweepStrayPhotoFiles(AppDatabase& database, const QDateTime& before);

// The writes of the photo section. Each changes only its own column or row, by id.
std::int64_t setCustomerPhotoPath(Db& db, std::int64_t customerId, PhotoKind kind,
                                  const OptText& path);
std::int64_t setCustomerNationalId(Db& db, std::int64_t customerId, const OptText& nationalId);
std::int64_t insertExtraPhoto(Db& db, std::int64_t customerId, const QString& path);
std::int64_t deleteExtraPhoto(Db& db, std::int64_t photoId);

QFuture<std::int64_t> setCustomerPhotoPath(AppDatabase& database, std::int64_t customerId,
                                           PhotoKind kind, const OptText& path);
QFuture<std::int64_t> setCustomerNationalId(AppDatabase& database, std::int64_t customerId,
                                            const OptText& nationalId);
QFuture<std::int64_t> insertExtraPhoto(AppDatabase& database, std::int64_t customerId,
                                       const QString& path);
QFuture<std::int64_t> deleteExtraPhoto(AppDatabase& database, std::int64_t photoId);

// Deletes the customer as deleteCustomer does and then his picture files inside the photos
// folder (the row's three and every extra photo's), once the deletion is committed. Answers the
// refusal instead when he cannot be deleted; no file is touched then.
std::optional<QString> deleteCustomerWithPhotos(Db& db, const QString& userName,
                                                std::int64_t customerId);
QFuture<std::optional<QString>> deleteCustomerWithPhotos(AppDatabase& database,
                                                         const QString& userName,
                                                         std::int64_t customerId);

// The customer's extra photos, newest first, read again after every raise of the data revision;
// one entry per customer while somebody holds it.
std::shared_ptr<FutureProvider<std::vector<ExtraPhoto>>> extraPhotosProvider(
    AppScope& scope, std::int64_t customerId);
