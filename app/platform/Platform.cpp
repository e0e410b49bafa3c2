#include "platform/Platform.h"

#include <mutex>

namespace {

struct Services {
    std::shared_ptr<KnownFolders> folders = std::make_shared<SystemKnownFolders>();
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<SecureRandom> random = std::make_shared<SystemSecureRandom>();
    std::shared_ptr<UrlOpener> urlOpener = std::make_shared<SystemUrlOpener>();
    std::shared_ptr<ImagePicker> imagePicker = std::make_shared<FileDialogImagePicker>();
};

std::mutex& servicesMutex() {
    static std::mutex m;
    return m;
}

Services& services() {
    static Services s;
    return s;
}

}  // namespace

KnownFolders& Platform::knownFolders() {
    std::lock_guard lock(servicesMutex());
    return *services().folders;
}

Clock& Platform::clock() {
    std::lock_guard lock(servicesMutex());
    return *services().clock;
}

SecureRandom& Platform::secureRandom() {
    std::lock_guard lock(servicesMutex());
    return *services().random;
}

UrlOpener& Platform::urlOpener() {
    std::lock_guard lock(servicesMutex());
    return *services().urlOpener;
}

ImagePicker& Platform::imagePicker() {
    std::lock_guard lock(servicesMutex());
    return *services().imagePicker;
}

void Platform::setImagePicker(std::shared_ptr<ImagePicker> picker) {
    std::lock_guard lock(servicesMutex());
    services().imagePicker = std::move(picker);
}

void Platform::setUrlOpener(std::shared_ptr<UrlOpener> opener) {
    std::lock_guard lock(servicesMutex());
    services().urlOpener = std::move(opener);
}

void Platform::setKnownFolders(std::shared_ptr<KnownFolders> folders) {
    std::lock_guard lock(servicesMutex());
    services().folders = std::move(folders);
}

void Platform::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(servicesMutex());
    services().clock = std::move(clock);
}

void Platform::setSecureRandom(std::shared_ptr<SecureRandom> random) {
    std::lock_guard lock(servicesMutex());
    services().random = std::move(random);
}

void Platform::reset() {
    std::lock_guard lock(servicesMutex());
    services() = Services{};
}
