#pragma once

#include <optional>
#include <vector>

// Windows data protection for the signed-in user (CryptProtectData and CryptUnprotectData, no
// prompt). Plain Win32, so that it builds without Qt.
using ProtectedBytes = std::vector<unsigned char>;

// protect: true seals the data, false opens it. The entropy must be the same both ways. None on
// any failure (another user's or computer's data, a damaged blob).
std::optional<ProtectedBytes> callWindowsDataProtection(bool protect, const ProtectedBytes& data,
                                                        const ProtectedBytes& entropy);
