#pragma once

#include <QByteArray>
#include <QString>
#include <map>

// The two shops the backup phase of the crash test restores in turn: each is a database whose
// shop name tells it apart and a set of customer photos that belongs to it alone. After any kill
// the live files must be one of the two whole: its database with exactly its photos.
namespace backupstates {

struct State {
    QString shopName;
    std::map<QString, QByteArray> photos;  // base name -> content
};

inline State state(char which) {
    State s;
    s.shopName = QStringLiteral("حالة ") + QLatin1Char(which);
    const int count = which == 'A' ? 2 : 3;
    for (int i = 1; i <= count; ++i)
        s.photos[QStringLiteral("%1%2.jpg").arg(QChar(which).toLower()).arg(i)] =
            QByteArray(1, which).repeated(4000 * i) + QByteArray::number(i);
    return s;
}

// Where the two states' zips are kept, outside the backup folder (a restore keeps only its
// safety copy there).
inline QString stateZip(const QString& home, char which) {
    return home + QStringLiteral("/states/") + QLatin1Char(which) + QStringLiteral(".zip");
}

// The pictures extra photos are picked from (PNG files, 1 to sourceCount), outside the photos
// folder.
inline constexpr int sourceCount = 3;
inline QString sourcesFolder(const QString& home) {
    return home + QStringLiteral("/pictures");
}
inline QString sourcePicture(const QString& home, int i) {
    return sourcesFolder(home) + QStringLiteral("/p%1.png").arg(i);
}

}  // namespace backupstates
