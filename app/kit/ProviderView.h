#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <exception>
#include <optional>
#include <vector>

#include "shell/AsyncValue.h"
#include "shell/Providers.h"

class QAbstractScrollArea;
class QApplication;
class QLayout;
class QVBoxLayout;

// What a provider-backed view shows at a moment: one of its four slots.
struct ViewState {
    enum class Slot { loading, error, empty, data };
    Slot slot = Slot::data;
    std::exception_ptr failure;

    static ViewState loading() { return {Slot::loading, nullptr}; }
    static ViewState error(std::exception_ptr e) { return {Slot::error, std::move(e)}; }
    static ViewState empty() { return {Slot::empty, nullptr}; }
    static ViewState data() { return {Slot::data, nullptr}; }
};

// The error of the first of the values that failed, or null.
template <class... T>
std::exception_ptr firstFailureOf(const AsyncValue<T>&... values) {
    std::exception_ptr failure;
    ((failure = failure ? failure : (values.hasError() ? values.error() : nullptr)), ...);
    return failure;
}

// The state of several asynchronous values together: an error when any failed, loading while
// any has no fresh data, else data.
template <class... T>
ViewState stateOfAll(const AsyncValue<T>&... values) {
    if (std::exception_ptr failure = firstFailureOf(values...)) return ViewState::error(failure);
    if (!(values.hasData() && ...)) return ViewState::loading();
    return ViewState::data();
}

// The same, but the data a value had stays on screen while it loads again: an error when any
// failed, loading while any has no data at all, else data.
template <class... T>
ViewState stateKeepingData(const AsyncValue<T>&... values) {
    if (std::exception_ptr failure = firstFailureOf(values...)) return ViewState::error(failure);
    if (!(values.hasValue() && ...)) return ViewState::loading();
    return ViewState::data();
}

// Removes every item of the layout; the widgets leave the widget tree at once (so nothing finds
// the old content before it goes) and are deleted on a later turn of the event loop. Nested
// layouts are cleared and deleted with them.
// With setAside, a widget that can be deleted before the running code ends (see
// deletableInTurn) only hides and goes into setAside instead, still in the tree, for the caller
// to delete once it has read what it needs of it: taken out of the window to be deleted later,
// every widget inside would resolve its style and the window's focus chain again, which for a
// card of forty months costs more than building it. Code that runs while such a widget is
// deleted in the tree (an event filter on it) must not look through the tree: Qt's half-deleted
// parents hold empty places among their children.
void clearLayout(QLayout* layout, std::vector<QPointer<QWidget>>* setAside = nullptr);

// Installs, once, the application's rule for a focused widget that hides (a button that goes once
// its work is done): the focus stays on its parent instead of passing to the next field in Tab
// order, which would select that field's text and scroll the page to it.
void keepFocusWhenHidden(QApplication& application);

// Enables or disables the widget; one that is disabled while it holds the focus (a button busy
// with its own work) leaves the focus on its parent first, so that Qt does not pass it on to the
// next field in Tab order and scroll the page there.
void setEnabledKeepingFocus(QWidget* widget, bool enabled);

// Gives the field the focus the first time it shows, when its page or step opens. A field a
// provider-backed view builds again in place of one of the same object name does not take it:
// after a choice the focus stays where the user was.
void focusWhenFirstShown(QWidget* field);
// Whether a provider-backed view around the widget has just built it in place of one of the
// same object name.
bool isRebuiltInPlace(const QWidget* widget);

// The one busy indicator of the program.
QWidget* makeSpinner(QWidget* parent = nullptr);

// A view that shows provider data. It watches the providers it is given and rebuilds once per
// turn of the event loop however many of them changed; while it is not shown it only marks
// itself stale and rebuilds when it is shown again (when all that came meanwhile is a computation
// that began, it shows what it has and rebuilds when the answer comes). It is its providers'
// reader while it is shown (from its show event to its hide event: a page under another one is
// not), so they compute on a change only while somebody sees them. Each rebuild clears the
// view's column and fills one slot: loading (the spinner), error (the error box with the friendly
// text), empty or data. A screen says which slot applies in state() and writes the data slot; it
// may dress the other slots by overriding them. A screen whose widgets keep state of their own
// (typed text) may take new data into the data slot it shows instead (updateData). A rebuild keeps
// the user's focus on the widget of the same object name in the new content (the first control
// inside it when the focus was on an unnamed part), else on the view. A rebuild keeps the reader's
// place: the widget scroll areas of the data slot (matched by object name and order; item views
// keep their rows' place themselves) and the scroll area the view itself sits in come back at the
// offset they had when the data slot was last shown (as near as the new content's height lets
// them), unless the user scrolls first.
class ProviderView : public QWidget {
  public:
    explicit ProviderView(QWidget* parent = nullptr);

    // Rebuilds whenever the provider changes, for as long as both live.
    void watch(ProviderBase* provider);
    // Watches the provider no longer (one followed for a while: a search's, say).
    void unwatch(ProviderBase* provider);
    // Rebuilds now; nothing happens once a watched provider is gone (there is nothing to read).
    void rebuild();
    // Rebuilds on the next turn of the event loop (once, however often it is asked).
    void scheduleRebuild();
    // True when a change came while the view was hidden and it has not been rebuilt since.
    bool isStale() const { return stale_; }
    // The column every slot is built into.
    QVBoxLayout* column() const { return column_; }
    // The next rebuild shows another page in the view's place (a wizard's next step), not the
    // same one again: its scroll areas open at their top and the focus starts afresh, as on a
    // page just opened, whatever the names its widgets share with the page before.
    void openNextAsNewPage() { newPage_ = true; }

  protected:
    virtual ViewState state() { return ViewState::data(); }
    virtual void buildData(QVBoxLayout* column) = 0;
    virtual void buildLoading(QVBoxLayout* column);
    virtual void buildError(QVBoxLayout* column, const std::exception_ptr& failure);
    virtual void buildEmpty(QVBoxLayout* column);
    // Asked instead of a rebuild while the data slot is shown and data stays the slot: true when
    // the view took the new data into the widgets it has, and the column is left as it is.
    virtual bool updateData() { return false; }
    // Runs after every rebuild, whatever slot was filled.
    virtual void afterRebuild() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Reads the watched providers while shown, and none while hidden.
    void setOnScreen(bool onScreen);
    // A watched provider announced a change; the view rebuilds on a later turn.
    void providerChanged(const ProviderBase* provider);
    void queueRebuild();
    // Hidden (by itself or by the given ancestor): rebuilt when shown again.
    void markStale(QWidget* hidden);
    // Whether a watched provider is computing a value that it will announce when it comes.
    bool answerOnItsWay() const;

    // The view when it is a page of a stack, or else its nearest ancestor, when hidden on purpose
    // (a page under another one); null when neither is.
    QWidget* hiddenAncestor() const;
    // The scroll area whose viewport holds the view, or null.
    QAbstractScrollArea* enclosingScrollArea() const;
    // Before the content goes for a new one of the next slot: the scroll holds of the old one
    // dropped, and where its scroll areas and focus stand noted (forgotten for a new page, and
    // the scroll places for an error or empty slot).
    void notePlaces(ViewState::Slot next);
    // Fills the column with the slot the state names.
    void buildSlot(const ViewState& now);
    // Notes where the focus is inside the content about to go, and the names that content had.
    void rememberFocus();
    // Brings the focus to the new content's widget of the noted name.
    void restoreFocus();
    // Notes where the scroll areas of the shown data slot stand.
    void rememberScroll();
    void settleSizes();
    // Brings the scroll areas of the new data slot back to the noted offsets.
    void restoreScroll();

    struct ScrollPlace {
        QString name;  // the scroll area's object name and its place among those of that name
        int nth = 0;
        int offset = 0;
    };
    std::vector<ScrollPlace> scrollPlaces_;
    std::optional<ScrollPlace> focusPlace_;  // the named widget that held the focus, offset 1
                                             // when the focus was on an unnamed part inside
    QSet<QString> replacedNames_;

    friend bool isRebuiltInPlace(const QWidget* widget);
    std::optional<int> outerScroll_;
    std::vector<QPointer<QObject>> scrollHolds_;

    std::vector<QPointer<ProviderBase>> watched_;
    std::vector<ProviderReader> reading_;  // one per watched provider while shown
    bool onScreen_ = false;
    QPointer<QWidget> watchedAncestor_;
    QVBoxLayout* column_;
    std::optional<ViewState::Slot> shown_;
    bool pending_ = false;
    bool stale_ = false;
    // Since the last rebuild a watched provider brought a value (or error), or a rebuild was
    // asked for: the content shown is behind.
    bool behind_ = false;
    bool newPage_ = false;
};
