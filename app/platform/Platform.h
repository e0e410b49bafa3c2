#pragma once

#include <memory>

#include "platform/Clock.h"
#include "platform/ImagePicker.h"
#include "platform/KnownFolders.h"
#include "platform/SecureRandom.h"
#include "platform/UrlOpener.h"

// The platform services of this process. The program starts with the system ones; tests put
// fakes in their place before they create anything that uses them.
class Platform {
  public:
    static KnownFolders& knownFolders();
    static Clock& clock();
    static SecureRandom& secureRandom();
    static UrlOpener& urlOpener();
    static ImagePicker& imagePicker();

    static void setKnownFolders(std::shared_ptr<KnownFolders> folders);
    static void setClock(std::shared_ptr<Clock> clock);
    static void setSecureRandom(std::shared_ptr<SecureRandom> random);
    static void setUrlOpener(std::shared_ptr<UrlOpener> opener);
    static void setImagePicker(std::shared_ptr<ImagePicker> picker);
    // Back to the system services.
    static void reset();
};
