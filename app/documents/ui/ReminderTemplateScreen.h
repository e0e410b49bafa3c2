#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "kit/ProviderView.h"

class AppScope;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SwitchRow;

// The card "شكلها عند العميل": the template filled for a sample customer, or
// "مفيش كلام هيتبعت." when that leaves nothing.
class ReminderPreview : public QWidget {
  public:
    ReminderPreview(const QString& templateText, const QString& shopName,
                    QWidget* parent = nullptr);
    void setTemplate(const QString& templateText, const QString& shopName);
    QString shownText() const;

  private:
    QLabel* text_;
};

// The body of "رسالة الواتساب": empty until the settings are read; then the switch, the editor
// with its placeholder chips and the button back to the built-in text, the preview and the note.
// The editor and the switch are the screen's own copy until "احفظ".
class ReminderTemplateView : public ProviderView {
  public:
    ReminderTemplateView(AppScope& scope, QWidget* parent = nullptr);
    bool isInitialised() const { return initialised_; }
    bool isOff() const { return off_; }
    QPlainTextEdit* editor() const { return editor_; }
    void setOff(bool off);
    // Replaces the selection (or inserts at the cursor, or at the end when the editor never had
    // one) by the placeholder and puts the cursor after it.
    void insertPlaceholderAtCursor(const QString& placeholder);
    void restoreDefaultTemplate();

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    bool updateData() override;

  private:
    void refreshParts();
    // The editor, the help line, the placeholder chips and the restore button.
    QWidget* buildEditorPart(QWidget* parent);
    // A chip per placeholder, each putting its text at the editor's cursor.
    QWidget* buildPlaceholderChips(QWidget* parent);

    AppScope& scope_;
    bool initialised_ = false;
    bool off_ = false;
    QString text_;
    QString shopName_;
    SwitchRow* switch_ = nullptr;
    QWidget* editorPart_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    ReminderPreview* preview_ = nullptr;
};

// The screen "رسالة الواتساب" with its floating "احفظ".
class ReminderTemplateScreen : public QWidget {
  public:
    explicit ReminderTemplateScreen(AppScope& scope, QWidget* parent = nullptr);
    ReminderTemplateView* view() const { return view_; }
    QPushButton* saveButton() const { return save_; }
    bool isSaving() const { return saving_; }
    QCoro::Task<> saveReminderTemplate();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showSaving(bool saving);
    void placeSaveButton();

    AppScope& scope_;
    ReminderTemplateView* view_;
    QPushButton* save_;
    bool saving_ = false;
};
