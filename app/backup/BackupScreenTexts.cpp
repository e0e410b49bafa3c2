/*
 * Composes the Arabic texts of the backup and first-run restore screens from backup files and
 * previews. The functions keep no state and read no clock: where a text depends on today, the
 * caller passes now. Dates, distances, counts and sizes go through the shared text helpers, so the
 * same backup reads alike in the banner, the tiles and the confirmations.
 */
#include "backup/BackupScreenTexts.h"

#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// Whether the text has any character that is not white space.
bool hasVisibleText(const QString& text) {
    // trimmed drops white space at both ends, so a text made only of spaces or line breaks comes
    // out empty.
    return !text.trimmed().isEmpty();
}

}  // namespace

BackupBanner backupStatusBanner(const std::vector<BackupFile>& backups, const QDateTime& now) {
    // The first ordinary backup met decides and the loop returns, so the list has to come newest
    // first; in another order the banner would speak of an older backup.
    for (const BackupFile& b : backups) {
        if (isSafetyCopy(b)) continue;
        const QDateTime t = b.modifiedAt;
        // A backup 6 calendar days old is still fresh; at 7 it is stale.
        if (daysBetween(now, t) > 6)
            // "آخر نسخة ليك من 7 أيام (8 يونيو 2024). خد نسخة جديدة.": how long ago, in the
            // words relativeDayText says it with after "فات عليه ".
            return {BackupBannerTone::stale, QStringLiteral("آخر نسخة ليك من ") +
                                                 pastDistanceText(t, now) + QStringLiteral(" (") +
                                                 formatDateArabic(t) +
                                                 QStringLiteral("). خد نسخة جديدة.")};
        // Safety copies stay out of the count as well: three ordinary backups and two safety
        // copies count as 3.
        std::size_t ordinary = 0;
        for (const BackupFile& o : backups)
            if (!isSafetyCopy(o)) ++ordinary;
        return {BackupBannerTone::fresh,
                QStringLiteral("آخر نسخة: ") + relativeDayText(t, now) + QStringLiteral(" — ") +
                    formatDateArabic(t) + QStringLiteral(" • عندك ") +
                    countText(std::int64_t(ordinary)) + QStringLiteral(" نسخة محفوظة")};
    }
    // Reached with an empty list and also with one that holds nothing but safety copies.
    return {BackupBannerTone::noBackup,
            QStringLiteral("لسه ماخدتش أي نسخة احتياطية. لو حصل أي حاجة للجهاز هتضيع بيانات كل "
                           "العملاء. خد نسخة دلوقتي.")};
}

QString hourMinuteText(const QDateTime& at) {
    // Five past nine in the morning gives "09:05", and the same time in the evening "21:05".
    return twoDigits(at.time().hour()) + QLatin1Char(':') + twoDigits(at.time().minute());
}

QString savedBackupTitle(const BackupFile& backup) {
    return formatDateArabic(backup.modifiedAt);
}

QString savedBackupSubtitle(const BackupFile& backup) {
    QString text =
        hourMinuteText(backup.modifiedAt) + QStringLiteral(" • ") + kilobytesText(backup.sizeBytes);
    if (isSafetyCopy(backup)) text += QStringLiteral("\nنسخة أمان اتاخدت قبل استعادة");
    return text;
}

QString savedBackupsHeader(std::size_t count) {
    return QStringLiteral("النسخ المحفوظة (") + countText(std::int64_t(count)) + QLatin1Char(')');
}

QString backupTakenText(const BackupFile& backup) {
    return QStringLiteral("اتحفظت نسخة (") + kilobytesText(backup.sizeBytes) + QLatin1Char(')');
}

QString shareBackupText(const BackupFile& backup) {
    return QStringLiteral("نسخة بيانات بيلومار بتاريخ ") + formatDateArabic(backup.modifiedAt);
}

QString shareBackupSubject() {
    return QStringLiteral("نسخة احتياطية — بيلومار");
}

QString restoreConfirmText(const BackupFile& backup) {
    return QStringLiteral(
               "كل البيانات اللي عندك دلوقتي هتتشال، وهيرجع مكانها اللي كان موجود يوم ") +
           formatDateArabic(backup.modifiedAt) + QLatin1Char('.');
}

QString restoreContentsText(const BackupPreview& preview) {
    QString text = QStringLiteral("اللي جوه النسخة: ");
    // A blank name counts as none; otherwise the sentence would go on with a bare dash.
    if (hasVisibleText(preview.businessName)) text += preview.businessName + QStringLiteral(" — ");
    text += countText(preview.customerCount) + QStringLiteral(" عميل و") +
            countText(preview.contractCount) + QStringLiteral(" عقد");
    // Without a last activity the clause is left out here, while previewLines states the absence
    // in a line of its own.
    if (preview.lastActivity)
        text += QStringLiteral("، آخر عملية ") + formatDateArabic(*preview.lastActivity);
    return text + QLatin1Char('.');
}

QString newerBackupRefusal() {
    return QStringLiteral("النسخة دي من إصدار أحدث من التطبيق — حدّث بيلومار الأول وبعدين رجّعها");
}

QString newestLocalOptionSubtitle(const BackupFile& backup, const QDateTime& now) {
    return relativeDayText(backup.modifiedAt, now) + QStringLiteral(" — ") +
           formatDateArabic(backup.modifiedAt);
}

QString previewTitle(const BackupPreview& preview) {
    // The same blank test as in restoreContentsText, so the card always has a readable title.
    return hasVisibleText(preview.businessName) ? preview.businessName
                                                : QStringLiteral("نسخة من غير اسم محل");
}

QStringList previewLines(const BackupPreview& preview, const QDateTime& now) {
    // Customers and contracts are listed even at zero, and there is always one line on activity.
    // Photos and accounts appear only when there are some, so the result has 3 to 5 lines and a
    // caller can't rely on a fixed position after the second.
    QStringList lines{countText(preview.customerCount) + QStringLiteral(" عميل"),
                      countText(preview.contractCount) + QStringLiteral(" عقد")};
    if (preview.photoCount > 0) lines << countText(preview.photoCount) + QStringLiteral(" صورة");
    if (preview.lastActivity)
        lines << QStringLiteral("آخر عملية: ") + relativeDayText(*preview.lastActivity, now) +
                     QStringLiteral(" — ") + formatDateArabic(*preview.lastActivity);
    else
        lines << QStringLiteral("مفيش عمليات متسجلة");
    if (!preview.accountNames.isEmpty())
        lines << QStringLiteral("الحسابات: ") + preview.accountNames.join(QStringLiteral("، "));
    return lines;
}
