#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The checks of the backup phase after a kill and the next start's completion of a restore cut
// short: the live database is sound and is one of the two states (one of `possible`) with
// exactly that state's photos, nothing staged is left beside the live files, and every backup in
// the backup folder is a whole zip of one state (its database sound, its photos that state's).
QStringList checkBackupHome(const QString& home, const std::set<char>& possible);

// What the driver acknowledged in the photo phase since the last restore it began (a restore
// replaces the database and the photos, and removes the other backups).
struct PhotoShopAcks {
    std::optional<QString> lastBackup;                     // the zip's name
    std::int64_t lastBackupMs = 0;                         // its modification time
    std::vector<std::pair<std::int64_t, QString>> photos;  // customer, file name
};

// The checks of the photo phase after a power cut and the next start's completion of a restore
// cut short: the live database is sound (integrity, foreign keys) and one of the two states;
// every photo its rows name is in the photos folder whole (a state's photo with that state's
// content, an extra photo one of the pictures it was picked from), and no photo of the other
// state is there; every acknowledged extra photo has its row; nothing staged is left beside the
// live files; every backup is a whole zip whose database is sound with every photo it names in
// it whole; the last acknowledged backup is there, or a newer one.
QStringList checkPhotoShopHome(const QString& home, const std::set<char>& possible,
                               const PhotoShopAcks& acks);
