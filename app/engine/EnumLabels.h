#pragma once

#include <QDateTime>
#include <QString>

#include "data/Enums.h"
#include "engine/LateFeeSettings.h"
#include "engine/ProfitMethod.h"
#include "shell/AppEnums.h"

// The Arabic labels under which the screens show enumeration values.

QString paymentMethodLabel(PaymentMethod method);
QString paymentKindLabel(PaymentKind kind);
QString interestModeLabel(InterestMode mode);
QString customerGradeLabel(CustomerGrade grade);
QString lateFeeModeLabel(LateFeeMode mode);
QString profitMethodLabel(ProfitMethod method);
QString dueFilterLabel(DueFilter filter);
QString photoKindLabel(PhotoKind kind);

// The tag that names a picture of this kind in file names.
QString photoKindFileTag(PhotoKind kind);

// The title of the home income card; a custom period is titled by its chosen day.
QString homePeriodTitle(HomePeriod period, const QDateTime& customDay);
