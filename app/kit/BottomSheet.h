#pragma once

#include <QCoroTask>
#include <optional>

#include "kit/ModalRoute.h"
#include "kit/Theme.h"

// Shows content in a modal sheet at the bottom of the window (white, top corners rounded 26,
// at most 640 wide) and waits for its answer; a tap outside or Escape gives none. The sheet is
// as tall as its content at its width, at most nine tenths of the window, and scrolls the rest;
// content that leaves its edges to the sheet (a layout without margins, as a provider-backed
// view's column) stands inside the sheet's inset.
template <typename T>
QCoro::Task<std::optional<T>> showBottomSheet(QWidget* context, QWidget* content,
                                              QColor color = Qt::white) {
    return showModal<T>(context, ModalRoute::Kind::bottomSheet, content, color);
}

// The dark sheet of the PIN screens (#131D2E).
template <typename T>
QCoro::Task<std::optional<T>> showDarkBottomSheet(QWidget* context, QWidget* content) {
    return showModal<T>(context, ModalRoute::Kind::bottomSheet, content,
                        QColor::fromRgb(AppColor::darkNavy));
}
