/*
 * Builds the application-wide font, palette and style sheet, and offers the colour and font
 * helpers that widgets call directly. applyAppTheme() loads the bundled fonts, installs the event
 * filters and hands the built theme to the application. A text scale held in one variable
 * multiplies font sizes at the moment a font or a style rule is built. A new scale therefore
 * reaches text already shown only when its font or the sheet is made and set again.
 */
#include "kit/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "kit/ButtonPainter.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"

QColor withOpacity(QRgb color, double opacity) {
    return withOpacity(QColor::fromRgb(color), opacity);
}

QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    // The opacity multiplies the alpha the colour already has: a colour at 0.5 taken with 0.4 ends
    // at 0.2. Values outside 0 to 1 are clamped first.
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return c;
}

QColor mixColors(const QColor& a, const QColor& b, double t) {
    // At 0 the result is a and at 1 it is b; a channel going from 0.2 to 0.6 stands at 0.3 when t
    // is 0.25. Alpha is mixed like the colour channels, and clamping keeps them all within their
    // ends.
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}

// The sizes here are before scaling. appFont() and px() apply the text scale, so a caller that
// uses a size directly has to scale it itself.
TextStyle textStyleOf(TextRole role) {
    switch (role) {
        case TextRole::displayLarge:
            return {46, 800, 1.15, -0.5};
        case TextRole::displayMedium:
            return {38, 800, 1.15, -0.4};
        case TextRole::displaySmall:
            return {31, 800, 1.2, 0};
        case TextRole::headlineMedium:
            return {26, 700, 1.3, 0};
        case TextRole::headlineSmall:
            return {22, 700, 1.35, 0};
        case TextRole::titleLarge:
            return {21, 700, 1.4, 0};
        case TextRole::titleMedium:
            return {19, 500, 1.4, 0};
        case TextRole::bodyLarge:
            return {19, 400, 1.6, 0};
        case TextRole::bodyMedium:
            return {17, 400, 1.6, 0};
        case TextRole::bodySmall:
            return {16, 400, 1.5, 0};
        case TextRole::labelLarge:
            return {20, 700, 1.3, 0};
    }
    return {};
}

QString appFontFamily() {
    return QStringLiteral("Tajawal");
}
QString iconFontFamily() {
    return QStringLiteral("Material Icons");
}

bool loadAppFonts() {
    // The static's initialiser runs on the first call only. Later calls repeat its answer, a
    // failure included, without registering the fonts twice.
    static const bool loaded = [] {
        bool ok = true;
        for (const char* file :
             {":/fonts/Tajawal-Regular.ttf", ":/fonts/Tajawal-Bold.ttf",
              ":/fonts/Tajawal-ExtraBold.ttf", ":/fonts/MaterialIcons-Regular.ttf"}) {
            // The call stands left of && so that the remaining files are still loaded after one
            // has failed; addApplicationFont() answers -1 for a failure.
            ok = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && ok;
        }
        return ok;
    }();
    return loaded;
}

namespace {
double gTextScale = 1.0;

QFont::Weight qtWeight(int weight) {
    // The limits lie halfway between the hundreds, so a weight goes to its nearest Qt weight: 500
    // becomes Medium and 800 ExtraBold. Anything under 450 is drawn as Normal.
    if (weight >= 850) return QFont::Black;
    if (weight >= 750) return QFont::ExtraBold;
    if (weight >= 650) return QFont::Bold;
    if (weight >= 550) return QFont::DemiBold;
    if (weight >= 450) return QFont::Medium;
    return QFont::Normal;
}

QString px(double v) {
    // Style sheets get whole pixels: 19 at a scale of 1.3 is 24.7 and becomes "25px".
    return QString::number(std::lround(v * gTextScale)) + QStringLiteral("px");
}
QString hexColor(QRgb c) {
    return QColor::fromRgb(c).name();
}
}  // namespace

double appTextScale() {
    return gTextScale;
}
void setAppTextScale(double clampedScale) {
    // Clamped here whatever the caller passed, so the stored scale stays within 1.0 to 1.3.
    // Storing it restyles nothing: a caller applies the theme again for the sheet to follow.
    gTextScale = clampTextScale(clampedScale);
}

double clampTextScale(double systemScale) {
    // NaN would pass through std::clamp unchanged, so it is caught first; an infinite scale also
    // falls back to 1.0 rather than to the upper limit.
    if (!std::isfinite(systemScale)) return 1.0;
    return std::clamp(systemScale, 1.0, 1.3);
}

QFont appFont(double pixelSize, int weight, double letterSpacing) {
    QFont font(appFontFamily());
    // Qt refuses a pixel size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize * gTextScale))));
    font.setWeight(qtWeight(weight));
    // The spacing is in absolute pixels and does not grow with the text scale: -0.5 stays -0.5 at
    // 1.3.
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont appFont(TextRole role) {
    const TextStyle s = textStyleOf(role);
    return appFont(s.size, s.weight, s.letterSpacing);
}

void styleText(QWidget* widget, double pixelSize, int weight, const QColor& color,
               double letterSpacing) {
    widget->setFont(appFont(pixelSize, weight, letterSpacing));
    // Labels, input fields and buttons read their text colour from different roles, so all three
    // are set. Set without a colour group, the colour also holds for the disabled state.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

QString cssColor(const QColor& color) {
    // name() writes #rrggbb and drops the alpha, so it serves opaque colours only. In the other
    // form the alpha is written on Qt's 0 to 255 scale, as in rgba(10, 20, 30, 128).
    if (color.alpha() == 255) return color.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QFont appFont(const TextStyle& style) {
    return appFont(style.size, style.weight, style.letterSpacing);
}

void styleText(QWidget* widget, const TextStyle& style, const QColor& color) {
    styleText(widget, style.size, style.weight, color, style.letterSpacing);
}

QString cssFont(const TextStyle& style) {
    return QStringLiteral("font-size: %1; font-weight: %2;").arg(px(style.size)).arg(style.weight);
}

namespace {

QPalette appPalette() {
    QPalette p;
    const QColor navy = QColor::fromRgb(AppColor::darkNavy);
    p.setColor(QPalette::Window, QColor::fromRgb(AppColor::page));
    p.setColor(QPalette::WindowText, navy);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor::fromRgb(AppColor::softBlueGrey));
    p.setColor(QPalette::Text, navy);
    p.setColor(QPalette::Button, Qt::white);
    p.setColor(QPalette::ButtonText, QColor::fromRgb(AppColor::nearBlackNavy));
    p.setColor(QPalette::Highlight, navy);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgb(AppColor::hint));
    p.setColor(QPalette::ToolTipBase, navy);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, navy);
    // The disabled colours come last because setColor() without a group writes every group and
    // would overwrite them.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgb(AppColor::disabledText));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgb(AppColor::hint));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgb(AppColor::hint));
    return p;
}

const QString& themeFamily() {
    static const QString family = QStringLiteral("\"Tajawal\"");
    return family;
}

// The push buttons: filled (the default look), "outlined" and "text".
QString buttonRules() {
    // Only the font sizes go through px(); the heights, paddings and radii are fixed. The minimum
    // height leaves the larger text room to grow.
    QString s;
    s += QStringLiteral(
             "QPushButton { font-family: %1; background: %2; color: white; border: none;"
             " border-radius: 14px; min-height: 64px; padding: 0 18px; font-size: %3;"
             " font-weight: 700; }\n"
             "QPushButton:pressed { background: %4; }\n"
             "QPushButton:disabled { background: %5; color: %6; }\n")
             .arg(themeFamily(), hexColor(AppColor::darkNavy), px(21),
                  hexColor(AppColor::nearBlackNavy), hexColor(AppColor::disabledFill),
                  hexColor(AppColor::disabledText));
    // An attribute selector weighs as much as a pseudo-state, so these rules beat the filled
    // button's :disabled background only by standing after it. Moved before it, a disabled
    // outlined button would be filled.
    s += QStringLiteral(
             "QPushButton[variant=\"outlined\"] { background: white; color: %1;"
             " border: 2px solid %2; font-size: %3; }\n"
             "QPushButton[variant=\"outlined\"]:pressed { background: %4; }\n"
             "QPushButton[variant=\"outlined\"]:disabled { color: %5; border-color: %6; }\n")
             .arg(hexColor(AppColor::nearBlackNavy), hexColor(AppColor::darkNavy), px(20),
                  hexColor(AppColor::softBlueGrey), hexColor(AppColor::hint),
                  hexColor(AppColor::border));
    // The disabled rule names its transparent background again, so the filled button's disabled
    // colour cannot show through.
    s += QStringLiteral(
             "QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none;"
             " min-height: 56px; font-size: %2; padding: 0 12px; }\n"
             "QPushButton[variant=\"text\"]:pressed { background: %3; }\n"
             "QPushButton[variant=\"text\"]:disabled { color: %4; background: transparent; }\n")
             .arg(hexColor(AppColor::nearBlackNavy), px(19), hexColor(AppColor::softBlueGrey),
                  hexColor(AppColor::hint));
    return s;
}

// The input fields. The focus ring is a pixel wider on each side than the plain edge, and the
// padding gives that pixel back: a field keeps its size as it takes or leaves the focus, so
// nothing under it moves while the user goes from field to field.
QString fieldRules() {
    // Border and padding add up to the same with and without focus: 1.5 + 14 = 2.5 + 13 = 15.5
    // above and below, 1.5 + 18 = 2.5 + 17 = 19.5 at the sides. Change one only together with the
    // other. The error rules follow the focus rules, so a focused field with an error keeps the
    // error colour.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox { font-family: %1;"
               " background: white; color: %2; border: 1.5px solid %3; border-radius: 14px;"
               " padding: 14px 18px; font-size: %4; selection-background-color: %2; }\n"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2.5px solid %2;"
               " padding: 13px 17px; }\n"
               "QLineEdit[hasError=\"true\"] { border: 2px solid %5; }\n"
               "QLineEdit[hasError=\"true\"]:focus { border: 2.5px solid %5; }\n"
               // A drop-down's open list marks its current item softly (its items are drawn in
               // the drop-down's own colours): the fields' navy selection under their navy text
               // was a dark bar that could not be read.
               "QComboBox, QComboBox QAbstractItemView { selection-background-color: %6;"
               " selection-color: %2; }\n")
        .arg(themeFamily(), hexColor(AppColor::darkNavy), hexColor(AppColor::border), px(19),
             hexColor(AppColor::errorRed), hexColor(AppColor::softBlueGrey));
}

// The tool tips, the scroll areas and bars, and the progress bars.
QString surroundingRules() {
    QString s;
    s += QStringLiteral(
             "QToolTip { font-family: %1; color: white; background: %2; border: none;"
             " padding: 6px; font-size: %3; }\n")
             .arg(themeFamily(), hexColor(AppColor::darkNavy), px(15));
    // The content of a scroll area turns transparent only if it has the object name scrollContent.
    // Zero-sized add-line and sub-line remove the arrow buttons at the ends of the scroll bars.
    s += QStringLiteral(
             "QScrollArea, QScrollArea > QWidget > QWidget#scrollContent { background: transparent;"
             " border: none; }\n"
             "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
             "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 30px; "
             "}\n"
             "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }\n"
             "QProgressBar { background: %1; border: none; border-radius: 2px; height: 4px; }\n"
             "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
             .arg(hexColor(AppColor::border), hexColor(AppColor::darkNavy));
    return s;
}

}  // namespace

AppTheme buildAppTheme() {
    AppTheme theme;
    theme.font = appFont(TextRole::bodyMedium);
    theme.palette = appPalette();
    // The rules take the text scale as it is now, so setAppTextScale() has to come before this.
    theme.styleSheet = QStringLiteral("QWidget#pageSurface, Navigator { background: %1; }\n")
                           .arg(hexColor(AppColor::page)) +
                       buttonRules() + fieldRules() + surroundingRules();
    return theme;
}

namespace {

// Qt lays out a field by its text, and an empty field by the keyboard's direction, so on a
// right-to-left screen an empty field showed its caret at the left edge and a phone number
// stood left under right-aligned names. A field that keeps the default (leading) alignment
// holds its text and caret at the right edge while its screen reads right to left; a field
// given an alignment of its own keeps it.
const char* const readingEndProperty = "pellomarReadingEnd";

void alignToReadingEnd(QLineEdit* edit) {
    const Qt::Alignment horizontal = edit->alignment() & Qt::AlignHorizontal_Mask;
    // The property records that the right alignment was put here and not by the screen. When the
    // direction later turns left to right, it is what allows the field to go back to the leading
    // alignment.
    const bool ours = edit->property(readingEndProperty).toBool();
    // Qt gives AlignLeading and AlignLeft the same value, so a field set to plain AlignLeft counts
    // as default too. Centred, right-aligned and absolute alignments are left alone.
    if (!ours && horizontal != Qt::AlignLeading) return;
    const Qt::Alignment vertical = edit->alignment() & Qt::AlignVertical_Mask;
    const bool rightToLeft = edit->layoutDirection() == Qt::RightToLeft;
    // Without AlignAbsolute, Qt mirrors AlignRight in a right-to-left widget and the text would
    // stand at the left. The vertical part is carried over as it was.
    edit->setAlignment((rightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeading) |
                       vertical);
    edit->setProperty(readingEndProperty, rightToLeft);
}

// Installed on the application, so it sees the events of all its widgets, including fields made
// after the theme was applied. Polish comes before a field is first shown, and a direction change
// can come at any time later.
class ReadingEndFields : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::LayoutDirectionChange) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) alignToReadingEnd(edit);
        }
        // False lets the event go on to its receiver; this filter only watches.
        return false;
    }
};

}  // namespace

void applyAppTheme(QApplication& application) {
    loadAppFonts();
    static QPointer<ReadingEndFields> fields;
    // Applying the theme again must not install a second filter. The pointer clears itself when
    // the application deletes its child, so a later QApplication in the same process gets a filter
    // of its own.
    if (!fields || fields->parent() != &application) {
        fields = new ReadingEndFields(&application);
        application.installEventFilter(fields);
    }
    // Built afresh on each call, so a repeated call picks up a text scale changed in between. The
    // fonts are loaded above, before the family is put to use.
    const AppTheme theme = buildAppTheme();
    QApplication::setFont(theme.font);
    QApplication::setPalette(theme.palette);
    application.setStyleSheet(theme.styleSheet);
    keepFocusWhenHidden(application);
    wheelChangesOnlyFocusedValues(application);
    // Push buttons with an icon and a text are painted by the kit (see ButtonPainter).
    static QPointer<ButtonPainter> buttons;
    // Guarded as the field filter is: one painter for each application, however often the theme is
    // applied.
    if (!buttons) {
        buttons = new ButtonPainter(&application);
        application.installEventFilter(buttons);
    }
}
