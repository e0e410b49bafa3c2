#pragma once

#include <QByteArray>
#include <cstdint>

// Random numbers fit for codes, salts and keys.
class SecureRandom {
  public:
    virtual ~SecureRandom() = default;
    // A number drawn uniformly from 0 .. bound - 1; bound must be above 0.
    virtual std::uint32_t below(std::uint32_t bound) = 0;
    // count random bytes.
    virtual QByteArray bytes(int count) = 0;
};

// The operating system's cryptographic random source.
class SystemSecureRandom final : public SecureRandom {
  public:
    std::uint32_t below(std::uint32_t bound) override;
    QByteArray bytes(int count) override;
};
