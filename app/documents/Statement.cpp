/*
 * Builds a contract's account statement as PDF pages, and the messages that share a statement or
 * announce a new contract. statementSourceOf joins settings, bundle and lookup link;
 * statementDataOf adds the day, and statementPages lays out the header, two summary boxes, the
 * schedule, the payments and the signatures. The share texts read the bundle directly and need no
 * StatementData. Amounts stay whole piasters until they are formatted, and cash sales take shorter
 * branches in the boxes.
 */
#include "documents/Statement.h"

#include <algorithm>

#include "documents/PaymentReceipt.h"
#include "documents/PdfDocs.h"
#include "documents/StatementRows.h"
#include "engine/ContractBundle.h"
#include "engine/EnumLabels.h"
#include "engine/InstallmentStatus.h"
#include "engine/Plan.h"
#include "lookup/LookupLink.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

using namespace pdf;

namespace {

QString money(std::int64_t piasters) {
    return formatMoneyExact(piasters);
}

// The bare form is used in the table cells, while money() serves the boxes and the messages.
QString bareMoney(std::int64_t piasters) {
    return formatMoneyExact(piasters, false);
}

// A missing value and one of blanks both come back empty, so callers need a single isEmpty test
// before adding a line.
QString textOf(const OptText& value) {
    return value ? value->trimmed() : QString();
}

bool isCash(const Contract& contract) {
    return contract.saleKind == SaleKind::cash;
}

// A box one unit wide filled with the line colour. Its height is fixed by the caller, 64 in the
// contract box and 140 in the money box.
BlockPtr verticalLine(double height) {
    return box(space(1, height), BoxStyle{{}, PdfPalette::line, {}, 0, 0});
}

// The rounded grey outline shared by the contract box and the money box; leaving out the
// background gives an outline without a fill.
BoxStyle outlined(const QMarginsF& padding, std::optional<QColor> background = std::nullopt) {
    return BoxStyle{padding, std::move(background), PdfPalette::line, 1, 8};
}

// ---- contract box ----

BlockPtr contractBox(const StatementData& d, const PdfFonts& fonts) {
    // The buyer's and the device's lines are gathered in two lists first, so an absent phone,
    // national id, serial or lookup code simply adds no line and leaves no gap.
    const Contract& c = d.contract;
    std::vector<BlockPtr> buyer{PdfDocs::pdfInfoRow(QStringLiteral("العميل"), d.customer.name,
                                                    {.wide = true, .emphasis = true})};
    if (!d.customer.phone1.trimmed().isEmpty())
        buyer.push_back(PdfDocs::pdfInfoRow(QStringLiteral("التليفون"), d.customer.phone1));
    if (const QString id = textOf(d.customer.nationalId); !id.isEmpty())
        buyer.push_back(PdfDocs::pdfInfoRow(QStringLiteral("الرقم القومي"), id));
    // The due day and the last installment make sense only for a sale by installments, so a cash
    // sale skips both.
    if (!isCash(c)) {
        buyer.push_back(PdfDocs::pdfInfoRow(QStringLiteral("موعد القسط"),
                                            QStringLiteral("يوم %1 من كل شهر").arg(c.dueDay)));
        // back() needs at least one row, hence the test. Taking it as the last installment relies
        // on the rows being in schedule order.
        if (!d.rows.empty())
            buyer.push_back(PdfDocs::pdfInfoRow(QStringLiteral("آخر قسط"),
                                                formatDateArabic(d.rows.back().dueDate)));
    }

    std::vector<BlockPtr> item{PdfDocs::pdfInfoRow(QStringLiteral("الجهاز"), c.deviceName,
                                                   {.wide = true, .emphasis = true})};
    if (const QString serial = textOf(c.deviceSerial); !serial.isEmpty())
        item.push_back(PdfDocs::pdfInfoRow(QStringLiteral("رقم الجهاز"), serial));
    item.push_back(
        PdfDocs::pdfInfoRow(QStringLiteral("تاريخ البيع"), formatDateArabic(c.saleDate)));
    if (isCash(c)) {
        item.push_back(PdfDocs::pdfInfoRow(QStringLiteral("نوع البيع"),
                                           QStringLiteral("كاش — مدفوع بالكامل")));
    } else {
        item.push_back(PdfDocs::pdfInfoRow(QStringLiteral("عدد الأقساط"),
                                           QStringLiteral("%1 قسط").arg(countText(c.months))));
        if (const QString code = textOf(c.lookupCode); !code.isEmpty())
            item.push_back(PdfDocs::pdfLookupCodeLine(code, fonts.bold));
    }

    // The two columns share the width left over by the gaps and the line, and both start at the
    // top, so a shorter column is not centred against the longer one.
    return box(row({flexItem(column(std::move(buyer))),
                    {hspace(12)},
                    {verticalLine(64)},
                    {hspace(14)},
                    flexItem(column(std::move(item)))},
                   CrossAlign::top),
               outlined(QMarginsF(12, 12, 12, 12)));
}

// ---- money box ----

BlockPtr moneyLines(const StatementData& d) {
    // The lines read as a sum from top to bottom, but they print the amounts stored on the
    // contract and do not recompute them. A contract holding price 10000, down payment 2000,
    // financed 8000, interest 1600 and deferred total 9600 ends with a grand total of 11600.
    const Contract& c = d.contract;
    std::vector<BlockPtr> lines{
        PdfDocs::pdfInfoRow(QStringLiteral("سعر الجهاز"), money(c.cashPrice))};
    // For a cash sale the amount paid is read from downPayment, and the list ends after two lines.
    if (isCash(c)) {
        lines.push_back(PdfDocs::pdfInfoRow(QStringLiteral("المدفوع"), money(c.downPayment),
                                            {.emphasis = true}));
        return column(std::move(lines));
    }
    lines.push_back(PdfDocs::pdfInfoRow(QStringLiteral("المقدم المدفوع"),
                                        minusSign() + u' ' + money(c.downPayment)));
    lines.push_back(divider(9, 0.6, PdfPalette::line));
    lines.push_back(PdfDocs::pdfInfoRow(QStringLiteral("الباقي بعد المقدم"), money(c.financed)));
    // Without interest the line is dropped, so the sum does not show an empty "+ 0" step.
    if (c.interestAmount >= 1)
        lines.push_back(PdfDocs::pdfInfoRow(interestLabel(c.interestMode, c.interestValue),
                                            QStringLiteral("+ ") + money(c.interestAmount)));
    lines.push_back(divider(9, 0.6, PdfPalette::line));
    lines.push_back(PdfDocs::pdfInfoRow(
        QStringLiteral("إجمالي الأقساط"),
        QStringLiteral("%1 — القسط %2").arg(money(c.totalDeferred), money(c.installmentAmount)),
        {.emphasis = true}));
    // The one amount worked out here: the down payment plus the deferred total, 2000 + 9600 =
    // 11600 in the example above.
    lines.push_back(PdfDocs::pdfInfoRow(QStringLiteral("الإجمالي الكلي"),
                                        money(c.downPayment + c.totalDeferred),
                                        {.emphasis = true}));
    return column(std::move(lines));
}

// The right to call the account settled rests on stats.remaining alone: below one piaster the
// column says fully paid in green, otherwise it shows the amount still owed in large navy figures.
// Below that, an installment sale adds the count of closed rows and the amount paid, while a cash
// sale gets one short line.
BlockPtr balanceColumn(const StatementData& d, const PdfFonts& fonts) {
    const Contract& c = d.contract;
    std::vector<BlockPtr> parts;
    if (d.stats.remaining < 1) {
        parts.push_back(
            text(QStringLiteral("الموقف"), centred(PdfDocs::style(11, PdfPalette::grey))));
        parts.push_back(vspace(4));
        parts.push_back(text(QStringLiteral("خالص بالكامل"),
                             centred(PdfDocs::style(18, PdfPalette::green, fonts.extraBold))));
    } else {
        parts.push_back(text(QStringLiteral("الباقي على العميل"),
                             centred(PdfDocs::style(11, PdfPalette::grey))));
        parts.push_back(vspace(4));
        parts.push_back(text(money(d.stats.remaining),
                             centred(PdfDocs::style(26, PdfPalette::navy, fonts.extraBold))));
    }
    parts.push_back(vspace(4));
    // With 3 closed rows out of 12 this prints 3 for %1 and 12 for %2. A cash sale has no such
    // count, so it is named as a cash sale instead.
    parts.push_back(text(isCash(c) ? QStringLiteral("بيعة كاش")
                                   : QStringLiteral("%1 من %2 أقساط اتدفعت")
                                         .arg(d.stats.closedCount)
                                         .arg(d.stats.rowCount),
                         centred(PdfDocs::style(9.5, PdfPalette::grey))));
    if (!isCash(c)) {
        parts.push_back(vspace(10));
        parts.push_back(divider(1, 0.6, PdfPalette::line));
        parts.push_back(vspace(8));
        parts.push_back(PdfDocs::pdfLabelOverValue(QStringLiteral("المدفوع من الأقساط"),
                                                   money(d.stats.totalPaid)));
        // Without overdue money the red line and its gap are both left out.
        if (d.stats.overdueAmount > 0) {
            parts.push_back(vspace(4));
            parts.push_back(PdfDocs::pdfLabelOverValue(
                QStringLiteral("منها متأخر"), money(d.stats.overdueAmount), PdfPalette::red));
        }
    }
    return column(std::move(parts), ColumnAlign::stretch);
}

// Sets the sum and the balance side by side, with widths in the ratio 3 to 2.
BlockPtr moneyBox(const StatementData& d, const PdfFonts& fonts) {
    // Used twice: by a spacer of no width that holds the row open to this height, and by the
    // dividing line. Sharing the constant keeps the line as tall as the row when the texts are
    // short.
    constexpr double height = 140;
    return box(row({{space(0, height)},
                    flexItem(padded(moneyLines(d), QMarginsF(9, 9, 9, 9)), 3),
                    {verticalLine(height)},
                    flexItem(padded(balanceColumn(d, fonts), QMarginsF(10, 16, 10, 16)), 2)},
                   CrossAlign::centre),
               outlined({}, PdfPalette::pale));
}

// ---- tables ----

BlockPtr headCell(const QString& content, const QMarginsF& padding) {
    return padded(text(content, centred(PdfDocs::style(9.5, PdfPalette::white, true))), padding);
}

// One cell stretched over the whole table. The columns argument must equal the number of ratios in
// the table it heads: 6 for the schedule and 4 for the payments.
TableRow captionRow(const QString& caption, int columns) {
    return {{{padded(text(caption, centred(PdfDocs::style(10.5, PdfPalette::navy, true))),
                     QMarginsF(8, 2, 8, 2)),
              columns}},
            PdfPalette::pale};
}

// Makes one cell per title, so the length of the list has to match the columns of the table.
TableRow headerRow(const QStringList& titles, const QMarginsF& padding) {
    TableRow out{{}, PdfPalette::navy};
    for (const QString& title : titles) out.cells.push_back({headCell(title, padding)});
    return out;
}

// Grey leaves the switch and shares the final return, which also covers a value outside the enum.
// Having no default label lets a compiler warn when a new tone is not handled here.
QColor toneColour(StatementTone tone) {
    switch (tone) {
        case StatementTone::green:
            return PdfPalette::green;
        case StatementTone::amber:
            return PdfPalette::amber;
        case StatementTone::red:
            return PdfPalette::red;
        case StatementTone::grey:
            break;
    }
    return PdfPalette::grey;
}

// Only green and red tint the row. An amber row stays white like a grey one and is told apart by
// the colour of its status text.
QColor toneBackground(StatementTone tone) {
    switch (tone) {
        case StatementTone::green:
            return PdfPalette::greenBackground;
        case StatementTone::red:
            return PdfPalette::redBackground;
        case StatementTone::amber:
        case StatementTone::grey:
            break;
    }
    return PdfPalette::white;
}

// The status text, its colour and the row's background all come from one state worked out from the
// row and the given day, so they cannot disagree within a row.
TableRow scheduleRow(const ScheduleRow& r, const QDateTime& today) {
    const StatementRowState state = statementRowState(r, today);
    const StatementTone tone = statementRowTone(state);
    // An amount below one piaster counts as nothing paid: the cell shows a plain dash instead of a
    // bold zero.
    const bool paidSome = r.amountPaid >= 1;
    QString paidOn = QStringLiteral("—");
    QColor paidOnColour = PdfPalette::ink;
    // An unpaid row keeps the dash and the ink colour set above.
    if (r.paidAt) {
        paidOn = formatDateArabic(*r.paidAt);
        // Lateness is counted in days, and one full day is enough: the date then gets a bullet and
        // the count, in amber. This colour is separate from the row's tone, so a payment made late
        // stays marked in whatever state the row is.
        if (const std::int64_t late = daysPaidLate(r); late >= 1) {
            paidOn += QStringLiteral(" • متأخر %1").arg(countText(late));
            paidOnColour = PdfPalette::amber;
        }
    }
    // The six cells follow the order of the headings in scheduleTable: number, due date, due
    // amount, paid amount, paid on, status.
    return {{{PdfDocs::pdfTableCell(QString::number(r.number), {.bold = true})},
             {PdfDocs::pdfTableCell(formatDateArabic(r.dueDate))},
             {PdfDocs::pdfTableCell(bareMoney(r.amountDue))},
             {PdfDocs::pdfTableCell(paidSome ? bareMoney(r.amountPaid) : QStringLiteral("—"),
                                    {.bold = paidSome})},
             {PdfDocs::pdfTableCell(paidOn, {.colour = paidOnColour})},
             {PdfDocs::pdfTableCell(statementRowLabel(state),
                                    {.colour = toneColour(tone), .bold = true})}},
            toneBackground(tone)};
}

// The caption goes in first and the column titles under it. The six ratios add up to 9.7, so the
// number column gets about 8 percent of the width and each date column about 22 percent.
BlockPtr scheduleTable(const StatementData& d) {
    Table t;
    t.ratios = {0.8, 2.1, 1.6, 1.6, 2.1, 1.5};
    t.border = PdfDocs::pdfTableBorder();
    t.header.push_back(captionRow(QStringLiteral("جدول الأقساط"), 6));
    t.header.push_back(
        headerRow({QStringLiteral("#"), QStringLiteral("الاستحقاق"), QStringLiteral("المطلوب"),
                   QStringLiteral("المدفوع"), QStringLiteral("دفع يوم"), QStringLiteral("الحالة")},
                  QMarginsF(3, 5, 3, 5)));
    // Every row is judged against the same d.today, so a statement built around midnight does not
    // mix two days.
    for (const ScheduleRow& r : d.rows) t.body.push_back(scheduleRow(r, d.today));
    return std::make_shared<TableBlock>(std::move(t));
}

BlockPtr paymentCell(const QString& content, bool bold = false) {
    return padded(text(content, centred(PdfDocs::style(9.5, PdfPalette::ink, bold))),
                  QMarginsF(4, 5, 4, 5));
}

BlockPtr paymentsTable(const StatementData& d) {
    // The data is const, so a copy is sorted. The order is by time of payment, then by id: two
    // payments with the same time and ids 7 and 4 are listed as 4, then 7.
    std::vector<Payment> payments = d.payments;
    std::stable_sort(payments.begin(), payments.end(), [](const Payment& a, const Payment& b) {
        return a.paidAt != b.paidAt ? a.paidAt < b.paidAt : a.id < b.id;
    });
    Table t;
    t.ratios = {2, 1.6, 1.4, 1.6};
    t.border = PdfDocs::pdfTableBorder();
    t.header.push_back(captionRow(QStringLiteral("الدفعات المستلمة"), 4));
    t.header.push_back(headerRow({QStringLiteral("التاريخ"), QStringLiteral("النوع"),
                                  QStringLiteral("المبلغ"), QStringLiteral("الوسيلة")},
                                 QMarginsF(4, 7, 4, 7)));
    // Adds up each payment listed, whatever its kind. It therefore need not equal stats.totalPaid,
    // which the money box labels as paid on the installments.
    std::int64_t total = 0;
    for (const Payment& p : payments) {
        total += p.amount;
        t.body.push_back({{{paymentCell(formatDateArabic(p.paidAt))},
                           {paymentCell(paymentKindLabel(p.kind))},
                           {paymentCell(bareMoney(p.amount), true)},
                           {paymentCell(paymentMethodLabel(p.method))}},
                          std::nullopt});
    }
    // The two empty cells keep the total under the amount column; without them the row would have
    // fewer cells than the table has columns.
    t.body.push_back({{{paymentCell(QStringLiteral("الإجمالي المستلم"), true)},
                       {paymentCell(QString())},
                       {paymentCell(bareMoney(total), true)},
                       {paymentCell(QString())}},
                      PdfPalette::pale});
    return std::make_shared<TableBlock>(std::move(t));
}

}  // namespace

// The values are given by position, so their order must follow StatementData. The link and the day
// arrive by value and are moved in.
StatementData statementDataOf(const AppSettings& settings, const ContractBundle& bundle,
                              std::optional<QString> link, QDateTime today) {
    return StatementData{settings,    bundle.contract, bundle.customer, bundle.payments,
                         bundle.rows, bundle.stats,    std::move(link), std::move(today)};
}

// Loads the fonts itself, then collects the blocks in reading order. It uses layFlow, which takes
// a footer function given a page context, where the profit report uses layPage for its single
// page.
PaperPagesPtr statementPages(const StatementData& d) {
    const PdfFonts fonts = loadPdfFonts();
    const PdfPageFormat format = PdfPageFormat::a4Document();
    const PdfPageTheme theme =
        PdfDocs::buildRtlPageTheme(format, format.contentMargins, fonts.regular, fonts.bold);
    std::vector<BlockPtr> flow{
        PdfDocs::buildPdfHeader(d.settings, QStringLiteral("كشف حساب"), std::nullopt, d.link),
        vspace(10),
        contractBox(d, fonts),
        vspace(8),
        moneyBox(d, fonts),
        vspace(8)};
    // A contract without schedule rows gets no table, not one with headings alone.
    if (!d.rows.empty()) flow.push_back(scheduleTable(d));
    // The gap is inside the condition, so a statement without payments does not leave extra space
    // before the signatures.
    if (!d.payments.empty()) {
        flow.push_back(vspace(10));
        flow.push_back(paymentsTable(d));
    }
    flow.push_back(vspace(12));
    flow.push_back(PdfDocs::pdfSignatureRow());
    // The footer function captures its own shop name and day, so it holds no reference to d.
    const QString shopName = d.settings.businessName;
    const QDateTime today = d.today;
    return PdfDocs::layFlow(theme, flow, [shopName, today](const PdfPageContext& page) {
        return PdfDocs::pdfPageFooter(shopName, page, today);
    });
}

QByteArray buildStatementPdf(const StatementData& data) {
    return statementPages(data)->pdf();
}

namespace {

QString trimmedShopName(const AppSettings& settings) {
    return settings.businessName.trimmed();
}

// The closing lines both texts share: the shop's phone after an empty line.
void appendPhone(QStringList& lines, const AppSettings& settings) {
    const QString phone = settings.businessPhone.trimmed();
    if (phone.isEmpty()) return;
    lines << QString() << QStringLiteral("لأي استفسار: ") + phone;
}

}  // namespace

// Writes the statement as plain lines: shop, customer, device, balance, next installment, then the
// link and the phone when there are any. Lines are gathered in a list and joined at the end, so an
// optional part is added or skipped whole.
QString statementShareText(const AppSettings& settings, const ContractBundle& bundle,
                           const std::optional<QString>& link) {
    QStringList lines;
    if (const QString name = trimmedShopName(settings); !name.isEmpty()) lines << name;
    lines << QString();
    lines << QStringLiteral("كشف حساب الأستاذ/ ") + bundle.customer.name;
    lines << QStringLiteral("الجهاز: ") + bundle.contract.deviceName;
    lines << QStringLiteral("الباقي: ") + money(bundle.stats.remaining);
    // With no next row the message says the contract is finished instead of naming an amount and a
    // date.
    if (const auto& next = bundle.stats.nextRow) {
        lines << QStringLiteral("القسط الجاي: %1 يوم %2")
                     .arg(money(installmentRemaining(*next)), formatDateArabic(next->dueDate));
    } else {
        lines << QStringLiteral("العقد خلص — مفيش أقساط متبقية. ربنا يبارك لحضرتك.");
    }
    // The empty string puts a blank line before the link, and both are left out when there is no
    // link.
    if (link) lines << QString() << QStringLiteral("تابع أقساطك من المتصفح: ") + *link;
    appendPhone(lines, settings);
    return lines.join(u'\n');
}

// The message for a contract just made. It confirms the sale, gives the terms and then the lookup
// code, with the parts that do not apply left out.
QString newContractShareText(const AppSettings& settings, const ContractBundle& bundle,
                             const std::optional<QString>& link) {
    const Contract& c = bundle.contract;
    const QString shop = trimmedShopName(settings);
    QStringList lines;
    // The brackets around the choice are needed because + binds tighter than ?:. With a blank shop
    // name the phrase before it is dropped as well, and the full stop still closes the sentence.
    lines << QStringLiteral("تم تسجيل عملية التقسيط الخاصة بك") +
                 (shop.isEmpty() ? QString() : QStringLiteral(" لدى ") + shop) + QLatin1Char('.');
    lines << QString();
    lines << QStringLiteral("الجهاز: ") + c.deviceName;
    // A contract with no months has no monthly amount or first installment to announce, so the
    // terms are skipped together.
    if (c.months >= 1) {
        lines << QStringLiteral("إجمالي الأقساط: ") + money(c.totalDeferred);
        lines << QStringLiteral("القسط الشهري: %1 — يوم %2 من كل شهر")
                     .arg(money(c.installmentAmount))
                     .arg(c.dueDay);
        if (const auto& next = bundle.stats.nextRow)
            lines << QStringLiteral("أول قسط: ") + formatDateArabic(next->dueDate);
    }
    // The link is inside this branch, so a contract without a lookup code gets neither the code
    // nor the link, even when the caller passes one.
    if (const QString code = c.lookupCode.value_or(QString()); !code.isEmpty()) {
        // isolateLtr keeps the code's characters reading left to right inside the Arabic line.
        lines << QString() << QStringLiteral("كود الاستعلام: ") + isolateLtr(code);
        lines << QStringLiteral(
            "تقدر تتابع أقساطك والمدفوع والمتبقي ومواعيد السداد من تطبيق بيلومار بالكود ده.");
        if (link) lines << QStringLiteral("أو من المتصفح مباشرة: ") + *link;
    }
    appendPhone(lines, settings);
    return lines.join(u'\n');
}

// The link starts empty and is filled in afterwards from source's own members. The parameters have
// already been moved from by then, so reading the code or the sync setting from them would not
// give the real values.
StatementSource statementSourceOf(AppSettings settings, ContractBundle bundle) {
    StatementSource source{std::move(settings), std::move(bundle), std::nullopt};
    source.link =
        buildLookupLink(source.bundle.contract.lookupCode, source.settings.lookupSyncEnabled);
    return source;
}

// Takes the current day here once and stores it in the data, so the row states and the footers of
// one document use the same day.
StatementData statementDataOf(const StatementSource& source) {
    return statementDataOf(source.settings, source.bundle, source.link, today());
}
