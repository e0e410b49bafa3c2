#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

// The named colours of the program (sRGB, opaque).
namespace AppColor {
inline constexpr QRgb darkNavy = 0xff131d2e;       // text, primary, filled buttons, snack bars
inline constexpr QRgb nearBlackNavy = 0xff0a1220;  // app bar, outlined and text buttons
inline constexpr QRgb page = 0xfff2f4f8;           // page background
inline constexpr QRgb border = 0xffe2e7ef;         // field borders, dividers
inline constexpr QRgb muted = 0xff5a6980;          // secondary text, field labels
inline constexpr QRgb hint = 0xff8d9aae;           // hints, faint text
inline constexpr QRgb disabledFill = 0xffe4e9f0;
inline constexpr QRgb disabledText = 0xff5f6e85;
inline constexpr QRgb errorRed = 0xffb3261e;
inline constexpr QRgb successGreen = 0xff27801f;
inline constexpr QRgb warningAmber = 0xffb46a00;
inline constexpr QRgb softMuted = 0xff64758c;
inline constexpr QRgb softBlueGrey = 0xffe9edf5;
inline constexpr QRgb paleGreen = 0xffe9f7e4;
inline constexpr QRgb paleRed = 0xfffdecea;
inline constexpr QRgb paleAmber = 0xfffff4e3;
inline constexpr QRgb tourAccent = 0xff4abf39;
inline constexpr QRgb whatsAppGreen = 0xff25d366;
inline constexpr QRgb white = 0xffffffff;
}  // namespace AppColor

// The colour with the given opacity (0 .. 1).
QColor withOpacity(QRgb color, double opacity);
QColor withOpacity(const QColor& color, double opacity);
// Qt::white and friends would otherwise be taken as a QRgb number.
inline QColor withOpacity(Qt::GlobalColor color, double opacity) {
    return withOpacity(QColor(color), opacity);
}
// a mixed t (0 .. 1) of the way toward b.
QColor mixColors(const QColor& a, const QColor& b, double t);

// The type scale, all in dark navy and the family "Tajawal".
enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
};

struct TextStyle {
    double size = 17;  // logical pixels
    int weight = 400;  // 100 .. 900
    double lineHeight = 1.0;
    double letterSpacing = 0;  // logical pixels, 0 = default
};

TextStyle textStyleOf(TextRole role);

// The family name of the program's text font and of the icon font.
QString appFontFamily();
QString iconFontFamily();

// Registers the bundled fonts once; true when Tajawal and the icon font are available.
bool loadAppFonts();

// The clamped text scale that every font of the program is multiplied by (1.0 .. 1.3).
double appTextScale();
void setAppTextScale(double clampedScale);
// A system text scale held to 1.0 .. 1.3; a value that is not finite gives 1.0.
double clampTextScale(double systemScale);

// Tajawal at a size (logical pixels, before the text scale) and a CSS-like weight.
QFont appFont(double pixelSize, int weight = 400, double letterSpacing = 0);
QFont appFont(TextRole role);
// Sets the font and the text colour of a widget in one call.
void styleText(QWidget* widget, double pixelSize, int weight, const QColor& color,
               double letterSpacing = 0);

// The program's theme: one palette and one style sheet.
struct AppTheme {
    QPalette palette;
    QString styleSheet;
    QFont font;
};
AppTheme buildAppTheme();
// Loads the fonts and applies the theme to the application.
void applyAppTheme(QApplication& application);
