#pragma once

#include <QString>
#include <functional>

// The digits of a PIN typed so far (Latin "0" to "9", at most four). It is not emptied when it
// completes: further digits are ignored until the owner empties it.
class PinEntry {
  public:
    static constexpr int length = 4;

    std::function<void()> onChanged;
    std::function<void(const QString&)> onComplete;
    // Asked on completion (the platform's haptic feedback); may be empty.
    std::function<void()> haptic;

    const QString& text() const { return text_; }
    int count() const { return static_cast<int>(text_.size()); }

    // Appends one Latin digit; anything else, or a fifth digit, changes nothing.
    void addDigit(const QString& digit);
    void removeLastDigit();
    void clearEntry();

  private:
    QString text_;
};

// The Latin digit a typed character enters on the PIN pad: Latin and Arabic-Indic digits;
// none for anything else (Persian digits included).
QString pinDigitOf(const QString& typed);
