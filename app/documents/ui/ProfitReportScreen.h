#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "documents/ProfitReport.h"
#include "kit/ProviderView.h"

class AppScope;
class QVBoxLayout;

// The six months' net profit as bars side by side, oldest first from the reading start: gains
// rise green from the zero line, losses hang red below it; the current month opaque, the others
// faded; the amount over the current month and the best one. A tap on a bar shows its month
// and amount.
class MonthNetChart : public QWidget {
  public:
    explicit MonthNetChart(std::vector<MonthNet> months, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The bar's rectangle (empty for a value of 0), the zero line's height above the plot's
    // bottom, and whether a month shows its amount; months by their place in the list.
    QRect barRect(int index) const;
    int zeroLineAboveBottom() const;
    bool showsAmount(int index) const;
    // The text of the tip a tap on the bar shows.
    QString tipText(int index) const;
    QString lastTip() const { return lastTip_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QRect plotRect() const;
    // The sum of the largest gain and the largest loss, 1 when both are 0.
    double span() const;
    std::vector<MonthNet> months_;
    std::int64_t pos_ = 0;
    std::int64_t neg_ = 0;
    QString lastTip_;
};

// The figures of the chosen period: the period's presets and range picker, the net, the
// comparison with the period before, the money out with the customers, installment against
// cash, sold against collected, six months of net profit and the details. Shown only to a user
// who may see the profit.
class ProfitReportView : public ProviderView {
  public:
    explicit ProfitReportView(AppScope& scope, QWidget* parent = nullptr);

    // "print" prints, "pdf" shares the PDF, any other value writes the CSV.
    QCoro::Task<> exportProfitReport(QString choice);
    QCoro::Task<> exportProfitCsv();
    QCoro::Task<> shareProfitPdf();
    QCoro::Task<> printProfitReport();
    // The presets set the shared period; the other choice opens the range picker.
    void choosePreset(ProfitPreset preset);
    QCoro::Task<> pickOtherPeriod();

  protected:
    ViewState state() override;
    void buildEmpty(QVBoxLayout* column) override;
    void buildData(QVBoxLayout* column) override;

  private:
    // The figures and the period as the exports take them; none (after its red message) when
    // the user may not see the profit or the figures failed.
    struct ExportInput {
        ProfitByKind parts;
        DateRange range;
    };
    QCoro::Task<std::optional<ExportInput>> exportInput(QString failurePrefix);

    QWidget* buildPeriodSection();
    void buildFigures(QVBoxLayout* column, const ProfitByKind& parts);
    QWidget* buildComparison(const ProfitFigures& total);
    QWidget* buildKindCard(const QString& title, const ProfitFigures& f, const QString& caption,
                           const char* name);
    QWidget* buildSoldAgainstCollected(const ProfitFigures& total);
    QWidget* buildDetails(const ProfitFigures& total);

    QPointer<AppScope> scope_;
};

// The screen "الأرباح": the app bar with the print and export menu over the report.
class ProfitReportScreen : public QWidget {
  public:
    explicit ProfitReportScreen(AppScope& scope, QWidget* parent = nullptr);
    ProfitReportView* view() const { return view_; }

  private:
    ProfitReportView* view_;
};
