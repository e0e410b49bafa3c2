/*
 * Makes a database file fail its check, or holds that check midway, so tests can observe both
 * states. The damage is done on a copy that then replaces the original. The hold is a promise that
 * the installed hook waits on.
 */
#include "testkit/DamagedFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <utility>

#include "data/Db.h"
#include "home/FileDamageCheck.h"
#include "testkit/SqlHelpers.h"

void damageTablePage(const QString& file, const QString& table, const QString& scratchFolder) {
    std::int64_t page = 0;
    std::int64_t pageSize = 0;
    {
        Db db = Db::open(file);
        page = intScalar(
            db,
            QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"),
            {SqlValue(table)});
        pageSize = intScalar(db, QStringLiteral("PRAGMA page_size"));
    }
    const QString copy = scratchFolder + QStringLiteral("/damaged.sqlite");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(file, copy));
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1: page 3 with 4096-byte pages starts at byte 8192.
        ASSERT_TRUE(f.seek((page - 1) * pageSize));
        QByteArray header = f.read(8);
        for (char& c : header) c = static_cast<char>(c ^ 0xff);
        ASSERT_TRUE(f.seek((page - 1) * pageSize));
        ASSERT_EQ(f.write(header), 8);
    }
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(copy, file));
}

HeldFileCheck::HeldFileCheck() {
    std::shared_future<void> released = release_.get_future().share();
    setFileDamageCheckPauseForTests([paused = paused_, released] {
        *paused = true;
        released.wait();
    });
}

HeldFileCheck::~HeldFileCheck() {
    // Releasing comes first, so a check already waiting can go on.
    release();
    setFileDamageCheckPauseForTests({});
}

void HeldFileCheck::release() {
    // Setting a promise twice throws, so later calls, including the destructor's, return here.
    if (std::exchange(released_, true)) return;
    release_.set_value();
}
