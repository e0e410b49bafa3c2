#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "backup/DeviceIdentity.h"
#include "platform/DeviceInfo.h"
#include "platform/Platform.h"
#include "platform/TokenProtection.h"
#include "testkit/FakeGoogle.h"
#include "testkit/TempFolders.h"

// The computer as a test names it.
class FakeDeviceInfo final : public DeviceInfo {
  public:
    std::optional<QString> computerName() const override { return name; }
    std::optional<QString> deviceId() const override { return id; }
    std::optional<QString> name = QStringLiteral("DESK-1");
    std::optional<QString> id = QStringLiteral("machine-guid-1");
};

// A keyring in memory: protect keeps the secret under its entry and gives "ZRFK1" as the
// stored form; when answers is false, no keyring answers.
class FakeTokenProtection final : public TokenProtection {
  public:
    QCoro::Task<std::optional<QByteArray>> protect(QString entry, QByteArray plain) override {
        ++protectCalls;
        if (!answers) co_return std::nullopt;
        kept[entry] = plain;
        co_return QByteArrayLiteral("ZRFK1");
    }
    QCoro::Task<std::optional<QByteArray>> unprotect(QString entry, QByteArray stored) override {
        const auto found = kept.find(entry);
        if (!answers || stored != QByteArrayLiteral("ZRFK1") || found == kept.end())
            co_return std::nullopt;
        // A copy: co_return of an lvalue may move from it.
        co_return QByteArray(found->second);
    }
    QCoro::Task<void> forget(QString entry) override {
        kept.erase(entry);
        co_return;
    }
    bool isItsForm(const QByteArray& stored) const override {
        return stored == QByteArrayLiteral("ZRFK1");
    }
    bool holds(const QString& entry) const { return kept.count(entry) > 0; }
    bool answers = true;
    int protectCalls = 0;
    std::map<QString, QByteArray> kept;
};

// Test fixture of the Drive tests: temporary folders, a fake Google on loopback with its
// browser as the URL opener, a keyring in memory and a named computer, all installed for the
// fixture's lifetime.
class DriveFixture {
  public:
    DriveFixture()
        : browser(std::make_shared<FakeGoogleBrowser>(google)),
          keyring(std::make_shared<FakeTokenProtection>()),
          device(std::make_shared<FakeDeviceInfo>()) {
        started = google.start();
        Platform::setUrlOpener(browser);
        Platform::setTokenProtection(keyring);
        Platform::setDeviceInfo(device);
        resetDeviceIdentityCache();
    }
    ~DriveFixture() {
        Platform::setUrlOpener(std::make_shared<SystemUrlOpener>());
        Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
        Platform::setDeviceInfo(std::make_shared<SystemDeviceInfo>());
        resetDeviceIdentityCache();
    }
    DriveFixture(const DriveFixture&) = delete;
    DriveFixture& operator=(const DriveFixture&) = delete;

    TempFolders folders;
    FakeGoogle google;
    std::shared_ptr<FakeGoogleBrowser> browser;
    std::shared_ptr<FakeTokenProtection> keyring;
    std::shared_ptr<FakeDeviceInfo> device;
    bool started = false;
};
