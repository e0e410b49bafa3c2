#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <optional>

#include "home/RootGateRules.h"

class AppScope;
struct AppUser;

// The home of customer mode: the lookup screen as the program's first page, with the settings
// button of customer mode in its app bar.
QWidget* createCustomerModeHome(AppScope& scope);

// The page shown while the gate waits: the logo and a spinning ring on dark navy, no text.
class StartupLoadingPage : public QWidget {
  public:
    explicit StartupLoadingPage(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The home of the application view: it watches the settings, the owner check, the signed-in
// user and the start-up work and shows the screen they call for, in place, whenever one of
// them changes. Pages pushed above it stay.
class QTimer;

class RootGate : public QWidget {
    Q_OBJECT
  public:
    explicit RootGate(AppScope& scope, QWidget* parent = nullptr);

    // How long the error page of a lock waits before the gate tries again by itself.
    static constexpr int lockRetryIntervalMs = 2000;

    RootScreen currentScreen() const { return shown_.screen; }
    QWidget* currentView() const { return view_; }

  private:
    void scheduleRebuild();
    void rebuild();
    GateInputs readInputs();
    QWidget* makeView(const GateDecision& decision);
    QCoro::Task<void> signInLoneUser(AppUser user);
    // The damaged-file question, while the file cannot be read on before the user's choice;
    // going on tries the start again.
    QCoro::Task<void> askAboutHeldFile();
    // "جرّب تاني": the failed start-up values load again (the check of the file first, when it
    // could not read it), the automatic sign-in is tried again.
    void retryFailedStart();

    QPointer<AppScope> scope_;
    GateDecision shown_;
    QPointer<QWidget> view_;
    bool rebuildPending_ = false;
    bool heldFileAsked_ = false;   // the damaged-file question was asked in this try
    bool fileCheckAgain_ = false;  // the start-up check runs again after it could not read the file
    std::optional<std::int64_t> autoSignInUser_;  // the lone user tried, while not signed in
    bool autoSignInFailed_ = false;
    std::optional<QString> autoSignInError_;
    bool autoSignInErrorIsLock_ = false;
    // While the error page of a lock is shown, the start-up is tried again on this timer; such a
    // try keeps the error page up until it has an answer (quietRetry_).
    QTimer* lockRetry_ = nullptr;
    bool quietRetry_ = false;
};
