#include "engine/ContractSnapshot.h"

#include "data/EnumTraits.h"
#include "data/QueryHelpers.h"
#include "engine/PaymentQueries.h"

namespace {

RowJson millis(const QDateTime& d) {
    return encodeRowJsonValue(d);
}

RowJson millis(const OptDateTime& d) {
    return encodeRowJsonValue(d);
}

RowJson text(const OptText& t) {
    return encodeRowJsonValue(t);
}

RowJson flag(bool b) {
    return RowJson(std::int64_t{b ? 1 : 0});
}

RowJson termsJson(const Contract& c) {
    RowJson t = RowJson::object();
    t["deviceName"] = c.deviceName.toStdString();
    t["deviceSerial"] = text(c.deviceSerial);
    t["supplierName"] = text(c.supplierName);
    t["cost"] = c.cost;
    t["marginType"] = std::int64_t{enumIndex(c.marginType)};
    t["marginValue"] = encodeRowJsonValue(c.marginValue);
    t["margin"] = c.margin;
    t["cashPrice"] = c.cashPrice;
    t["downPayment"] = c.downPayment;
    t["financed"] = c.financed;
    t["interestMode"] = std::int64_t{enumIndex(c.interestMode)};
    t["interestValue"] = encodeRowJsonValue(c.interestValue);
    t["interestAmount"] = c.interestAmount;
    t["totalDeferred"] = c.totalDeferred;
    t["roundingUnit"] = c.roundingUnit;
    return t;
}

RowJson contractJson(const std::optional<Contract>& c) {
    RowJson o = RowJson::object();
    if (!c) {
        o["status"] = nullptr;
        o["closedAt"] = nullptr;
        o["closureKind"] = nullptr;
        o["writeOff"] = 0;
        o["months"] = nullptr;
        o["dueDay"] = nullptr;
        o["saleDate"] = nullptr;
        o["installmentAmount"] = nullptr;
        o["notes"] = nullptr;
        return o;
    }
    o["status"] = std::int64_t{enumIndex(c->status)};
    o["closedAt"] = millis(c->closedAt);
    o["closureKind"] =
        c->closureKind ? RowJson(std::int64_t{enumIndex(*c->closureKind)}) : RowJson(nullptr);
    o["writeOff"] = c->writeOff;
    o["months"] = c->months;
    o["dueDay"] = c->dueDay;
    o["saleDate"] = millis(c->saleDate);
    o["installmentAmount"] = c->installmentAmount;
    o["notes"] = text(c->notes);
    return o;
}

RowJson rowJson(const InstallmentRow& r) {
    RowJson o = RowJson::object();
    o["n"] = r.number;
    o["due"] = millis(r.dueDate);
    o["amountDue"] = r.amountDue;
    o["orig"] = r.originalAmount;
    o["paid"] = r.amountPaid;
    o["settled"] = flag(r.settled);
    o["paidAt"] = millis(r.paidAt);
    o["lf"] = r.lateFeePaid;
    o["note"] = text(r.note);
    o["nd"] = flag(r.noteDone);
    o["missed"] = flag(r.missed);
    o["wo"] = r.writtenOff;
    o["woAt"] = millis(r.writtenOffAt);
    o["pr"] = millis(r.promisedAt);
    return o;
}

RowJson snapshotOfRows(Db& db, std::int64_t contractId, bool includeTerms,
                       const std::vector<InstallmentRow>& rows) {
    const std::optional<Contract> contract = contractById(db, contractId);
    RowJson out = RowJson::object();
    if (includeTerms) {
        if (contract) out["terms"] = termsJson(*contract);
        const std::optional<Payment> down = findDownPaymentRecord(db, contractId);
        if (down) {
            RowJson d = RowJson::object();
            d["amount"] = down->amount;
            d["paidAt"] = millis(down->paidAt);
            d["method"] = std::int64_t{enumIndex(down->method)};
            out["downPaymentRecord"] = d;
        } else {
            out["downPaymentRecord"] = nullptr;
        }
    }
    out["contract"] = contractJson(contract);
    RowJson list = RowJson::array();
    for (const auto& r : rows) list.push_back(rowJson(r));
    out["rows"] = list;
    return out;
}

}  // namespace

RowJson contractSnapshotJson(Db& db, std::int64_t contractId, bool includeTerms) {
    return snapshotOfRows(db, contractId, includeTerms, installmentsOfContract(db, contractId));
}

QString buildContractSnapshot(Db& db, std::int64_t contractId, bool includeTerms) {
    return snapshotText(contractSnapshotJson(db, contractId, includeTerms));
}

QString buildContractSnapshot(Db& db, std::int64_t contractId,
                              const std::vector<InstallmentRow>& storedRows) {
    return snapshotText(snapshotOfRows(db, contractId, false, storedRows));
}

QString buildItemSnapshot(const Contract& contract) {
    RowJson item = RowJson::object();
    item["deviceName"] = contract.deviceName.toStdString();
    item["deviceSerial"] = text(contract.deviceSerial);
    item["supplierName"] = text(contract.supplierName);
    item["notes"] = text(contract.notes);
    RowJson out = RowJson::object();
    out["item"] = item;
    return snapshotText(out);
}

QString snapshotText(const RowJson& json) {
    return QString::fromStdString(json.dump());
}
