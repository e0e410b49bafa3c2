/*
 * Turns one payment of a contract into a receipt in three forms: an A5 page, a paper roll and a
 * plain text message. receiptRequestForPayment rebuilds the request for a payment already stored,
 * makeReceiptData joins a request with the settings and the contract bundle, and the three forms
 * take their facts from the resulting ReceiptData, so they agree on total, installment and
 * balance. Optional parts are tested where they are laid out and leave no empty row behind.
 * receiptKey ties the A5 PDF to the choice of its file name.
 */
#include "documents/PaymentReceipt.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "documents/ArabicWords.h"
#include "documents/Delivery.h"
#include "documents/DocumentFiles.h"
#include "documents/PdfDocs.h"
#include "engine/ContractBundle.h"
#include "lookup/LookupLink.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

using namespace pdf;

namespace {

// "n", or "n من months" when the contract has months.
QString installmentText(std::int64_t number, std::int64_t months) {
    // Installment 3 of a contract with 12 months names both numbers; with months at 0 the text is
    // just "3".
    QString text = QString::number(number);
    if (months >= 1) text += QStringLiteral(" من ") + countText(months);
    return text;
}

// "<remaining of the month> يوم <due date>".
QString nextInstallmentText(const ScheduleRow& row) {
    return formatMoneyExact(installmentRemaining(row)) + QStringLiteral(" يوم ") +
           formatDateArabic(row.dueDate);
}

QString amountWordsLine(std::int64_t piasters) {
    return QStringLiteral("فقط ") + exactAmountInWords(piasters) + QStringLiteral(" لا غير");
}

// "قسط <amount> + <fee word> <fee>": the make-up of a total that holds a late fee.
QString breakdownText(const ReceiptData& r, const QString& feeWord) {
    return QStringLiteral("قسط ") + formatMoneyExact(r.amount) + QStringLiteral(" + ") + feeWord +
           u' ' + formatMoneyExact(r.lateFee);
}

TextStyle leftToRight(TextStyle style) {
    style.ltr = true;
    return style;
}

// A missing code and a blank one both come out empty, so callers need only one test.
QString trimmedCode(const Contract& contract) {
    return contract.lookupCode.value_or(QString()).trimmed();
}

}  // namespace

// The contract's id and the highest payment id in the bundle, whatever order the payments are in:
// contract 12 with payments 338 and 340 gives "12-340". Without payments the second part is 0.
QString receiptNumber(const ContractBundle& bundle) {
    std::int64_t last = 0;
    for (const Payment& p : bundle.payments) last = std::max(last, p.id);
    return QString::number(bundle.contract.id) + u'-' + QString::number(last);
}

// Sorts pointers, not the payments, so the bundle keeps its order. The newest payment comes first
// and the higher id wins when two share a moment. Payments without an installment number are
// passed over: if the one of 3 May has none and the one of 1 May is for installment 4, the answer
// is 4.
std::optional<std::int64_t> latestInstallmentNumber(const ContractBundle& bundle) {
    std::vector<const Payment*> payments;
    for (const Payment& p : bundle.payments) payments.push_back(&p);
    std::sort(payments.begin(), payments.end(), [](const Payment* a, const Payment* b) {
        if (a->paidAt != b->paidAt) return a->paidAt > b->paidAt;
        return a->id > b->id;
    });
    for (const Payment* p : payments)
        if (p->installmentNumber) return *p->installmentNumber;
    return std::nullopt;
}

// Wraps the text in the Unicode marks left-to-right isolate and pop directional isolate, so that
// surrounding Arabic does not reorder its letters and digits.
QString isolateLtr(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

ReceiptData makeReceiptData(const ReceiptRequest& request, const AppSettings& settings,
                            const ContractBundle& bundle, const QString& receivedBy) {
    ReceiptData r;
    r.amount = request.amount;
    // A negative fee counts as none. The layouts show the make-up of the total only for a fee
    // above 0, so a negative one would otherwise change the total with nothing to explain it.
    r.lateFee = std::max<std::int64_t>(0, request.lateFee);
    r.settings = settings;
    r.contract = bundle.contract;
    r.customer = bundle.customer;
    // The request's own number wins; the bundle's payments are searched only when it has none.
    r.installmentNumber =
        request.installmentNumber ? request.installmentNumber : latestInstallmentNumber(bundle);
    r.nextRow = bundle.stats.nextRow;
    r.paidAt = request.paidAt;
    r.receiptNumber = receiptNumber(bundle);
    r.remaining = bundle.stats.remaining;
    // The link carries the amount the receipt's face shows: the installment and the late fee.
    std::optional<ReceiptLinkPart> part;
    // This has to follow the lines that set the amount, the fee, the number and the date, because
    // the part is built from them. Without an installment number the link is asked for with no
    // payment part.
    if (r.installmentNumber) part = ReceiptLinkPart{*r.installmentNumber, r.total(), r.paidAt};
    r.link = buildLookupLink(bundle.contract.lookupCode, settings.lookupSyncEnabled, part);
    r.receivedBy = receivedBy;
    return r;
}

// None for an id the bundle does not hold, and none for a late fee, which is printed on the
// receipt of its installment and gets no receipt of its own.
std::optional<ReceiptRequest> receiptRequestForPayment(const ContractBundle& bundle,
                                                       std::int64_t paymentId) {
    const auto it = std::find_if(bundle.payments.begin(), bundle.payments.end(),
                                 [&](const Payment& p) { return p.id == paymentId; });
    if (it == bundle.payments.end() || it->kind == PaymentKind::lateFee) return std::nullopt;
    ReceiptRequest request{bundle.contract.id, it->amount, 0, it->installmentNumber, it->paidAt};
    // A collection writes the late fee right after the installment, in the same transaction: the
    // contract's next payment, when it is a late fee of the same day, belongs to this one.
    const Payment* next = nullptr;
    // Finds the smallest id above this payment's, so the order of the vector does not matter. With
    // installment 7, fee 8 and installment 9, the next after 7 is 8 and its fee is taken. If 8
    // were an installment and 9 a fee, nothing would be added to 7.
    for (const Payment& p : bundle.payments)
        if (p.id > paymentId && (!next || p.id < next->id)) next = &p;
    // The two moments must be equal exactly; a fee with any other paidAt leaves lateFee at 0.
    if (next && next->kind == PaymentKind::lateFee && next->paidAt == it->paidAt)
        request.lateFee = next->amount;
    return request;
}

// Lays the receipt as a single A5 page, its blocks in reading order. Fonts are loaded first, since
// the theme and the styles below refer to them.
PaperPagesPtr a5ReceiptPages(const ReceiptData& r) {
    const PdfFonts fonts = loadPdfFonts();
    const PdfPageFormat format = PdfPageFormat::a5Receipt();
    const PdfPageTheme theme =
        PdfDocs::buildRtlPageTheme(format, format.contentMargins, fonts.regular, fonts.bold);

    // The large figure and the words both come from total(), fee included. For an installment of
    // 50000 piasters and a fee of 2000 they state 52000, and the line added below splits it into
    // the two.
    std::vector<BlockPtr> amount{
        text(QStringLiteral("استلمنا مبلغ"), PdfDocs::style(12, PdfPalette::grey)),
        vspace(6),
        text(formatMoneyExact(r.total()), PdfDocs::style(34, PdfPalette::green, fonts.extraBold)),
        vspace(6),
        text(amountWordsLine(r.total()), centred(PdfDocs::style(11, PdfPalette::ink))),
    };
    if (r.lateFee > 0) {
        amount.push_back(vspace(6));
        amount.push_back(text(breakdownText(r, QStringLiteral("غرامة تأخير")),
                              centred(PdfDocs::style(11, PdfPalette::grey))));
    }

    std::vector<BlockPtr> page{
        PdfDocs::buildPdfHeader(r.settings, QStringLiteral("إيصال استلام"), r.receiptNumber),
        vspace(18),
        box(column(std::move(amount), ColumnAlign::centre),
            BoxStyle{QMarginsF(16, 20, 16, 20), PdfPalette::greenBackground, PdfPalette::green, 1.2,
                     10}),
        vspace(16),
        PdfDocs::pdfInfoRow(QStringLiteral("العميل"), r.customer.name, {.emphasis = true}),
    };
    // A customer without a phone gets no row at all, not a label with nothing beside it.
    if (!r.customer.phone1.trimmed().isEmpty())
        page.push_back(
            PdfDocs::pdfInfoRow(QStringLiteral("التليفون"), r.customer.phone1.trimmed()));
    page.push_back(PdfDocs::pdfInfoRow(QStringLiteral("الجهاز"), r.contract.deviceName));
    if (r.installmentNumber)
        page.push_back(PdfDocs::pdfInfoRow(QStringLiteral("عن القسط رقم"),
                                           installmentText(*r.installmentNumber, r.contract.months),
                                           {.emphasis = true}));
    page.push_back(PdfDocs::pdfInfoRow(QStringLiteral("تاريخ الدفع"), formatDateArabic(r.paidAt)));
    page.push_back(divider(22, 1, PdfPalette::line));

    // A remainder of 0 or less counts as fully paid. The next installment is looked at only while
    // something is owed, so the paid notice never stands beside a further due date.
    if (r.remaining > 0) {
        page.push_back(PdfDocs::pdfInfoRow(QStringLiteral("الباقي على العميل"),
                                           formatMoneyExact(r.remaining), {.emphasis = true}));
        if (r.nextRow)
            page.push_back(PdfDocs::pdfInfoRow(QStringLiteral("القسط الجاي"),
                                               nextInstallmentText(*r.nextRow)));
    } else {
        page.push_back(box(
            text(QStringLiteral("تم سداد المبلغ بالكامل — لا توجد أي مستحقات"),
                 centred(PdfDocs::style(13, PdfPalette::green, true))),
            BoxStyle{QMarginsF(12, 12, 12, 12), PdfPalette::greenBackground, std::nullopt, 0, 8}));
    }

    // A receipt without a link drops the whole block, explanation included, because the text
    // speaks of a code to scan.
    if (r.link) {
        page.push_back(vspace(14));
        page.push_back(row(
            {{PdfDocs::pdfQrCode(*r.link, 62, PdfPalette::ink)},
             {hspace(10)},
             flexItem(column(
                 {text(QStringLiteral("التحقق من الوصل"),
                       PdfDocs::style(10.5, PdfPalette::ink, true)),
                  vspace(2),
                  text(QStringLiteral("امسح الكود بكاميرا الموبايل وهتفتح صفحة بتأكدلك إن الدفعة "
                                      "دي متسجلة فعلًا عند المحل."),
                       PdfDocs::style(9, PdfPalette::grey))}))},
            CrossAlign::centre));
    }
    // Takes up the height left over, which holds the signature row at the foot of the page however
    // many optional rows stand above it.
    page.push_back(flexibleSpace());
    page.push_back(PdfDocs::pdfSignatureRow());
    return PdfDocs::layPage(theme, column(std::move(page)));
}

// Lays the same facts for the roll paper chosen in the settings, all in black. It differs from the
// A5 page in showing the lookup code in print and who received the money, and in having no
// signature row.
PaperPagesPtr rollReceiptPages(const ReceiptData& r) {
    const PdfFonts fonts = loadPdfFonts();
    const PdfPageFormat format = PdfPageFormat::rollFor(r.settings.receiptPaper);
    const PdfPageTheme theme =
        PdfDocs::buildRtlPageTheme(format, format.contentMargins, fonts.regular, fonts.bold);
    const QColor ink = PdfPalette::black;
    // These helpers capture the fonts and the colour by reference, so they must not outlive this
    // function.
    const auto regular = [&](double size) { return PdfDocs::style(size, ink, fonts.regular); };
    const auto bold = [&](double size) { return PdfDocs::style(size, ink, fonts.bold); };
    const auto extraBold = [&](double size) { return PdfDocs::style(size, ink, fonts.extraBold); };
    const auto centredText = [&](const QString& content, const TextStyle& style) {
        return text(content, centred(style));
    };

    // A rule: as many "−" as the width holds at one every 6 points, on one line.
    const auto rule = [&] {
        // Rounding down keeps the rule within the paper: a content width of 200 gives 33 signs,
        // not 34. With wrapping off it cannot spill onto a second line.
        const int count = static_cast<int>(std::floor(theme.contentWidth() / 6));
        TextStyle style = centred(regular(6));
        style.wrap = false;
        return column({vspace(4), text(QStringList(count, QStringLiteral("−")).join(u' '), style),
                       vspace(4)});
    };
    // The label takes its own width and the value the rest, aligned left, so the two stand at
    // opposite edges of the right-to-left line.
    const auto rollLine = [&](const QString& label, const QString& value, bool emphasised) {
        TextStyle valueStyle = emphasised ? extraBold(10.5) : bold(9.5);
        valueStyle.align = Align::left;
        return padded(
            row({{text(label, regular(9))}, {hspace(4)}, flexItem(text(value, valueStyle))}),
            QMarginsF(0, 1.5, 0, 1.5));
    };

    const QString shopName = r.settings.businessName.trimmed();
    const QString shopPhone = r.settings.businessPhone.trimmed();
    std::vector<BlockPtr> page;
    // Either shop line is left out when blank after trimming, and the rule below then opens the
    // receipt.
    if (!shopName.isEmpty()) page.push_back(centredText(shopName, extraBold(13)));
    if (!shopPhone.isEmpty()) page.push_back(centredText(shopPhone, leftToRight(bold(10))));
    page.push_back(rule());
    page.push_back(centredText(QStringLiteral("وصل سداد قسط"), extraBold(12)));
    // The number is a text of its own with its own direction. Joined to the Arabic label in one
    // text, the two numbers around its hyphen could change places.
    page.push_back(row({{text(QStringLiteral("وصل رقم "), regular(8))},
                        {text(r.receiptNumber, leftToRight(regular(8)))}},
                       CrossAlign::top, Align::centre));
    page.push_back(rule());
    page.push_back(rollLine(QStringLiteral("العميل:"), r.customer.name, false));
    page.push_back(rollLine(QStringLiteral("الجهاز:"), r.contract.deviceName, false));
    page.push_back(rollLine(QStringLiteral("التاريخ:"), formatDateArabic(r.paidAt), false));
    if (r.installmentNumber)
        page.push_back(rollLine(QStringLiteral("القسط رقم:"),
                                installmentText(*r.installmentNumber, r.contract.months), true));

    // The same total as on the A5 page. The fee's make-up must be appended before the list is
    // moved into the box below.
    std::vector<BlockPtr> amount{
        centredText(QStringLiteral("المبلغ المدفوع"), regular(9)), vspace(2),
        centredText(formatMoneyExact(r.total()), extraBold(20)),   vspace(2),
        centredText(amountWordsLine(r.total()), regular(7.5)),
    };
    if (r.lateFee > 0) {
        amount.push_back(vspace(2));
        amount.push_back(centredText(breakdownText(r, QStringLiteral("غرامة")), regular(7)));
    }
    page.push_back(column(
        {vspace(6),
         box(column(std::move(amount)), BoxStyle{QMarginsF(6, 8, 6, 8), std::nullopt, ink, 1.2, 0}),
         vspace(6)}));

    // The same test as on the A5 page and in the message; a change to what counts as paid has to
    // be made in all three.
    if (r.remaining > 0) {
        page.push_back(
            rollLine(QStringLiteral("الباقي على العقد:"), formatMoneyExact(r.remaining), true));
        if (r.nextRow)
            page.push_back(
                rollLine(QStringLiteral("القسط الجاي:"), nextInstallmentText(*r.nextRow), false));
    } else {
        page.push_back(
            centredText(QStringLiteral("تم سداد المبلغ بالكامل — مفيش أي مستحقات"), bold(10)));
    }

    // The code and the link are tested apart, so a contract may show the code alone, the picture
    // alone, both or neither. Each block brings its own rule above it.
    const QString code = trimmedCode(r.contract);
    if (!code.isEmpty()) {
        page.push_back(rule());
        page.push_back(centredText(QStringLiteral("كود الاستعلام"), regular(8.5)));
        page.push_back(centredText(code, leftToRight(extraBold(14))));
        page.push_back(centredText(
            QStringLiteral("تابع أقساطك بنفسك بالكود ده — من تطبيق بيلومار أو من الموقع"),
            regular(7.5)));
    }
    if (r.link) {
        page.push_back(rule());
        page.push_back(column({PdfDocs::pdfQrCode(*r.link, 88, ink)}, ColumnAlign::centre));
        page.push_back(vspace(3));
        page.push_back(centredText(
            QStringLiteral("امسح الكود بكاميرا موبايلك وتتأكد إن الدفعة متسجلة"), regular(7.5)));
    }
    // This rule is drawn even when no receiver is named, since the thanks line always follows.
    page.push_back(rule());
    const QString receivedBy = r.receivedBy.trimmed();
    if (!receivedBy.isEmpty())
        page.push_back(centredText(QStringLiteral("استلمها: ") + receivedBy, regular(8)));
    page.push_back(centredText(QStringLiteral("شكرًا لحضرتك"), bold(10)));
    return PdfDocs::layPage(theme, column(std::move(page)));
}

// The key given to the PDF is the same one receiptFileName passes on. Both must come from
// receiptKey, or a saved receipt would no longer match its payment.
QByteArray buildA5Receipt(const ReceiptData& receipt) {
    return a5ReceiptPages(receipt)->pdf(receiptKey(receipt));
}

// For contract 12, an amount of 50000, no fee and installment 3 the key reads "receipt/12/", the
// payment's milliseconds, then "/50000/0/3"; a missing installment number is written as "-". The
// customer's name, the balance and the settings are not part of it, so changing them leaves the
// key as it was.
QString receiptKey(const ReceiptData& r) {
    return QStringLiteral("receipt/%1/%2/%3/%4/%5")
        .arg(r.contract.id)
        .arg(r.paidAt.toMSecsSinceEpoch())
        .arg(r.amount)
        .arg(r.lateFee)
        .arg(r.installmentNumber ? QString::number(*r.installmentNumber) : QStringLiteral("-"));
}

QString receiptFileName(const QString& folder, const ReceiptData& receipt,
                        const QString& extension) {
    // Only ".png", with its dot and in lower case, selects the reader of picture marks; any other
    // extension is treated as a PDF.
    const bool picture = extension == QLatin1String(".png");
    return paperFileName(folder, receiptFileStem(receipt.customer.name),
                         receipt.paidAt.date().toString(QStringLiteral("yyyy-MM-dd")), extension,
                         receiptKey(receipt), picture ? &savedPictureMark : &savedPdfMark);
}

// Unlike the A5 receipt, the roll is written without a key.
QByteArray buildRollReceipt(const ReceiptData& receipt) {
    return rollReceiptPages(receipt)->pdf();
}

// Gathers the message line by line and joins it at the end. An empty string in the list becomes a
// blank line, and it is added together with the part it sets off, so a missing shop name, code or
// phone leaves no stray gap.
QString receiptMessageText(const ReceiptData& r) {
    QStringList lines;
    const QString shopName = r.settings.businessName.trimmed();
    if (!shopName.isEmpty()) lines << shopName << QString();
    lines << QStringLiteral("وصل سداد — الأستاذ/ ") + r.customer.name;
    // One sentence grown in steps: the total, its make-up if there is a fee, then the installment.
    // The full stop is added last because either of the later steps may be skipped.
    QString received = QStringLiteral("استلمنا ") + formatMoneyExact(r.total());
    if (r.lateFee > 0)
        received += QStringLiteral(" (") + breakdownText(r, QStringLiteral("غرامة تأخير")) + u')';
    if (r.installmentNumber)
        received += QStringLiteral(" عن القسط رقم ") +
                    installmentText(*r.installmentNumber, r.contract.months);
    lines << received + u'.';
    if (r.remaining > 0) {
        lines << QStringLiteral("الباقي: ") + formatMoneyExact(r.remaining);
        if (r.nextRow) lines << QStringLiteral("القسط الجاي: ") + nextInstallmentText(*r.nextRow);
    } else {
        lines << QStringLiteral("تم سداد المبلغ بالكامل — ألف مبروك، ومفيش أي مستحقات.");
    }
    const QString code = trimmedCode(r.contract);
    // Plain text carries no style, so the code gets its direction from the isolating marks here,
    // where the roll uses leftToRight.
    if (!code.isEmpty()) lines << QString() << QStringLiteral("كود الاستعلام: ") + isolateLtr(code);
    if (r.link) lines << QStringLiteral("التحقق من الوصل: ") + *r.link;
    const QString phone = r.settings.businessPhone.trimmed();
    if (!phone.isEmpty()) lines << QString() << QStringLiteral("لأي استفسار: ") + phone;
    return lines.join(u'\n');
}
