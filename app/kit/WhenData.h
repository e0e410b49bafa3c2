#pragma once

#include <QWidget>

#include "shell/AsyncValue.h"

// The view of an asynchronous value for screens: the data builder's view while the value has
// fresh data; the fallback's view while it loads (the first time or again) and on error. Unlike
// the root gate it keeps no previous value on screen.
template <class T, class DataBuilder, class Fallback>
QWidget* whenDataOrElse(const AsyncValue<T>& value, DataBuilder&& data, Fallback&& fallback) {
    if (value.hasData()) return data(*value.value());
    return fallback();
}
