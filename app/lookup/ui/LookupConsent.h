#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppScope;
class QVBoxLayout;

// The body of the consent sheet: the question, what is uploaded and what never leaves, and
// the two answers.
class LookupConsentSheet : public QWidget {
  public:
    LookupConsentSheet(AppScope& scope, QWidget* parent = nullptr);
    QCoro::Task<> answerLookupConsent(bool answer);

  private:
    // Yes, which switches publishing on, and not now.
    void addAnswerButtons(QVBoxLayout* column, QWidget* body);
    QPointer<AppScope> scope_;
    bool answering_ = false;
};

// Opens the consent sheet (it cannot be dismissed by a tap outside) and completes when it
// closes.
QCoro::Task<> showLookupConsentSheet(QWidget* context, AppScope& scope);

// Shows nothing; after its first frame it asks once for lookup publishing, when the signed-in
// user may manage the settings and the stored settings do not mark the question as asked.
class LookupConsentAsker : public QWidget {
  public:
    LookupConsentAsker(AppScope& scope, QWidget* parent = nullptr);
    bool hasAsked() const { return asked_; }
    QCoro::Task<> askLookupSyncConsentOnce();

  private:
    QPointer<AppScope> scope_;
    bool asked_ = false;
    bool running_ = false;
};
