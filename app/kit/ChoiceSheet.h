#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

// One option of a choice sheet: the value it answers, its label, an optional muted subtitle and
// whether it is the current one.
struct ChoiceOption {
    QVariant value;
    QString label;
    QString subtitle;
    bool current = false;
};

// A modal bottom sheet: the title and one tile per option (a radio mark, filled for the current
// option; the label, heavier when current; the subtitle under it). Answers the tapped option's
// value, or none when dismissed.
QCoro::Task<std::optional<QVariant>> showChoiceSheet(QWidget* context, QString title,
                                                     QList<ChoiceOption> options);
