#pragma once

#include "lookup/LookupContract.h"

class FakeLookupServer;

// Files a summary on the fake lookup server as a shop's upload does: encrypted under its code
// and sent to "/api/sync" under the code's identifier, or under its legacy identifier alone
// (as an older upload of an 8-character code lies there). Fails the test when not accepted.
void publishLookupRecord(FakeLookupServer& server, const LookupContract& record,
                         bool underLegacyIdOnly = false);
