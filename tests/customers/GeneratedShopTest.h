#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "data/Db.h"

// The generated ten-year shop (bench/) that PELLOMAR_BENCH_DB names, copied into dir so that a
// test never changes it: the copy's path, or an empty text when no shop is named or it cannot be
// copied.
inline QString generatedShopCopy(const QTemporaryDir& dir) {
    const QByteArray path = qgetenv("PELLOMAR_BENCH_DB");
    if (path.isEmpty()) return {};
    const QString copy = dir.filePath(QStringLiteral("morvek.sqlite"));
    return QFile::copy(QString::fromLocal8Bit(path), copy) ? copy : QString();
}

// A test on a copy of the generated shop, opened; skipped when no shop is named.
class GeneratedShopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qgetenv("PELLOMAR_BENCH_DB").isEmpty())
            GTEST_SKIP() << "PELLOMAR_BENCH_DB names no generated shop";
        const QString copy = generatedShopCopy(dir_);
        ASSERT_FALSE(copy.isEmpty());
        db_.emplace(Db::open(copy));
    }
    Db& db() { return *db_; }

  private:
    QTemporaryDir dir_;
    std::optional<Db> db_;  // after the folder, so that it closes before the folder goes
};

// Checks each entry of a fast read against the plain rule's in the same place, after their
// counts are found equal: check(fast, plain, who) with the customer's name for the messages.
template <class Entry, class Check>
void expectPlaceByPlace(const std::vector<Entry>& fast, const std::vector<Entry>& plain,
                        Check check) {
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        SCOPED_TRACE(i);
        check(fast[i], plain[i], fast[i].customer.name.toStdString());
        if (::testing::Test::HasFatalFailure()) return;  // the places part from here on
    }
}
