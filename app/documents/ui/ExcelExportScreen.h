#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

class AppScope;
class IconLabel;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The tile that writes the workbook: "تصدير البيانات Excel" over "كل بياناتك في ملف واحد
// للمحاسب", a leading file glyph that a small progress ring replaces while the export runs, and
// the forward arrow; disabled while it runs.
class ExcelExportTile : public QWidget {
  public:
    explicit ExcelExportTile(std::function<void()> onTap, QWidget* parent = nullptr);
    void setRunning(bool running);
    bool isRunning() const { return running_; }

  private:
    IconLabel* icon_;
    QWidget* ring_;
    QWidget* row_;
    bool running_ = false;
};

// "تصدير البيانات Excel": what the workbook holds and its tile, for a user holding viewProfit
// (the workbook holds the cost prices); the locked page for anyone else, built again when the
// signed-in user changes. The export asks the right and the profit lock again at the press, then
// shows its progress while the tables are read and the rows written.
class ExcelExportScreen : public QWidget {
  public:
    explicit ExcelExportScreen(AppScope& scope, QWidget* parent = nullptr);
    bool isBusy() const { return busy_; }
    // The tile's action.
    QCoro::Task<> runExcelExport();

  private:
    void build();
    // The progress panel of an export that starts: rows not counted yet.
    void startProgress();
    void showProgress(std::int64_t done, std::int64_t total);
    void endProgress();

    QPointer<AppScope> scope_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    ExcelExportTile* tile_ = nullptr;
    QWidget* progressPanel_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    std::int64_t shownRows_ = 0;
    bool busy_ = false;
    bool allowed_ = false;
};
