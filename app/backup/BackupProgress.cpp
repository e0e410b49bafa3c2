#include "backup/BackupProgress.h"

QString backupProgressText(BackupProgress::Stage stage) {
    using S = BackupProgress::Stage;
    switch (stage) {
        case S::snapshot:
            return QStringLiteral("بناخد صورة من البيانات...");
        case S::verifying:
            return QStringLiteral("بنتأكد إن النسخة سليمة...");
        case S::packing:
            return QStringLiteral("بنجهّز ملف النسخة...");
        case S::reading:
            return QStringLiteral("بنفحص النسخة...");
        case S::safetyCopy:
            return QStringLiteral("بناخد نسخة أمان من بياناتك الحالية...");
        case S::photos:
            return QStringLiteral("بنرجّع الصور...");
        case S::replacing:
            return QStringLiteral("بنبدّل البيانات...");
        case S::done:
            return QStringLiteral("خلصنا.");
    }
    return {};
}
