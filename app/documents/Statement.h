#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "data/Rows.h"
#include "documents/PdfDocs.h"
#include "engine/ContractBundle.h"
#include "engine/ContractStats.h"
#include "engine/ScheduleRow.h"
#include "security/AppSettings.h"

// Everything the account statement of one contract shows, read when it is made.
struct StatementData {
    AppSettings settings;
    Contract contract;
    Customer customer;
    std::vector<Payment> payments;
    Schedule rows;  // by number
    ContractStats stats;
    std::optional<QString> link;  // the customer's web-view link, when publishing is on
    QDateTime today;              // the day the months are judged on and the footer's date
};

StatementData statementDataOf(const AppSettings& settings, const ContractBundle& bundle,
                              std::optional<QString> link, QDateTime today);

// "كشف حساب" on as many A4 pages as it needs: the contract, its money, the schedule month by
// month with each month's state, the payments received and the signatures; every page ends
// in the footer "صفحة i من n", and a table that continues on the next page repeats its
// caption and header rows there.
QByteArray buildStatementPdf(const StatementData& data);
// The same pages laid out, for the printer.
PaperPagesPtr statementPages(const StatementData& data);

// The text sent with the statement's pictures.
QString statementShareText(const AppSettings& settings, const ContractBundle& bundle,
                           const std::optional<QString>& link);
// The welcome text sent with them right after a sale.
QString newContractShareText(const AppSettings& settings, const ContractBundle& bundle,
                             const std::optional<QString>& link);

// What a statement is made of, as the screen read it when an action started: the settings, the
// contract's bundle and the link made of its code and the publishing setting.
struct StatementSource {
    AppSettings settings;
    ContractBundle bundle;
    std::optional<QString> link;
};
StatementSource statementSourceOf(AppSettings settings, ContractBundle bundle);
// The statement's data of the source, as of today.
StatementData statementDataOf(const StatementSource& source);
