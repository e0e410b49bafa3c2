/*
 * Encrypts a contract as JSON under its code and posts it to the fake server as a batch of one
 * item. The server must already be listening, since its port is taken from the base URL.
 */
#include "testkit/PublishedLookups.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QUrl>

#include "lookup/LookupCrypto.h"
#include "testkit/FakeLookupServer.h"

void publishLookupRecord(FakeLookupServer& server, const LookupContract& record,
                         bool underLegacyIdOnly) {
    const QString text = encryptLookupPayloadBlocking(record.code, lookupContractToJson(record));
    const QString id =
        underLegacyIdOnly ? legacyLookupId(record.code) : deriveLookupIdBlocking(record.code);
    httplib::Client client("127.0.0.1", QUrl(server.baseUrl()).port());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const nlohmann::ordered_json item = {{"h", id.toStdString()}, {"p", text.toStdString()}};
    const nlohmann::ordered_json batch = {{"items", nlohmann::ordered_json::array({item})}};
    const auto reply = client.Post("/api/sync", batch.dump(), "application/json");
    // The reply is empty when the connection failed, so this must hold before its status is read.
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
}
