#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "documents/ProfitReport.h"
#include "kit/OutputAction.h"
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

    // Output::print prints, Output::pdf shares the PDF, any other output writes the CSV.
    QCoro::Task<> exportProfitReport(Output output);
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
    // The figures and the period as the exports take them.
    struct ExportInput {
        ProfitByKind parts;
        DateRange range;
    };
    static QCoro::Task<ExportInput> readExportInput(QPointer<AppScope> scope);
    // The report's output action: the profit right asked at the press, the messages in this
    // view, the failure after errorPrefix; the busy counter held throughout when asked (the
    // print's dialog holds it itself).
    OutputAction outputAction(const QString& errorPrefix, bool holdBusyCounter = false);

    QWidget* buildPeriodSection();
    void buildFigures(QVBoxLayout* column, const ProfitByKind& parts);
    QWidget* buildNetCard(std::int64_t net);
    QWidget* buildOutstandingCard(std::int64_t outstanding);
    // The merge switch and, unless merged, the installment and cash cards side by side.
    void buildKindsSection(QVBoxLayout* column, const ProfitByKind& parts);
    // The six months' chart; none when every month is 0.
    QWidget* buildChartCard();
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
