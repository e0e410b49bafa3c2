#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "testkit/FakeLookupServer.h"
#include "testkit/Wait.h"

namespace {

using Json = nlohmann::ordered_json;

struct Reply {
    int status = 0;
    QByteArray body;
};

Reply exchange(QNetworkReply* reply) {
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return out;
}

Reply post(QNetworkAccessManager& network, const FakeLookupServer& fake, const Json& body,
           const QByteArray& token = {}) {
    QNetworkRequest request(QUrl(fake.baseUrl() + QStringLiteral("/api/sync")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token);
    return exchange(network.post(request, QByteArray::fromStdString(body.dump())));
}

Reply get(QNetworkAccessManager& network, const FakeLookupServer& fake, const QString& id,
          int timeoutMs = 0) {
    QNetworkRequest request(QUrl(fake.baseUrl() + QStringLiteral("/api/lookup/") + id));
    if (timeoutMs > 0) request.setTransferTimeout(timeoutMs);
    return exchange(network.get(request));
}

// The fake that both the publisher's and customer mode's tests stand on: what is sent is
// stored and fetched back as the real server does it.
TEST(FakeLookupServer, StoresFetchesReplacesAndDeletes) {
    FakeLookupServer fake;
    ASSERT_TRUE(fake.start());
    QNetworkAccessManager network;
    const Json items = {{{"h", "aa"}, {"p", "n1.p1"}, {"e", 1700000000}},
                        {{"h", "bb"}, {"p", "n2.p2"}, {"e", nullptr}, {"legacy", "cc"}}};
    EXPECT_EQ(post(network, fake, {{"device", "d1"}, {"items", items}}).status, 200);
    EXPECT_EQ(fake.stored().at("aa"), (FakeLookupServer::StoredItem{"n1.p1", 1700000000}));

    Reply found = get(network, fake, QStringLiteral("cc"));  // an old code's legacy identifier
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(Json::parse(found.body.toStdString()), Json({{"ok", true}, {"payload", "n2.p2"}}));
    EXPECT_EQ(get(network, fake, QStringLiteral("zz")).status, 404);

    post(network, fake, {{"device", "d1"}, {"items", {{{"h", "aa"}, {"p", "n3.p3"}, {"e", 5}}}}});
    EXPECT_EQ(fake.stored().at("aa").payload, "n3.p3");
    post(network, fake, {{"device", "d1"}, {"items", {{{"h", "bb"}, {"d", 1}, {"legacy", "cc"}}}}});
    EXPECT_EQ(get(network, fake, QStringLiteral("cc")).status, 404);
    EXPECT_EQ(fake.stored().size(), 1u);
    EXPECT_EQ(fake.syncItems().size(), 4u);
    EXPECT_EQ(fake.lookupRequests(), (std::vector<std::string>{"cc", "zz", "cc"}));
}

TEST(FakeLookupServer, ScriptedAnswersTokenBlocksAndHolds) {
    FakeLookupServer fake;
    ASSERT_TRUE(fake.start());
    QNetworkAccessManager network;
    fake.requireToken("shop-token");
    const Json body = {{"device", "d"},
                       {"items", {{{"h", "a"}, {"p", "x"}}, {{"h", "b"}, {"p", "y"}}}}};
    EXPECT_EQ(post(network, fake, body).status, 403);
    EXPECT_EQ(post(network, fake, body, "wrong").status, 403);
    EXPECT_TRUE(fake.stored().empty());
    fake.queueSyncAnswer({200, R"({"ok":true,"rejected":[1]})"});
    EXPECT_EQ(post(network, fake, body, "shop-token").status, 200);
    EXPECT_EQ(fake.stored().count("a"), 1u);
    EXPECT_EQ(fake.stored().count("b"), 0u);
    EXPECT_EQ(fake.syncRequests().back().authorization, "Bearer shop-token");

    fake.blockLookup("a", "المحل وقف الاستعلام");
    const Reply blocked = get(network, fake, QStringLiteral("a"));
    EXPECT_EQ(blocked.status, 403);
    EXPECT_EQ(Json::parse(blocked.body.toStdString())["message"], "المحل وقف الاستعلام");
    fake.queueLookupAnswer({429, "{}"});
    EXPECT_EQ(get(network, fake, QStringLiteral("a")).status, 429);

    // A held request times out on the client's side and is let go afterwards.
    fake.queueLookupAnswer({200, "", true});
    const Reply timedOut = get(network, fake, QStringLiteral("a"), 300);
    EXPECT_EQ(timedOut.status, 0);
    EXPECT_EQ(fake.held(), 1);
    fake.release();
    EXPECT_TRUE(waitUntil([&] { return fake.held() == 0; }));
}

}  // namespace
