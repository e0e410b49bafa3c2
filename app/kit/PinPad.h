#pragma once

#include <QWidget>
#include <functional>

class PinEntry;
class QVariantAnimation;

// Four dots, left to right, 16 apart: the entered ones 20 wide and white, the rest 16 wide and
// white at 25 %; all red while the error flag is set. Changes animate over 180 ms.
class PinDots : public QWidget {
  public:
    PinDots(int count, bool error, QWidget* parent = nullptr);
    void setState(int count, bool error);
    int count() const { return count_; }
    bool hasError() const { return error_; }
    // The size and colour dot i settles at.
    double dotSize(int i) const { return i < count_ ? 20 : 16; }
    QColor dotColor(int i) const;
    QSize sizeHint() const override { return QSize(4 * 20 + 3 * 16, 24); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int count_;
    bool error_;
    int previousCount_;
    bool previousError_;
    double progress_ = 1.0;
    QVariantAnimation* animation_;
};

// The on-screen keypad, light on dark, always left to right: 1 2 3 / 4 5 6 / 7 8 9 / _ 0 ⌫.
// Rounded keys 72 high share each row equally; the pad is 320 wide at the least, so it keeps
// its shape whatever column it stands in. It also takes Latin and Arabic-Indic digits,
// Backspace and Delete from the keyboard.
class PinPad : public QWidget {
  public:
    static constexpr int keyHeight = 72;
    static constexpr int keyGap = 12;
    static constexpr int minimumWidth = 320;

    PinPad(std::function<void(const QString&)> onDigit, std::function<void()> onBackspace,
           QWidget* parent = nullptr);
    // Asked on every key tap; may be empty.
    std::function<void()> haptic;
    QSize sizeHint() const override { return QSize(360, 4 * keyHeight + 3 * keyGap); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::function<void(const QString&)> onDigit_;
    std::function<void()> onBackspace_;
};

// The keypad that types into the entry (digits and backspace).
PinPad* pinPadFor(PinEntry& entry, const char* objectName, QWidget* parent = nullptr);
