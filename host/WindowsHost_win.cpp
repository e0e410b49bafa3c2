/*
 * Gives the host its console, COM and title bar services through direct Windows calls, and
 * compiles to nothing elsewhere. The theme setting is read from the registry afresh each time, so
 * a colour change only needs applyTitleBarTheme called again for the message's window. The two COM
 * functions belong together on one thread, init first.
 */
#ifdef _WIN32
#include "WindowsHost.h"

#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

void attachOrOpenConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS) || !IsDebuggerPresent()) return;
    if (!AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

void initComApartment() {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void uninitComApartment() {
    CoUninitialize();
}

void applyTitleBarTheme(void* window) {
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS read = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (read != ERROR_SUCCESS) return;
    // A BOOL, not a bool, because the attribute is read as four bytes: 0 in the registry gives
    // TRUE, 1 gives FALSE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    constexpr DWORD useImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
    DwmSetWindowAttribute(static_cast<HWND>(window), useImmersiveDarkMode, &dark, sizeof(dark));
}

bool handleColorizationMessage(void* message) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (!msg || msg->message != WM_DWMCOLORIZATIONCOLORCHANGED) return false;
    applyTitleBarTheme(msg->hwnd);
    return true;
}
#endif
