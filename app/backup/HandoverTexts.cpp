/*
 * Builds the Arabic sentences for hand-over states, refusals, claim outcomes and Drive failures,
 * and the titles and subtitles of the copies on Drive. The functions only turn values into text:
 * the decision to refuse is made elsewhere, and the matching refusal sentence is fetched from
 * here. The status function also picks a tone, so that wording and tone come from the same test.
 */
#include "backup/HandoverTexts.h"

#include <QStringList>
#include <cmath>

#include "backup/BackupFiles.h"
#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/RestoreBackup.h"
#include "shell/DateText.h"
#include "shell/FriendlyError.h"
#include "shell/NetworkError.h"

namespace {

// Without a time the whole phrase drops out, leading space included, so the sentence around it
// still reads correctly.
QString sinceText(const std::optional<QDateTime>& at) {
    return at ? QStringLiteral(" من ") + formatDateArabic(*at) : QString();
}

// "مقدرناش نقرا ملف حالة الشغل («الشغل-مع.json») على درايف"
QString unreadableStateText() {
    return QStringLiteral("مقدرناش نقرا ملف حالة الشغل («") + handoverStateFileName() +
           QStringLiteral("») على درايف");
}

}  // namespace

// Rethrows the stored exception to find its type. A DriveError already carries a finished sentence
// and is returned without the prefix; other failures get the prefix and the general backup
// wording.
QString driveFailureText(const std::exception_ptr& failure, const QString& prefix) {
    try {
        std::rethrow_exception(failure);
    } catch (const DriveError& e) {
        return e.message();
    } catch (...) {
    }
    return prefix + backupErrorText(failure);
}

QString linkFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DriveError& e) {
        return e.message();
    } catch (const TimeoutError&) {
        return friendlyError(failure);
    } catch (const NetworkError& e) {
        // A network failure that is not a connection failure leaves the handlers here and ends in
        // the general sentence below.
        if (e.isConnectionFailure()) return friendlyError(failure);
    } catch (...) {
    }
    return QStringLiteral("الربط مع جوجل مكملش — جرّب تاني.");
}

QString backupRightRefusal() {
    return QStringLiteral("النسخ الاحتياطي مش من صلاحياتك.");
}

// The order of the tests matters. Unreadable comes first because such a state has an empty holder
// and would pass for free work; missing data comes next, so a state that names a holder but has no
// data file still shows the first-time advice.
HandoverStatus handoverStatus(const HandoverState& state, bool heldHere) {
    if (state.unreadable)
        return {HandoverStatusTone::unreadable,
                unreadableStateText() +
                    QStringLiteral("، فمش عارفين الشغل مع أنهي جهاز. التسليم والاستلام واقفين "
                                   "لحد ما الملف ده يتصلّح أو يتمسح من فولدر «") +
                    driveFolderName() + QStringLiteral("».")};
    if (!state.dataExists)
        return {HandoverStatusTone::noData,
                QStringLiteral("أول مرة؟ دوس «سلّم الشغل» من الجهاز اللي عليه بياناتك، وبعدين «هات "
                               "الشغل» من الجهاز التاني.")};
    if (state.holder.isEmpty())
        return {HandoverStatusTone::free, QStringLiteral("الشغل متاح — آخر تسليم ") +
                                              (state.at ? formatDateArabic(*state.at) : QString()) +
                                              QStringLiteral(". أي جهاز يقدر ياخده دلوقتي.")};
    if (heldHere)
        return {HandoverStatusTone::here,
                QStringLiteral("الشغل معاك على الجهاز ده") + sinceText(state.at) +
                    QStringLiteral(". لما تخلص سلّمه عشان الجهاز التاني ياخده.")};
    // What remains is a readable state with data and a holder that is not this computer, so the
    // holder's name can be quoted.
    return {HandoverStatusTone::elsewhere,
            QStringLiteral("الشغل دلوقتي مع «") + state.holder + QStringLiteral("»") +
                sinceText(state.at) +
                QStringLiteral(" — ينفع تتفرج هنا، بس متسجلش حاجة عشان متتلغيش لما ياخد الشغل.")};
}

QString heldElsewhereRefusal(const HandoverState& state) {
    return QStringLiteral("الشغل دلوقتي مع «") + state.holder + QStringLiteral("»") +
           sinceText(state.at) + QStringLiteral(" — لازم يسلّمه الأول من عنده.");
}

QString unreadableStateTakeRefusal() {
    return unreadableStateText() +
           QStringLiteral("، فمش هنجيب الشغل — ممكن يكون لسه مع جهاز تاني بيسجّل عليه.");
}

QString unreadableStateGiveRefusal() {
    return unreadableStateText() +
           QStringLiteral("، فمش هنسلّم الشغل — ممكن يكون مع جهاز تاني ونكتب فوق شغله.");
}

QString alreadyHeldHereRefusal() {
    return QStringLiteral("الشغل معاك على الجهاز ده أصلاً — مفيش حاجة نجيبها.");
}

QString notHolderRefusal(const HandoverState& state) {
    return QStringLiteral("الشغل مش معاك دلوقتي.") + QStringLiteral(" الشغل مع «") + state.holder +
           QStringLiteral("».");
}

QString givenByAnotherRefusal(const HandoverState& state) {
    // A state can name the giver's device without a usable label; a general "another computer"
    // then stands in for the name.
    const QString from = state.fromLabel.isEmpty() ? QStringLiteral("جهاز تاني") : state.fromLabel;
    return QStringLiteral("آخر شغل على درايف متسلّم من «") + from +
           QStringLiteral("» — هات الشغل هنا الأول، عشان تسليمك ميكتبش فوق شغله.");
}

QString handoverTakenText(HandoffClaim claim) {
    switch (claim) {
        case HandoffClaim::taken:
            return QStringLiteral("اضغط عشان البرنامج يقفل، وافتحه تاني تلاقي الشغل قدامك.");
        case HandoffClaim::lostBeforeClaim:
            return QStringLiteral(
                "جهاز تاني خد الشغل قبلك وإحنا بننزّل — البيانات اللي وصلتك ممكن تكون بقت قديمة. "
                "اتفرّج بس ومتسجّلش حاجة، واعمل تحديث من كارت «الشغل على أكتر من جهاز» وشوف الشغل "
                "مع مين.");
        case HandoffClaim::lostRace:
            return QStringLiteral(
                "الشغل وصلك، بس جهاز تاني طلبه في نفس اللحظة وخده. البيانات عندك زي بتاعته "
                "بالظبط — بس متسجّلش حاجة لحد ما يسلّمه من عنده، عشان الشغل ميتلخبطش.");
        // Shares the sentence after the switch, which asks the user to check the card before
        // recording, since the claim could not be confirmed.
        case HandoffClaim::unknown:
            break;
    }
    return QStringLiteral(
        "الشغل وصلك، بس النت قطع قبل ما نأكّد إنه بقى معاك. قبل ما تسجّل حاجة، افتح الكارت ده "
        "تاني واتأكد إن الشغل مكتوب إنه معاك.");
}

QString driveCopyTitle(const QString& name) {
    QString title = name;
    // Removes the text wherever it occurs, not just at the end: "shop_copy_2.zip" becomes "shop
    // copy 2", and "a.zip_b.zip" becomes "a b".
    title.remove(QStringLiteral(".zip"));
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    return title;
}

QString driveCopySizeText(std::int64_t bytes) {
    // Zero or a negative count gives an empty text, which the subtitle takes as no size to show.
    if (bytes < 1) return QString();
    return sizeText(bytes, QStringLiteral(" ميجابايت"));
}

QString driveCopySubtitle(const std::optional<QDateTime>& modified, std::int64_t bytes) {
    QStringList parts;
    if (modified) parts << formatDateArabic(*modified);
    // Empty parts are never added, so the separator appears only between a date and a size. With
    // one of them missing the other stands alone, and with both missing the subtitle is empty.
    if (const QString size = driveCopySizeText(bytes); !size.isEmpty()) parts << size;
    return parts.join(QStringLiteral(" • "));
}
