#pragma once

#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/Rows.h"
#include "kit/Icons.h"
#include "kit/ProviderView.h"
#include "kit/Theme.h"
#include "sales/SalesProviders.h"
#include "shell/Providers.h"

class AppScope;
class MoneyField;
class QLabel;

// The small views of the two sale screens.

// A bold label above a text field (one line, or 2 to 4 lines when multi-line). A phone field
// keeps only digits, taking Arabic-Indic and Persian digits as the Western ones.
class SaleTextField : public QWidget {
  public:
    struct Options {
        QString label;
        QString hint;
        QString text;
        bool phone = false;
        bool digitsOnly = false;
        bool autofocus = false;
        bool leftToRight = false;
        bool multiLine = false;
        std::function<void(const QString&)> onChanged{};
        const TextStyle* fieldStyle = nullptr;
    };
    explicit SaleTextField(Options options, QWidget* parent = nullptr);
    QString text() const;
    QWidget* input() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Options options_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    bool focused_ = false;
};

// The wizard's field (text size 22, digits filter for phones).
SaleTextField* wizardTextField(SaleTextField::Options options, QWidget* parent = nullptr);
// The cash screen's field (text size 21, no digit filter).
SaleTextField* labeledTextField(SaleTextField::Options options, QWidget* parent = nullptr);

// A compact money field bound to the typed text: every change is written to target and then
// after() runs.
MoneyField* boundMoneyField(const QString& label, const QString& hint, const QString& help,
                            QString* target, const char* name, std::function<void()> after);

// Equal rounded bars, the ones up to the current step filled, and "خطوة n من m".
class WizardStepIndicator : public QWidget {
  public:
    WizardStepIndicator(int current, int steps, QWidget* parent = nullptr);
};

// The card of the customer picked for a sale: the name in bold, the phone when there is one, and
// "غيّر العميل", which runs onChange.
QWidget* pickedCustomerCard(const QString& title, const Customer& customer,
                            std::function<void()> onChange);

// A bold label above a white box with the value and a chevron; a tap runs the action.
QWidget* choiceValueTile(const QString& label, const QString& value, std::function<void()> onTap,
                         const QString& objectName, QWidget* parent = nullptr);

// "العقد ده اتعمل إمتى؟" above the date box: today in the normal colours, an earlier day in the
// warning colours with the note about old contracts.
QWidget* saleDateField(const QDateTime& date, const QDateTime& today, std::function<void()> onTap,
                       QWidget* parent = nullptr);

// The page shown instead of a sale screen to a user who may not sell.
QWidget* saleBlockedPage(const QString& appBarTitle, const QString& message,
                         QWidget* parent = nullptr);

// The customers a search text finds, as tappable rows; its own provider-backed view, so a new
// result rebuilds the list alone and leaves the search field as it is.
class CustomerPickList : public ProviderView {
  public:
    struct Texts {
        QString noMatchTitle;
        QString noMatchMessage;
        QString noneTitle;
        QString noneMessage;
    };
    CustomerPickList(AppScope& scope, const QString& text, Texts texts,
                     std::function<void(const Customer&)> onPick, QWidget* parent = nullptr);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildEmpty(QVBoxLayout* column) override;

  private:
    QPointer<AppScope> scope_;
    QString text_;
    Texts texts_;
    std::function<void(const Customer&)> onPick_;
    std::shared_ptr<FutureProvider<FoundCustomers>> entry_;
};

// How a sale finds its customer before one is picked: the "عميل جديد" tile, which sets
// *newCustomerMode, the search field (kept in *searchText as it is typed) and, under it, the
// customers the text finds, a tap on one setting *picked; after either choice changed() runs.
struct CustomerSearchParts {
    QWidget* newCustomerTile;
    QLineEdit* search;
    QWidget* results;
};
struct CustomerSearchOptions {
    QString placeholder;
    bool searchIcon = false;
    CustomerPickList::Texts texts;
    bool* newCustomerMode;
    std::optional<Customer>* picked;
    std::function<void()> changed;
};
CustomerSearchParts customerSearchParts(AppScope& scope, QString* searchText,
                                        CustomerSearchOptions options);

// A full-width filled button with an icon, or the white spinner while busy.
class SaveButton : public QWidget {
  public:
    SaveButton(const QString& label, const IconGlyph& icon, QRgb fill, std::function<void()> onTap,
               QWidget* parent = nullptr);
    void setState(bool enabled, bool busy, const QString& label);
    bool isButtonEnabled() const;
    void click();

  private:
    class QPushButton* button_;
    QWidget* spinner_;
    QRgb fill_;
};
