#pragma once

#include <QString>
#include <optional>

// What the system tells about this computer.
class DeviceInfo {
  public:
    virtual ~DeviceInfo() = default;
    // The computer's name as the system shows it; none when it cannot be read.
    virtual std::optional<QString> computerName() const = 0;
    // The system's own identifier of this computer (on Windows the machine GUID); none when it
    // cannot be read.
    virtual std::optional<QString> deviceId() const = 0;
};

// QSysInfo's host name and machine id.
class SystemDeviceInfo final : public DeviceInfo {
  public:
    std::optional<QString> computerName() const override;
    std::optional<QString> deviceId() const override;
};
