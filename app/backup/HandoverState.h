#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "backup/HandoffRole.h"

// The state of the shop's work on Drive, as the hand-over keeps it in two files of the backup
// folder there (handoverDataFileName and handoverStateFileName, DriveBackups.h): the data (a
// backup zip of kind "تسليم", replaced at every give) and the state file (compact UTF-8 JSON,
// replaced at every give and take). Neither is ever pruned.

// The state as read: who holds the work (empty: it is free), since when, whether the data file
// exists, and the claim's token and device identity (empty when the state names none).
struct HandoverState {
    QString holder{};
    std::optional<QDateTime> at{};
    bool dataExists = false;
    QString token{};
    QString device{};
    // Who gave the work away last ("from" and "from_device" of a give; empty otherwise).
    QString fromLabel{};
    QString fromDevice{};
    // The state file is there but says nothing that can be read (no JSON object, or no holder
    // as a text): who holds the work is not known, and it is not free.
    bool unreadable = false;

    // The same claim or give: holder, token, device and time equal (dataExists is not compared).
    bool sameAs(const HandoverState& other) const;
};

// The state file's text read into a state (dataExists false). Fields are read in the order
// holder, token, device, at, a missing one left empty; a text that is no JSON object, or a value
// of the wrong type, leaves that field and the ones after it empty. None (no file) gives the
// free state; a text that is no JSON object, or whose holder is missing or not a text, is
// unreadable. "from" and "from_device" are read apart from that order.
HandoverState parseHandoverState(const std::optional<QString>& text);

// The state file written by a claim: {"holder", "token", "device", "at"}.
QString handoverClaimText(const QString& label, const QString& token, const QString& device,
                          const QDateTime& at);
// The state file written by a give: {"holder": "", "from", "from_device", "at"}.
QString handoverGiveText(const QString& label, const QString& device, const QDateTime& at);

// The local time as the state file and the settings keep it ("yyyy-MM-ddTHH:mm:ss.zzz").
QString localIsoText(const QDateTime& at);

// Whether the state names this computer: by device identity when the state carries one, else
// by the holder's label.
bool isHeldHere(const HandoverState& state, const QString& identity, const QString& label);

// The role a read of the state gives this computer: the holder when the work is held here,
// a non-holder when another holds it or it is free with data on Drive, else unknown. An
// unreadable state gives none: the role stays as it was.
std::optional<HandoffRole> roleFromHandoverState(const HandoverState& state, bool heldHere);

// A claim's token: 8 lower-case hexadecimal digits, each drawn from the secure random source.
QString newHandoverToken();
