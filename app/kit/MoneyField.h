#pragma once

#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

// One quick amount under a money field.
class MoneyFieldChip : public QWidget {
  public:
    MoneyFieldChip(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
    QString label() const { return label_; }
    void tap();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString label_;
    std::function<void()> onTap_;
};

// The shared amount input: only "[0-9.,٠-٩۰-۹]", at most 12 characters, the suffix "ج", and
// optional quick-amount chips. Arabic-Indic and Persian digits are kept as the Western ones. The
// line edit holds the text; screens read it with parseMoneyInput.
class MoneyField : public QWidget {
  public:
    static constexpr int maxLength = 12;

    struct Options {
        QString label{};  // empty: no label
        QString hint = QStringLiteral("0");
        QString helpText{};
        std::vector<std::int64_t> quickAmounts{};  // piasters
        std::function<void(const QString&)> onChanged{};
        bool autofocus = false;
        QString errorText{};
        bool compact = false;
    };

    explicit MoneyField(Options options, QWidget* parent = nullptr);

    QLineEdit* input() const { return input_; }
    QString text() const { return input_->text(); }
    void setText(const QString& text);  // as the screen's controller would; no change action
    void setErrorText(const QString& text);
    std::vector<MoneyFieldChip*> chips() const { return chips_; }

    // The characters the field keeps.
    static bool isAllowedChar(QChar c);
    // The text that a change from oldText to newText leaves in the field.
    static QString filteredChange(const QString& oldText, const QString& newText);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The pieces of the field, top to bottom.
    void addLabel(QVBoxLayout* column, bool keyboard);
    void buildInput();
    QWidget* buildChips();
    QLabel* wrappedText(const QString& text, const char* name, double size, int weight, QRgb color);
    void onEdited(const QString& text);
    void applyChip(std::int64_t piasters);
    Options options_;
    QLineEdit* input_;
    QLabel* error_ = nullptr;
    QString accepted_;
    std::vector<MoneyFieldChip*> chips_;
    bool focused_ = false;
};
