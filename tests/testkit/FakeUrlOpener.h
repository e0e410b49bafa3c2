#pragma once

#include <QList>
#include <QUrl>
#include <stdexcept>

#include "platform/UrlOpener.h"

// Records every link it is given; answers as told (or throws when told to).
class FakeUrlOpener final : public UrlOpener {
  public:
    bool open(const QUrl& link) override {
        opened.append(link);
        if (throws) throw std::runtime_error("no handler");
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
    bool throws = false;
};
