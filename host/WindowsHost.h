#pragma once

// What the host does only on Windows. The implementation (WindowsHost_win.cpp) needs nothing
// but the Windows headers; the portable host calls it behind _WIN32.

// Opens a console for the program's output when there is no parent console to attach to and
// a debugger is present.
void attachOrOpenConsole();

// COM for the UI thread as a single-threaded apartment; the result is ignored.
void initComApartment();
void uninitComApartment();

// Dark title bar when the user's applications use the dark theme ("AppsUseLightTheme" 0);
// nothing when the setting cannot be read. window is an HWND.
void applyTitleBarTheme(void* window);

// True when the native message (an MSG*) tells that the colourisation changed; the title bar
// of its window is then themed again.
bool handleColorizationMessage(void* message);
