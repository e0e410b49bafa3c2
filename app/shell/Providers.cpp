#include "shell/Providers.h"

namespace {

// Holds the reader; goes with its parent, the holder.
class HeldReading : public QObject {
  public:
    HeldReading(QObject* holder, ProviderBase* provider) : QObject(holder), reading_(provider) {}

  private:
    ProviderReader reading_;
};

}  // namespace

void keepReading(QObject* holder, ProviderBase* provider) {
    if (holder && provider) new HeldReading(holder, provider);
}
