#include "data/Schema.h"

#include <stdexcept>

#include "data/Enums.h"

SqlType ColumnDef::sqlType() const {
    switch (kind) {
        case FieldKind::text:
            return SqlType::text;
        case FieldKind::real:
            return SqlType::real;
        default:
            return SqlType::integer;
    }
}

QString ColumnDef::definitionSql() const {
    QString sql = QLatin1Char('"') + name + QLatin1Char('"');
    switch (sqlType()) {
        case SqlType::integer:
            sql += QStringLiteral(" INTEGER");
            break;
        case SqlType::text:
            sql += QStringLiteral(" TEXT");
            break;
        case SqlType::real:
            sql += QStringLiteral(" REAL");
            break;
    }
    sql += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (!defaultSql.isEmpty()) sql += QStringLiteral(" DEFAULT ") + defaultSql;
    if (!constraint.isEmpty()) sql += QLatin1Char(' ') + constraint;
    return sql;
}

bool TableDef::hasAutoincrement() const {
    for (const auto& c : columns)
        if (c.constraint == QLatin1String("PRIMARY KEY AUTOINCREMENT")) return true;
    return false;
}

const ColumnDef* TableDef::column(const QString& columnName) const {
    for (const auto& c : columns)
        if (c.name == columnName) return &c;
    return nullptr;
}

const ColumnDef& TableDef::columnOrThrow(const QString& columnName) const {
    if (const ColumnDef* c = column(columnName)) return *c;
    throw std::invalid_argument(("no column " + columnName + " in " + name).toStdString());
}

QString TableDef::createSql() const {
    QStringList defs;
    for (const auto& c : columns) defs << c.definitionSql();
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + name + QStringLiteral("\" (") +
                  defs.join(QStringLiteral(", "));
    if (!hasAutoincrement()) {
        QStringList keys;
        for (const auto& k : primaryKey) keys << QLatin1Char('"') + k + QLatin1Char('"');
        sql +=
            QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return sql + QStringLiteral(");");
}

QString TableDef::addColumnSql(const ColumnDef& c) const {
    return QStringLiteral("ALTER TABLE \"") + name + QStringLiteral("\" ADD COLUMN ") +
           c.definitionSql() + QLatin1Char(';');
}

QString TableDef::tableInfoSql() const {
    return QStringLiteral("PRAGMA table_info(\"") + name + QStringLiteral("\")");
}

QString TableDef::qualifiedColumnsSql() const {
    QStringList parts;
    for (const auto& column : columns)
        parts << QStringLiteral("\"%1\".\"%2\"").arg(name, column.name);
    return parts.join(QStringLiteral(", "));
}

namespace schema {
namespace {

QString camel(const QString& snake) {
    QString out;
    bool upper = false;
    for (QChar ch : snake) {
        if (ch == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        out += upper ? ch.toUpper() : ch;
        upper = false;
    }
    return out;
}

// Builds one table's column list in order.
class TableBuilder {
  public:
    explicit TableBuilder(QString table) { def_.name = std::move(table); }

    TableBuilder& id() {
        ColumnDef c = base(QStringLiteral("id"), FieldKind::integer);
        c.constraint = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
        def_.columns.push_back(c);
        def_.primaryKey = {QStringLiteral("id")};
        return *this;
    }
    // A NOT NULL column that an insert must give.
    TableBuilder& required(const char* name, FieldKind kind, int enumValues = 0,
                           QString constraint = {}) {
        ColumnDef c = base(QString::fromLatin1(name), kind);
        c.required = true;
        c.enumCount = enumValues;
        c.constraint = std::move(constraint);
        def_.columns.push_back(c);
        return *this;
    }
    // A NOT NULL column with a default.
    TableBuilder& withDefault(const char* name, FieldKind kind, QString defaultSql,
                              int enumValues = 0) {
        ColumnDef c = base(QString::fromLatin1(name), kind);
        c.defaultSql = std::move(defaultSql);
        c.enumCount = enumValues;
        if (kind == FieldKind::boolean)
            c.constraint = QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(c.name);
        def_.columns.push_back(c);
        return *this;
    }
    TableBuilder& now(const char* name) {
        return withDefault(name, FieldKind::dateTime, nowDefaultSql());
    }
    TableBuilder& nullable(const char* name, FieldKind kind, int enumValues = 0) {
        ColumnDef c = base(QString::fromLatin1(name), kind);
        c.nullable = true;
        c.enumCount = enumValues;
        def_.columns.push_back(c);
        return *this;
    }
    TableBuilder& key(const char* name) {
        def_.primaryKey = {QString::fromLatin1(name)};
        return *this;
    }
    TableBuilder& noAliasForm() {
        def_.hasAliasForm = false;
        return *this;
    }
    TableDef build() { return std::move(def_); }

  private:
    ColumnDef base(QString name, FieldKind kind) {
        ColumnDef c;
        c.field = camel(name);
        c.name = std::move(name);
        c.tableName = def_.name;
        c.kind = kind;
        return c;
    }
    TableDef def_;
};

using K = FieldKind;

QString refs(const char* table, const char* onDelete) {
    return QStringLiteral("REFERENCES %1 (id) ON DELETE %2")
        .arg(QString::fromLatin1(table), QString::fromLatin1(onDelete));
}

const QString zero = QStringLiteral("0");
const QString emptyText = QStringLiteral("''");

}  // namespace

QString nowDefaultSql() {
    return QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
}

const TableDef& customers() {
    static const TableDef t = TableBuilder(QStringLiteral("customers"))
                                  .id()
                                  .required("name", K::text)
                                  .withDefault("phone1", K::text, emptyText)
                                  .nullable("phone2", K::text)
                                  .nullable("national_id", K::text)
                                  .nullable("address", K::text)
                                  .nullable("job", K::text)
                                  .nullable("guarantor_name", K::text)
                                  .nullable("guarantor_phone", K::text)
                                  .nullable("guarantor_national_id", K::text)
                                  .nullable("photo_path", K::text)
                                  .nullable("id_front_path", K::text)
                                  .nullable("id_back_path", K::text)
                                  .nullable("notes", K::text)
                                  .now("created_at")
                                  .withDefault("archived", K::boolean, zero)
                                  .build();
    return t;
}

const TableDef& contracts() {
    static const TableDef t =
        TableBuilder(QStringLiteral("contracts"))
            .id()
            .required("customer_id", K::integer, 0, refs("customers", "RESTRICT"))
            .required("device_name", K::text)
            .nullable("device_serial", K::text)
            .nullable("supplier_name", K::text)
            .required("sale_date", K::dateTime)
            .required("cost", K::integer)
            .required("margin_type", K::enumeration, enumCount<MarginType>())
            .required("margin_value", K::real)
            .required("margin", K::integer)
            .required("cash_price", K::integer)
            .required("down_payment", K::integer)
            .required("financed", K::integer)
            .required("interest_mode", K::enumeration, enumCount<InterestMode>())
            .required("interest_value", K::real)
            .required("interest_amount", K::integer)
            .required("total_deferred", K::integer)
            .required("months", K::integer)
            .required("installment_amount", K::integer)
            .withDefault("rounding_unit", K::integer, QStringLiteral("500"))
            .required("due_day", K::integer)
            .withDefault("status", K::enumeration, zero, enumCount<ContractStatusKind>())
            .nullable("notes", K::text)
            .now("created_at")
            .nullable("closed_at", K::dateTime)
            .nullable("closure_kind", K::enumeration, enumCount<ContractClosureKind>())
            .withDefault("write_off", K::integer, zero)
            .withDefault("sale_kind", K::enumeration, zero, enumCount<SaleKind>())
            .nullable("lookup_code", K::text)
            .nullable("synced_at", K::dateTime)
            .build();
    return t;
}

const TableDef& installmentRows() {
    static const TableDef t =
        TableBuilder(QStringLiteral("installment_rows"))
            .id()
            .required("contract_id", K::integer, 0, refs("contracts", "CASCADE"))
            .required("number", K::integer)
            .required("due_date", K::dateTime)
            .required("amount_due", K::integer)
            .withDefault("original_amount", K::integer, zero)
            .withDefault("amount_paid", K::integer, zero)
            .withDefault("settled", K::boolean, zero)
            .nullable("paid_at", K::dateTime)
            .withDefault("late_fee_paid", K::integer, zero)
            .nullable("note", K::text)
            .withDefault("note_done", K::boolean, zero)
            .withDefault("missed", K::boolean, zero)
            .withDefault("written_off", K::integer, zero)
            .nullable("written_off_at", K::dateTime)
            .nullable("promised_at", K::dateTime)
            .build();
    return t;
}

const TableDef& payments() {
    static const TableDef t =
        TableBuilder(QStringLiteral("payments"))
            .id()
            .required("contract_id", K::integer, 0, refs("contracts", "CASCADE"))
            .required("amount", K::integer)
            .required("paid_at", K::dateTime)
            .required("kind", K::enumeration, enumCount<PaymentKind>())
            .withDefault("method", K::enumeration, zero, enumCount<PaymentMethod>())
            .nullable("note", K::text)
            .nullable("installment_number", K::integer)
            .now("created_at")
            .build();
    return t;
}

const TableDef& expenses() {
    static const TableDef t = TableBuilder(QStringLiteral("expenses"))
                                  .id()
                                  .required("date", K::dateTime)
                                  .required("amount", K::integer)
                                  .required("category", K::text)
                                  .nullable("description", K::text)
                                  .now("created_at")
                                  .build();
    return t;
}

const TableDef& appSettings() {
    static const TableDef t = TableBuilder(QStringLiteral("app_settings"))
                                  .required("key", K::text)
                                  .required("value", K::text)
                                  .key("key")
                                  .build();
    return t;
}

const TableDef& appUsers() {
    static const TableDef t = TableBuilder(QStringLiteral("app_users"))
                                  .id()
                                  .required("name", K::text)
                                  .required("pin_hash", K::text)
                                  .required("pin_salt", K::text)
                                  .required("role", K::enumeration, enumCount<UserRole>())
                                  .withDefault("permissions", K::integer, zero)
                                  .withDefault("active", K::boolean, QStringLiteral("1"))
                                  .now("created_at")
                                  .nullable("last_login_at", K::dateTime)
                                  .withDefault("pin_fails", K::integer, zero)
                                  .nullable("pin_locked_until", K::dateTime)
                                  .nullable("recovery_question", K::text)
                                  .nullable("recovery_answer_hash", K::text)
                                  .nullable("recovery_answer_salt", K::text)
                                  .build();
    return t;
}

const TableDef& auditLog() {
    static const TableDef t = TableBuilder(QStringLiteral("audit_log"))
                                  .id()
                                  .now("at")
                                  .withDefault("user_name", K::text, emptyText)
                                  .required("action", K::text)
                                  .nullable("contract_id", K::integer)
                                  .nullable("payment_id", K::integer)
                                  .withDefault("details", K::text, emptyText)
                                  .nullable("snapshot", K::text)
                                  .nullable("undo_of", K::integer)
                                  .build();
    return t;
}

const TableDef& syncMarks() {
    static const TableDef t = [] {
        TableBuilder b(QStringLiteral("sync_marks"));
        // The key column is given by every insert but is not marked required: the table has
        // no companion, only the statement that writes marks.
        b.withDefault("value", K::integer, zero);
        TableDef d = b.key("contract_id").noAliasForm().build();
        ColumnDef c;
        c.name = QStringLiteral("contract_id");
        c.tableName = d.name;
        c.field = QStringLiteral("contractId");
        c.kind = K::integer;
        c.constraint = refs("contracts", "CASCADE");
        d.columns.insert(d.columns.begin(), c);
        return d;
    }();
    return t;
}

const TableDef& extraPhotos() {
    static const TableDef t =
        TableBuilder(QStringLiteral("extra_photos"))
            .id()
            .required("customer_id", K::integer, 0, refs("customers", "CASCADE"))
            .required("path", K::text)
            .now("added_at")
            .build();
    return t;
}

const TableDef& lookupDeletions() {
    static const TableDef t = TableBuilder(QStringLiteral("lookup_deletions"))
                                  .required("lookup_code", K::text)
                                  .now("requested_at")
                                  .key("lookup_code")
                                  .build();
    return t;
}

const std::vector<const TableDef*>& allTables() {
    static const std::vector<const TableDef*> all = {
        &customers(), &contracts(),   &installmentRows(), &payments(),
        &expenses(),  &appSettings(), &appUsers(),        &auditLog(),
        &syncMarks(), &extraPhotos(), &lookupDeletions()};
    return all;
}

const TableDef* tableNamed(const QString& name) {
    for (const TableDef* t : allTables())
        if (t->name == name) return t;
    return nullptr;
}

QString lookupCodeIndexSql() {
    return QStringLiteral(
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_contracts_lookup_code ON contracts (lookup_code) "
        "WHERE lookup_code IS NOT NULL");
}

const QStringList& plainIndexSql() {
    static const QStringList all = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inst_contract ON installment_rows "
                       "(contract_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inst_due ON installment_rows (due_date)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_contracts_customer ON contracts "
                       "(customer_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_payments_contract ON payments "
                       "(contract_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_payments_paid_at ON payments (paid_at)"),
    };
    return all;
}

}  // namespace schema
