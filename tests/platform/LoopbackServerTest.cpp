#include <gtest/gtest.h>

#include <httplib.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "testkit/LoopbackServer.h"
#include "testkit/Wait.h"

// The fake servers of the network tests stand on this: a request from Qt's network stack reaches
// the handler on loopback and its answer comes back whole; a stopped server refuses.
TEST(LoopbackServer, AnswersQtRequestsOnLoopbackAndRefusesOnceStopped) {
    LoopbackServer fake;
    fake.server().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.status = 201;
        response.set_content("got:" + request.body, "text/plain");
    });
    ASSERT_TRUE(fake.start());
    EXPECT_TRUE(fake.baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(fake.baseUrl() + QStringLiteral("/echo")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    QNetworkReply* reply = network.post(request, QByteArrayLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(reply->readAll(), QByteArrayLiteral("got:abc"));
    reply->deleteLater();

    const QUrl url(fake.baseUrl() + QStringLiteral("/echo"));
    fake.stop();
    QNetworkReply* refused = network.post(QNetworkRequest(url), QByteArrayLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return refused->isFinished(); }));
    EXPECT_NE(refused->error(), QNetworkReply::NoError);
    refused->deleteLater();
}
