#pragma once

#include <QString>
#include <optional>

#include "backup/HandoffRole.h"

// This computer's hand-over role, kept in a small file of the application-support folder and
// cached for the whole run. The question a write asks on a computer that gave the work away is
// the gate in kit/HandoverGate.h.

// The role file's path, or none when the system names no application-support folder.
std::optional<QString> handoverRoleFile();

// The cached role, or else the role read from the file ("holder" or "notHolder"; anything
// else, a missing file or a failed read gives unknown). The result is cached.
HandoffRole loadHandoverRole();
// The same with every failure ignored; start-up calls it without looking at the result.
void loadHandoverRoleQuietly();
// Caches the role at once, then writes its name to the role file, on the disk once it returns;
// write failures are ignored (the cached role stays for the run), and a role file that could not
// be written is removed, so no older role is read at the next start.
void writeHandoverRole(HandoffRole role);
// The cached role, none before the first load or write.
std::optional<HandoffRole> cachedHandoverRole();
// Forgets the cached role, as at the start of a new run (tests).
void resetHandoverRoleCache();
