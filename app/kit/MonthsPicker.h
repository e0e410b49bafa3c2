#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QVariant>
#include <functional>
#include <optional>

#include "kit/ModalRoute.h"

// The first scroll offset of a choice sheet: (p − 3) × 56 for p ≥ 4, else 0.
int choiceSheetOffset(int position);

// The option sheet: a title, one row per option (the current one bold with a check mark) and a
// free-entry row. Returns the tapped option, the free entry's value, or none when dismissed.
QCoro::Task<std::optional<QVariant>> showChoiceDialog(
    QWidget* context, QString title, QVariant current, QList<QVariant> options,
    std::function<QString(const QVariant&)> labelOf,
    std::function<QCoro::Task<std::optional<QVariant>>()> freeEntry, QString freeEntryLabel,
    std::optional<char16_t> icon = std::nullopt);

QCoro::Task<std::optional<int>> showMonthsPicker(
    QWidget* context, int current, QString title = QStringLiteral("هيقسّطها على كام شهر؟"));
