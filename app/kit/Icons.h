#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <optional>

// Glyphs of the bundled Material Icons font, chosen to look like the icons the screens name.
namespace Glyph {
inline constexpr char16_t checkCircle = 0xe86c;   // paid, and the mark of a selected choice
inline constexpr char16_t timelapse = 0xe422;     // partly paid
inline constexpr char16_t alarm = 0xe855;         // late
inline constexpr char16_t today = 0xe8df;         // due today
inline constexpr char16_t schedule = 0xe8b5;      // upcoming
inline constexpr char16_t cancel = 0xe5c9;        // missed
inline constexpr char16_t moneyOff = 0xe25c;      // written off
inline constexpr char16_t expandLess = 0xe5ce;    // section card expanded
inline constexpr char16_t expandMore = 0xe5cf;    // section card collapsed
inline constexpr char16_t errorOutline = 0xe001;  // error boxes
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t warning = 0xe002;
inline constexpr char16_t call = 0xe0b0;  // phone
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t check = 0xe5ca;               // tick after a copy
inline constexpr char16_t confirmationNumber = 0xe638;  // lookup code
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t close = 0xe5cd;       // photo corner button
inline constexpr char16_t addAPhoto = 0xe439;   // empty photo slot
inline constexpr char16_t adminPanel = 0xef3d;  // manager avatar
inline constexpr char16_t person = 0xe7fd;      // employee avatar
inline constexpr char16_t backspace = 0xe14a;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t keyboard = 0xe312;        // free entry of a choice sheet
inline constexpr char16_t taskAlt = 0xe2e6;         // a note that is done
inline constexpr char16_t pendingActions = 0xf1bb;  // a note still pending
inline constexpr char16_t handshake = 0xebcb;       // a promise
inline constexpr char16_t payments = 0xef63;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t inbox = 0xe156;
inline constexpr char16_t calendarMonth = 0xebcc;
inline constexpr char16_t storefront = 0xea12;
inline constexpr char16_t cloudDownload = 0xe2c0;
inline constexpr char16_t cloudUpload = 0xe2c3;  // Drive, giving the work
inline constexpr char16_t devices = 0xe1b1;      // the work on more than one computer
inline constexpr char16_t refresh = 0xe5d5;      // reading Drive again
inline constexpr char16_t folderOpen = 0xe2c8;
inline constexpr char16_t print = 0xe8ad;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t pictureAsPdf = 0xe415;
inline constexpr char16_t deleteForever = 0xe92b;
inline constexpr char16_t eventRepeat = 0xeb7b;
inline constexpr char16_t pointOfSale = 0xf17e;
inline constexpr char16_t receiptLong = 0xef6e;

// settings and security screens
inline constexpr char16_t group = 0xe7ef;                 // employees
inline constexpr char16_t personAdd = 0xe7fe;             // a new employee
inline constexpr char16_t key = 0xe73c;                   // an employee's PIN
inline constexpr char16_t message = 0xe0c9;               // the reminder message
inline constexpr char16_t insertDriveFile = 0xe24d;       // the Excel export
inline constexpr char16_t showChart = 0xe6e1;             // the profit method
inline constexpr char16_t swapHoriz = 0xe8d4;             // rounding, switching the usage mode
inline constexpr char16_t storage = 0xe1db;               // saved lookups
inline constexpr char16_t radioButtonChecked = 0xe837;    // the chosen card of a choice
inline constexpr char16_t radioButtonUnchecked = 0xe836;  // the other cards
inline constexpr char16_t help = 0xe887;                  // the recovery question
inline constexpr char16_t visibility = 0xe8f4;            // amounts shown, answer shown
inline constexpr char16_t visibilityOff = 0xe8f5;         // amounts hidden, answer hidden
inline constexpr char16_t logout = 0xe9ba;                // signing out
}  // namespace Glyph

// ---- Glyphs of the home, the start-up pages and the operations log ----
namespace Glyph {
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t restore = 0xe8b3;
inline constexpr char16_t settingsBackupRestore = 0xe8ba;
inline constexpr char16_t backup = 0xe864;  // a backup file, taking a backup
inline constexpr char16_t personRemove = 0xef66;
inline constexpr char16_t assignmentReturn = 0xe85c;
inline constexpr char16_t event = 0xe878;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t description = 0xe873;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t store = 0xe8d1;
inline constexpr char16_t rocketLaunch = 0xeb9b;
inline constexpr char16_t systemUpdateAlt = 0xe923;
inline constexpr char16_t download = 0xf090;
inline constexpr char16_t wavingHand = 0xe766;   // the tour's welcome
inline constexpr char16_t celebration = 0xea65;  // the tour's last step
inline constexpr char16_t share = 0xe80d;        // the due list's export menu
inline constexpr char16_t tableChart = 0xe265;   // a CSV file for Excel
}  // namespace Glyph

// ---- Glyphs of the customer screens ----
namespace Glyph {
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t sort = 0xe164;
inline constexpr char16_t filterList = 0xe152;    // the note filter, nothing kept out
inline constexpr char16_t filterAlt = 0xef4f;     // the note filter while it keeps some out
inline constexpr char16_t stickyNote = 0xf1fc;    // a month's note on a list row, note fields
inline constexpr char16_t verified = 0xef76;      // grade: pays on time
inline constexpr char16_t thumbUp = 0xe8dc;       // grade: good
inline constexpr char16_t trendingDown = 0xe8e3;  // grade: often late
inline constexpr char16_t trendingUp = 0xe8e5;    // the profit report: more than before
inline constexpr char16_t report = 0xe160;        // grade: danger
inline constexpr char16_t fiberNew = 0xe05e;      // a customer without contracts
inline constexpr char16_t save = 0xe161;
inline constexpr char16_t badge = 0xea67;        // national id
inline constexpr char16_t locationOn = 0xe55f;   // address
inline constexpr char16_t work = 0xe8f9;         // job
inline constexpr char16_t shield = 0xe9e0;       // guarantor
inline constexpr char16_t notes = 0xe26c;        // free notes
inline constexpr char16_t peopleAlt = 0xea21;    // the empty customers list
inline constexpr char16_t brokenImage = 0xe3ad;  // a picture that does not read
inline constexpr char16_t photo = 0xe410;        // the extra photos
inline constexpr char16_t photoLibrary = 0xe413;
inline constexpr char16_t zoomIn = 0xe8ff;
}  // namespace Glyph

// ---- Glyphs of the month screens of a contract ----
namespace Glyph {
inline constexpr char16_t checkBox = 0xe834;              // a month ticked as paid earlier
inline constexpr char16_t checkBoxOutlineBlank = 0xe835;  // a month not ticked
}  // namespace Glyph

// ---- Glyphs of the sale screens ----
namespace Glyph {
inline constexpr char16_t smartphone = 0xe32c;
inline constexpr char16_t calculate = 0xea5f;
}  // namespace Glyph

// ---- Glyphs of the expenses ----
namespace Glyph {
inline constexpr char16_t add = 0xe145;            // a new expense
inline constexpr char16_t directionsCar = 0xe531;  // transport
inline constexpr char16_t bolt = 0xea0b;           // electricity and water
inline constexpr char16_t wifi = 0xe63e;           // phone and internet
inline constexpr char16_t build = 0xe869;          // repairs
inline constexpr char16_t moreHoriz = 0xe5d3;      // anything else
inline constexpr char16_t category = 0xe574;       // a category none of the seven
}  // namespace Glyph

// The glyphs that point along the line of reading: the chevron at the end of a tile that leads
// on and the one that leads back, the arrows of the back and next buttons, the undo's curl and
// the send's paper plane. Their codes are the kit's own: a screen names a heading, and the kit
// draws its glyph as the font has it for a left-to-right layout and mirrored for a right-to-left
// one, so that forward always points toward the reading end and back toward its start, whatever
// path paints it (a label, a button's icon or a painter).
enum class Heading {
    forward,       // the chevron that leads on
    back,          // the chevron that leads back
    forwardArrow,  // the arrow of a next step
    backArrow,     // the arrow of a back button
    undo,          // taking an operation back: drawn as the font has it in both directions,
                   // since its mirror is the picture of redo
    send,          // sending on
};

// One icon of the font where a widget takes either kind: a plain glyph or a heading.
struct IconGlyph {
    IconGlyph(char16_t plain) : glyph(plain) {}
    IconGlyph(Heading h) : heading(h) {}
    char16_t glyph = 0;
    std::optional<Heading> heading;
    friend bool operator==(const IconGlyph&, const IconGlyph&) = default;
};

QFont iconFont(double pixelSize);
// A glyph drawn into a transparent pixmap of side size (logical pixels).
QPixmap glyphPixmap(char16_t glyph, int size, const QColor& color, qreal devicePixelRatio = 2.0);
QIcon glyphIcon(char16_t glyph, int size, const QColor& color);
// A heading drawn for the layout direction (the program reads right to left).
QPixmap glyphPixmap(Heading heading, int size, const QColor& color,
                    Qt::LayoutDirection direction = Qt::RightToLeft, qreal devicePixelRatio = 2.0);
QIcon glyphIcon(Heading heading, int size, const QColor& color,
                Qt::LayoutDirection direction = Qt::RightToLeft);
QPixmap glyphPixmap(const IconGlyph& icon, int size, const QColor& color,
                    Qt::LayoutDirection direction = Qt::RightToLeft);

// A fixed-size label showing one glyph, or a heading drawn for the label's own layout
// direction (drawn again when that direction changes).
class IconLabel : public QLabel {
  public:
    IconLabel(char16_t glyph, int size, const QColor& color, QWidget* parent = nullptr);
    IconLabel(Heading heading, int size, const QColor& color, QWidget* parent = nullptr);
    IconLabel(const IconGlyph& icon, int size, const QColor& color, QWidget* parent = nullptr);
    void setGlyph(char16_t glyph);
    void setColor(const QColor& color);
    char16_t glyph() const { return glyph_; }
    std::optional<Heading> heading() const { return heading_; }
    QColor color() const { return color_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    char16_t glyph_ = 0;
    std::optional<Heading> heading_;
    int size_;
    QColor color_;
};
