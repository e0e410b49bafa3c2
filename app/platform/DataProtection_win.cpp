#include "DataProtection_win.h"

#include <windows.h>
// wincrypt.h needs the types of windows.h first.
#include <wincrypt.h>

#include <cstring>

std::optional<ProtectedBytes> callWindowsDataProtection(bool protect, const ProtectedBytes& data,
                                                        const ProtectedBytes& entropy) {
    // The input buffers are copied so that the calls never see a null pointer for empty data.
    ProtectedBytes input = data.empty() ? ProtectedBytes(1, 0) : data;
    ProtectedBytes salt = entropy.empty() ? ProtectedBytes(1, 0) : entropy;
    DATA_BLOB in{static_cast<DWORD>(data.size()), input.data()};
    DATA_BLOB extra{static_cast<DWORD>(entropy.size()), salt.data()};
    DATA_BLOB out{0, nullptr};
    const BOOL ok = protect ? CryptProtectData(&in, nullptr, &extra, nullptr, nullptr,
                                               CRYPTPROTECT_UI_FORBIDDEN, &out)
                            : CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr,
                                                 CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok) return std::nullopt;
    ProtectedBytes result(out.cbData);
    if (out.cbData > 0) std::memcpy(result.data(), out.pbData, out.cbData);
    if (out.pbData) {
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
    }
    return result;
}
