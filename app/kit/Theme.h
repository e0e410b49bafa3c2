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

// ---- Colours by role: the gradient app bar and the cards' shadow ----
namespace AppColor {
inline constexpr QRgb appBarStart = 0xff2b4571;  // the bar's gradient, from the start side
inline constexpr QRgb appBarMiddle = 0xff18294a;
inline constexpr QRgb appBarEnd = 0xff0b1220;
inline constexpr QRgb appBarStripLight = 0xff4abf39;  // the green strip under the bar
inline constexpr QRgb appBarStripDeep = 0xff2e8b25;
inline constexpr QRgb cardShadow = 0xff0f1f2b;  // drawn at a low alpha under every card
}  // namespace AppColor

// The alpha of an icon button's own colour behind it while the pointer is over it or it is
// pressed (0 to 255): a faint tint, so the icon still reads on any background.
inline constexpr int iconButtonTintAlpha = 46;

// ---- Colours by role: the home, the start-up pages, the operations log and the installment
// statuses (each an alias of a base colour where one fits) ----
namespace AppColor {
inline constexpr QRgb black = 0xff000000;
inline constexpr QRgb paleGrey = 0xffedf0f5;
inline constexpr QRgb chipIdle = 0xfff0f2f6;        // an unselected period chip
inline constexpr QRgb incomeGlowFrom = 0xffeaf8e6;  // the income figure's light green gradient
inline constexpr QRgb incomeGlowTo = 0xfff7fcf5;

// An installment's status: its colour and the soft one behind its icon.
inline constexpr QRgb statusPaid = successGreen;
inline constexpr QRgb statusPaidSoft = paleGreen;
inline constexpr QRgb statusPartial = warningAmber;
inline constexpr QRgb statusPartialSoft = paleAmber;
inline constexpr QRgb statusDueToday = warningAmber;
inline constexpr QRgb statusDueTodaySoft = paleAmber;
inline constexpr QRgb statusLate = errorRed;
inline constexpr QRgb statusLateSoft = paleRed;
inline constexpr QRgb statusMissed = errorRed;
inline constexpr QRgb statusMissedSoft = paleRed;
inline constexpr QRgb statusUpcoming = softMuted;
inline constexpr QRgb statusUpcomingSoft = paleGrey;
inline constexpr QRgb statusWrittenOff = muted;
inline constexpr QRgb statusWrittenOffSoft = page;

// An entry of the operations log: the icon's colour and its circle, by what the action did.
inline constexpr QRgb auditGain = successGreen;  // money in, something brought back
inline constexpr QRgb auditGainCircle = paleGreen;
inline constexpr QRgb auditLoss = errorRed;  // undone, deleted, taken back, written off
inline constexpr QRgb auditLossCircle = paleRed;
inline constexpr QRgb auditEdit = darkNavy;  // settled, edited, a new contract
inline constexpr QRgb auditEditCircle = softBlueGrey;
inline constexpr QRgb auditDates = warningAmber;  // rescheduled, dates moved
inline constexpr QRgb auditDatesCircle = paleAmber;
inline constexpr QRgb auditOther = softMuted;
inline constexpr QRgb auditOtherCircle = paleGrey;
}  // namespace AppColor

// ---- Colours by role: the month sheets of a contract ----
namespace AppColor {
inline constexpr QRgb rescheduleCardTop = 0xff1c2b45;  // the new installment's dark card
inline constexpr QRgb rescheduleCardBottom = nearBlackNavy;
inline constexpr QRgb rescheduleAccent = 0xff6fd644;  // its lines in green
}  // namespace AppColor

// ---- Colours by role: the settings and security screens ----
namespace AppColor {
inline constexpr QRgb errorOnDark = 0xffff8a80;  // error lines on the dark sheets and pages
}  // namespace AppColor

// ---- Colours by role: the customer screens ----
namespace AppColor {
inline constexpr QRgb listRowTint = 0xfff6f8fb;  // every other row of a long list
// A customer's grade: its colour and its background.
inline constexpr QRgb gradeExcellent = successGreen;
inline constexpr QRgb gradeExcellentSoft = paleGreen;
inline constexpr QRgb gradeGood = nearBlackNavy;
inline constexpr QRgb gradeGoodSoft = softBlueGrey;
inline constexpr QRgb gradeRisky = warningAmber;
inline constexpr QRgb gradeRiskySoft = paleAmber;
inline constexpr QRgb gradeDanger = errorRed;
inline constexpr QRgb gradeDangerSoft = paleRed;
inline constexpr QRgb newCustomer = softMuted;  // a customer without contracts
inline constexpr QRgb newCustomerSoft = paleGrey;
// The customer file: the profit card once revealed.
inline constexpr QRgb profitViolet = 0xff5b3fa8;
inline constexpr QRgb profitVioletSoft = 0xfff2eefb;
}  // namespace AppColor

// The colour as a style sheet writes it: #rrggbb, or rgba(r, g, b, a) when not opaque.
QString cssColor(const QColor& color);
inline QString cssColor(QRgb color) {
    return cssColor(QColor::fromRgba(color));
}

// A named colour where a QColor is taken.
inline QColor rgb(QRgb color) {
    return QColor::fromRgb(color);
}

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

// ---- Text tokens: the size and weight of a text by the role it plays on a screen ----
namespace TextToken {
// Titles and headings.
inline constexpr TextStyle heading{21, 800};     // sheets, card headers, the tour card
inline constexpr TextStyle rowTitle{17, 700};    // list rows, the income figure's label
inline constexpr TextStyle itemTitle{16, 700};   // menu tiles, log entries, amount choices
inline constexpr TextStyle tileTitle{19, 700};   // the name on an installment tile
inline constexpr TextStyle screenName{22, 700};  // the name on a placeholder page
// Secondary lines.
inline constexpr TextStyle detail{15, 500};        // lines under a title, subtitles of cards
inline constexpr TextStyle detailStrong{15, 600};  // a figure's label, a moved amount
inline constexpr TextStyle tileSubtitle{15.5, 500};
inline constexpr TextStyle caption{14, 500};        // row subtitles, counts
inline constexpr TextStyle captionStrong{14, 600};  // a mark beside a row
inline constexpr TextStyle dialogText{17, 500};
inline constexpr TextStyle tourText{16.5, 400};
// Amounts.
inline constexpr TextStyle heroAmount{40, 800};    // the income collected
inline constexpr TextStyle figureAmount{26, 800};  // the due and overdue figures
inline constexpr TextStyle amount{22, 800};        // a tile's or a choice's amount
inline constexpr TextStyle amountWord{17, 800};    // a word in the amount's place
// Chips and choices.
inline constexpr TextStyle chip{15, 500};
inline constexpr TextStyle chipSelected{15, 700};
inline constexpr TextStyle chipDate{14, 700};  // the chosen day on the calendar chip
inline constexpr TextStyle countPill{15, 800};
inline constexpr TextStyle methodChip{17, 500};
inline constexpr TextStyle methodChipSelected{17, 700};
inline constexpr TextStyle choice{20, 500};  // a row of a choice sheet
inline constexpr TextStyle choiceCurrent{20, 800};
inline constexpr TextStyle choiceAction{20, 700};      // the free entry of a choice sheet
inline constexpr TextStyle strongTextButton{19, 700};  // a text button in bold: a row's undo
// The dark pages (start-up, update notice).
inline constexpr TextStyle welcomeTitle{30, 800};
inline constexpr TextStyle darkTitle{26, 800};
inline constexpr TextStyle darkHeadline{27, 800};
inline constexpr TextStyle darkLead{19, 400};
inline constexpr TextStyle darkBody{18, 400};
inline constexpr TextStyle darkNote{16, 400};
inline constexpr TextStyle darkFieldLabel{19, 700};
inline constexpr TextStyle darkField{22, 400};
inline constexpr TextStyle darkButton{22, 800};
inline constexpr TextStyle darkLightButton{19, 800};  // the white button on a dark page
inline constexpr TextStyle darkTextButton{17, 700};
inline constexpr TextStyle darkChip{18, 700};  // a suggestion chip on a dark sheet
}  // namespace TextToken

namespace TextToken {
// settings and security screens
inline constexpr TextStyle navTileTitle{18.5, 700};     // a settings tile that opens a screen
inline constexpr TextStyle switchRowTitle{18, 700};     // switch rows and tiles that lead on
inline constexpr TextStyle rowSubtitle{15, 400};        // the line under such a row's title
inline constexpr TextStyle rowWarning{15, 700};         // that line when it warns
inline constexpr TextStyle rowNote{14, 400};            // a third, faint line
inline constexpr TextStyle permissionPill{14, 700};     // a permission of an employee card
inline constexpr TextStyle personName{19, 800};         // a name on a user's card
inline constexpr TextStyle accountName{21, 800};        // the signed-in user's name
inline constexpr TextStyle roleLine{16, 500};           // the role under a user's name
inline constexpr TextStyle settingsLine{17, 400};       // the wrapping lines of a section
inline constexpr TextStyle fieldCaption{16, 500};       // the caption above a text box
inline constexpr TextStyle fieldText{19, 500};          // what is typed in a text box
inline constexpr TextStyle fieldLabel{19, 700};         // a field's row label, a choice's title
inline constexpr TextStyle numberFieldText{24, 800};    // a self-saving number box
inline constexpr TextStyle fieldSuffix{18, 700};        // the unit after a number box
inline constexpr TextStyle choiceCardTitle{19, 800};    // a card chosen among others
inline constexpr TextStyle choiceCardText{16, 400};     // its explanation
inline constexpr TextStyle choiceCardExample{16, 700};  // its worked example
inline constexpr TextStyle exampleHeading{17, 800};     // the late-fee example box
inline constexpr TextStyle exampleText{16, 500};
inline constexpr TextStyle exampleFigure{26, 800};
inline constexpr TextStyle boxText{16, 500};           // the text of a coloured notice box
inline constexpr TextStyle lockedTitle{20, 700};       // the line of a locked screen
inline constexpr TextStyle sheetHeading{22, 800};      // the heading of a sheet or a choice card
inline constexpr TextStyle sheetError{16, 700};        // the error line of a dark sheet
inline constexpr TextStyle promptError{17, 700};       // the error line of the lock set-up
inline constexpr TextStyle recoveryQuestion{19, 700};  // the question of the PIN recovery
inline constexpr TextStyle brandTitle{32, 800};        // the program's name on the sign-in
inline constexpr TextStyle padPrompt{19, 500};         // "type your PIN"
inline constexpr TextStyle consentLead{17, 500};       // the lookup consent sheet
inline constexpr TextStyle consentNote{15, 500};
inline constexpr TextStyle pinKey{28, 700};  // a key of the PIN pad
// the kit's shared controls
inline constexpr TextStyle choiceTile{20, 700};
inline constexpr TextStyle actionTileTitle{20, 800};
inline constexpr TextStyle actionTileSubtitle{14.5, 400};
inline constexpr TextStyle tintedAction{16, 800};
inline constexpr TextStyle iconCaption{15, 700};
inline constexpr TextStyle cardMenuAction{17, 700};
inline constexpr TextStyle photoCaption{14, 700};
inline constexpr TextStyle lookupCode{16, 800, 1.0, 1.1};  // a contract code, spaced
inline constexpr TextStyle lookupLink{16, 800};
inline constexpr TextStyle userTileName{22, 800};
inline constexpr TextStyle userTileRole{16, 400};
inline constexpr TextStyle darkOptionTitle{21, 800};
inline constexpr TextStyle darkOptionText{15, 400};
inline constexpr TextStyle welcomeOptionTitle{23, 800};
inline constexpr TextStyle welcomeOptionText{16, 400};
}  // namespace TextToken

namespace TextToken {
// the customer file
inline constexpr TextStyle balanceTitle{19, 700};   // "باقي عليه"
inline constexpr TextStyle balanceAmount{44, 800};  // what the customer still owes
inline constexpr TextStyle fileTab{16, 500};        // a tab of the customer file
inline constexpr TextStyle fileTabSelected{16, 700};
inline constexpr TextStyle cardFigure{17, 800};  // the paid and left figures under a bar
}  // namespace TextToken
namespace TextToken {
// documents
inline constexpr TextStyle dialogHeading{24, 800};        // a dialog's title
inline constexpr TextStyle paymentDoneLine{21, 700};      // what was collected, from whom
inline constexpr TextStyle receiptSectionLabel{16, 700};  // the caption over the receipt buttons
inline constexpr TextStyle receiptAction{17, 700};        // a receipt button's label
}  // namespace TextToken

namespace TextToken {
// the due list
inline constexpr TextStyle countChipLabel{18, 700};  // a filter chip's label
inline constexpr TextStyle countChipCount{17, 800};  // the count in its badge
inline constexpr TextStyle dueRowDetail{16, 400};    // the item and phone under a due month
inline constexpr TextStyle dueListHeader{17, 700};   // "n قسط • إجمالي ..."
inline constexpr TextStyle collectButton{18, 700};   // "استلم"
inline constexpr TextStyle menuItem{17, 500};        // an item of a drop-down menu
// the customer screens
inline constexpr TextStyle tableHeader{14, 700};  // the header cells of a table
inline constexpr TextStyle tableAmount{16, 800};  // an amount in a table cell
inline constexpr TextStyle tableDate{15, 700};    // a date in a table cell
inline constexpr TextStyle pill{15, 700};         // an option pill over a list
inline constexpr TextStyle gradeLabel{16, 800};   // the grade on its card
inline constexpr TextStyle formSection{18, 800};  // a section title of a form
}  // namespace TextToken

namespace TextToken {
// the collect screen
inline constexpr TextStyle searchField{22, 500};         // the picker's search field
inline constexpr TextStyle collectName{24, 800};         // the customer on the summary card
inline constexpr TextStyle collectItem{18, 500};         // the item under the name
inline constexpr TextStyle collectConfirm{23, 800};      // the confirm button's label
inline constexpr TextStyle collectConfirmLine{15, 500};  // its second line
inline constexpr TextStyle collectWhen{19, 700};         // "دفع إمتى؟"
inline constexpr TextStyle collectHint{16, 400};         // the muted help under a field
inline constexpr TextStyle collectNote{20, 500};         // the note on the customer
inline constexpr TextStyle collectNotePending{20, 700};  // the same note while it is pending
inline constexpr TextStyle collectNoteOrigin{16, 700};   // the month the note was written on
inline constexpr TextStyle promiseLine{18, 700};         // a promise held
inline constexpr TextStyle promiseNone{18, 400};         // no promise
}  // namespace TextToken

namespace TextToken {
// the selling screens
inline constexpr TextStyle saleField{22, 500};           // a text field of a sale form
inline constexpr TextStyle saleBarAmount{30, 800};       // the installment on the summary bar
inline constexpr TextStyle saleBarAmountSmall{22, 800};  // the same while the keyboard is up
inline constexpr TextStyle calcAmount{34, 800};          // the calculator's monthly installment
inline constexpr TextStyle calcTotal{24, 800};           // the calculator's total
}  // namespace TextToken

namespace TextToken {
// the hint inside an empty text field: the theme's hint face, in the hint colour
inline constexpr TextStyle fieldHint{19, 400};
}  // namespace TextToken

// ---- Size tokens: every gap, corner and fixed size of a screen, in logical pixels ----
// One spacing scale serves margins, spacings and added gaps alike. Its plain steps (xs, s, m, l,
// xl, xxl, xxxl) are multiples of four; the nudges between them are the two-pixel steps that
// tighter rows and cards were drawn with. A new screen takes a plain step where it can.
namespace Space {
inline constexpr int none = 0;
inline constexpr int hair = 1;  // a one-pixel gap: a text block's line spacing
inline constexpr int xxs = 2;
inline constexpr int xs = 4;
inline constexpr int sNudge = 6;
inline constexpr int s = 8;
inline constexpr int mNudge = 10;
inline constexpr int m = 12;
inline constexpr int lNudge = 14;
inline constexpr int l = 16;
inline constexpr int xlNudge = 18;
inline constexpr int xl = 20;
inline constexpr int xxlNudge = 22;
inline constexpr int xxl = 24;
inline constexpr int xxxlNudge = 28;
inline constexpr int xxxl = 32;
inline constexpr int huge = 40;
// The room left under a page's last card so that a floating button never hides it.
inline constexpr int underFloatingButton = 96;
inline constexpr int underFloatingSave = 100;  // the taller save button of the contract edit
inline constexpr int underFileActions = 120;   // the customer file's row of actions
}  // namespace Space

// The corners of boxes, buttons and fields.
namespace Radius {
inline constexpr int xs = 2;  // handles, thin bars
inline constexpr int s = 4;
inline constexpr int m = 8;
inline constexpr int mNudge = 10;
inline constexpr int badge = 11;    // the icon square of a card header
inline constexpr int l = 12;        // boxes, fields of a form, icon squares
inline constexpr int control = 14;  // buttons, fields and cards by default
inline constexpr int xl = 16;
inline constexpr int xlNudge = 18;
inline constexpr int xxl = 20;  // pills, the tour card
}  // namespace Radius

// The heights of controls: buttons, fields, chips and rows that take a tap.
namespace ControlHeight {
inline constexpr int chipSmall = 38;     // a filter chip of the grading list
inline constexpr int chip = 40;          // pills, chips, the calendar chip
inline constexpr int compact = 44;       // a small button or field inside a card
inline constexpr int dialogButton = 46;  // the buttons of the tour card
inline constexpr int field = 48;         // a text field, a date field, a menu item
inline constexpr int button = 52;        // an action button
inline constexpr int tintedButton = 54;  // a coloured action of a contract sheet
inline constexpr int large = 56;         // a page's main button, a one-line field
inline constexpr int wizard = 58;        // the buttons of a bar at a page's foot
inline constexpr int search = 60;        // the collect picker's search field
inline constexpr int primary = 64;       // a filled button by default, a picker row
inline constexpr int darkSubmit = 70;    // the submit button of a dark page
inline constexpr int confirm = 72;       // the two-line confirm button of a payment
inline constexpr int tile = 78;          // an installment tile's main row
}  // namespace ControlHeight

// The sizes of glyphs and of the squares and circles that hold them.
namespace IconSize {
// Glyphs beside a text, on buttons and in rows: one scale.
inline constexpr int xs = 16;
inline constexpr int s = 18;
inline constexpr int m = 20;
inline constexpr int l = 22;  // the usual glyph of a button or a row
inline constexpr int xl = 24;
inline constexpr int xxl = 26;
inline constexpr int xxxl = 28;
inline constexpr int inLine = 19;  // a glyph inside a line of text (a phone number)
inline constexpr int status = 27;  // an installment's status glyph, a settings tile's glyph
// Glyphs that stand alone over a sheet, a dialog or a page.
inline constexpr int sheetMark = 30;   // over a consent sheet
inline constexpr int boxMark = 32;     // in a mode badge, on a broken photo tile
inline constexpr int promptMark = 40;  // over a PIN prompt
inline constexpr int dialogMark = 44;  // over a confirm dialog, the PIN pad's avatar
inline constexpr int offerMark = 52;   // over the send-offer dialog
inline constexpr int dangerMark = 56;  // over a deletion's confirm
inline constexpr int doneMark = 70;    // over the payment-done dialog
inline constexpr int lockedMark = 72;  // on a locked screen
inline constexpr int noticeMark = 88;  // on the update notice
// The program's logo on the start-up pages.
inline constexpr int logoSmall = 74;  // over the owner's name
inline constexpr int logoSignIn = 78;
inline constexpr int logo = 86;        // over the mode and owner choices
inline constexpr int logoSplash = 88;  // while the shop's file opens
// The squares and circles that hold glyphs.
inline constexpr int spinner = 26;       // the busy circle inside a button
inline constexpr int smallButton = 34;   // a round icon button on a tile or a pill's width
inline constexpr int badge = 38;         // the icon square of a card header
inline constexpr int tile = 42;          // the icon square of a menu tile
inline constexpr int rowBadge = 40;      // the round badge of a payment row
inline constexpr int personBadge = 48;   // an employee's round badge
inline constexpr int statusCircle = 50;  // an installment's status circle
inline constexpr int accountBadge = 52;  // the signed-in user's badge
inline constexpr int modeBadge = 60;     // the icon square of a mode choice
inline constexpr int photoTile = 92;     // a photo thumbnail
}  // namespace IconSize

// The few fixed sizes screens need beyond the scales above.
namespace Size {
inline constexpr int hairline = 1;      // a divider's thickness
inline constexpr int accentStrip = 4;   // the narrow strip beside the home's header
inline constexpr int handleHeight = 5;  // a sheet's drag handle
inline constexpr int handleWidth = 44;
inline constexpr int dot = 7;  // a step dot of the tour: its height, and the width of the others
inline constexpr int dotCurrent = 18;  // the current step's dot, wider
inline constexpr int dotGap = 5;
inline constexpr int progressBar = 8;     // a step bar of the sale wizard
inline constexpr int progressTrack = 12;  // a contract card's progress row
inline constexpr int busyDotsWidth = 28;  // the three-dot spinner of a dialog
inline constexpr int busyDotsHeight = 6;
inline constexpr int suffixWidth = 40;        // the unit after a number box
inline constexpr int numberBox = 140;         // a setting's number box
inline constexpr int numberBoxWide = 150;     // the same for a number with a fraction
inline constexpr int noteField = 96;          // a note field of a sheet
inline constexpr int reasonField = 120;       // the reason field of a contract sheet
inline constexpr int periodCard = 110;        // the home's income period card
inline constexpr int photoBox = 150;          // an identity-card photo box
inline constexpr int wideButton = 260;        // the customer file's collect button
inline constexpr int homeSideColumn = 420;    // the home's side column on a wide window
inline constexpr int columnMaxWidth = 760;    // a page's reading column
inline constexpr int darkColumn = 440;        // the column of a dark start-up page
inline constexpr int darkColumnWide = 480;    // the mode choice's
inline constexpr int darkColumnWidest = 520;  // the update notice's
// The smallest main window: every page, dialog and sheet shows whole in it (a dialog taller than
// the room scrolls its text and keeps its title and buttons in view).
inline constexpr int windowMinWidth = 568;
inline constexpr int windowMinHeight = 440;
inline constexpr int homeMaxWidth = 1280;   // the home's two columns together
inline constexpr int sheetMaxHeight = 720;  // the most a sheet's scrolling body grows to
inline constexpr int chartPlot = 172;       // the plot area of the profit report's month chart
inline constexpr int chartBarSpan = 150;    // the longest bar of that chart, up and down together
}  // namespace Size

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

// The same with a text token's size and weight.
QFont appFont(const TextStyle& style);
void styleText(QWidget* widget, const TextStyle& style, const QColor& color);
// The font-size (after the text scale) and font-weight of the style, for a style sheet.
QString cssFont(const TextStyle& style);

// The program's theme: one palette and one style sheet.
struct AppTheme {
    QPalette palette;
    QString styleSheet;
    QFont font;
};
AppTheme buildAppTheme();
// Loads the fonts and applies the theme to the application.
void applyAppTheme(QApplication& application);
