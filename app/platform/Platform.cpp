/*
 * Keeps the process-wide set of platform services and hands them out by reference. One Services
 * value, built on first use with the system implementations, holds a shared_ptr for each; getters
 * go through serviceOf and setters through replaceService, both under one mutex. The lock covers
 * finding or swapping the pointer, not the use of the service, so a reference from a getter is
 * valid only while something still owns that service.
 */
#include "platform/Platform.h"

#include <mutex>

#include "platform/DeviceInfo.h"
#include "platform/TokenProtection.h"

namespace {

// The member initialisers are the defaults, so Services{} is a complete set: services() starts
// with it and reset() returns to it.
struct Services {
    std::shared_ptr<KnownFolders> folders = std::make_shared<SystemKnownFolders>();
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<SecureRandom> random = std::make_shared<SystemSecureRandom>();
    std::shared_ptr<UrlOpener> urlOpener = std::make_shared<SystemUrlOpener>();
    std::shared_ptr<Clipboard> clipboard = std::make_shared<SystemClipboard>();
    std::shared_ptr<FileRevealer> fileRevealer = std::make_shared<SystemFileRevealer>();
    std::shared_ptr<ShareSheet> shareSheet = std::make_shared<DesktopShareSheet>();
    std::shared_ptr<PdfPrinter> pdfPrinter = std::make_shared<SystemPdfPrinter>();
    std::shared_ptr<PdfRasteriser> pdfRasteriser = std::make_shared<QtPdfRasteriser>();
    // Its destructor deletes the last copied picture, so dropping the final owner of this picker
    // also removes that file.
    std::shared_ptr<ImagePicker> imagePicker = std::make_shared<FileDialogImagePicker>();
    std::shared_ptr<ProcessExit> processExit = std::make_shared<QtProcessExit>();
    std::shared_ptr<BackupFilePicker> backupFilePicker =
        std::make_shared<FileDialogBackupFilePicker>();
    std::shared_ptr<DeviceInfo> deviceInfo = std::make_shared<SystemDeviceInfo>();
    std::shared_ptr<TokenProtection> tokenProtection = std::make_shared<SystemTokenProtection>();
};

std::mutex& servicesMutex() {
    static std::mutex m;
    return m;
}

// Call it only with servicesMutex held, as the reference carries no lock of its own. The first
// call builds every default, even when it comes from a setter that replaces one at once.
Services& services() {
    static Services s;
    return s;
}

// The service behind a member of Services, read under the lock.
template <class T>
T& serviceOf(std::shared_ptr<T> Services::*member) {
    std::lock_guard lock(servicesMutex());
    return *(services().*member);
}

// The service must not be null, since serviceOf dereferences it unchecked. When the set was the
// last owner of the old service, that one is destroyed here with the lock held, so its destructor
// must not call back into Platform: the mutex is not recursive.
template <class T>
void replaceService(std::shared_ptr<T> Services::*member, std::shared_ptr<T> service) {
    std::lock_guard lock(servicesMutex());
    services().*member = std::move(service);
}

}  // namespace

KnownFolders& Platform::knownFolders() {
    return serviceOf(&Services::folders);
}

Clock& Platform::clock() {
    return serviceOf(&Services::clock);
}

SecureRandom& Platform::secureRandom() {
    return serviceOf(&Services::random);
}

UrlOpener& Platform::urlOpener() {
    return serviceOf(&Services::urlOpener);
}

ImagePicker& Platform::imagePicker() {
    return serviceOf(&Services::imagePicker);
}

// The current picker has to outlive a pickImage still in progress, because the coroutine writes
// lastCopy_ when it resumes.
void Platform::setImagePicker(std::shared_ptr<ImagePicker> picker) {
    replaceService(&Services::imagePicker, std::move(picker));
}

ProcessExit& Platform::processExit() {
    return serviceOf(&Services::processExit);
}

void Platform::setProcessExit(std::shared_ptr<ProcessExit> exit) {
    replaceService(&Services::processExit, std::move(exit));
}

BackupFilePicker& Platform::backupFilePicker() {
    return serviceOf(&Services::backupFilePicker);
}

void Platform::setBackupFilePicker(std::shared_ptr<BackupFilePicker> picker) {
    replaceService(&Services::backupFilePicker, std::move(picker));
}

DeviceInfo& Platform::deviceInfo() {
    return serviceOf(&Services::deviceInfo);
}

void Platform::setDeviceInfo(std::shared_ptr<DeviceInfo> info) {
    replaceService(&Services::deviceInfo, std::move(info));
}

TokenProtection& Platform::tokenProtection() {
    return serviceOf(&Services::tokenProtection);
}

void Platform::setTokenProtection(std::shared_ptr<TokenProtection> protection) {
    replaceService(&Services::tokenProtection, std::move(protection));
}

void Platform::setUrlOpener(std::shared_ptr<UrlOpener> opener) {
    replaceService(&Services::urlOpener, std::move(opener));
}

void Platform::setKnownFolders(std::shared_ptr<KnownFolders> folders) {
    replaceService(&Services::folders, std::move(folders));
}

// Code that calls clock() for each reading sees the new clock from then on; a reference taken
// earlier still points to the old one.
void Platform::setClock(std::shared_ptr<Clock> clock) {
    replaceService(&Services::clock, std::move(clock));
}

void Platform::setSecureRandom(std::shared_ptr<SecureRandom> random) {
    replaceService(&Services::random, std::move(random));
}

Clipboard& Platform::clipboard() {
    return serviceOf(&Services::clipboard);
}

FileRevealer& Platform::fileRevealer() {
    return serviceOf(&Services::fileRevealer);
}

ShareSheet& Platform::shareSheet() {
    return serviceOf(&Services::shareSheet);
}

PdfPrinter& Platform::pdfPrinter() {
    return serviceOf(&Services::pdfPrinter);
}

PdfRasteriser& Platform::pdfRasteriser() {
    return serviceOf(&Services::pdfRasteriser);
}

void Platform::setClipboard(std::shared_ptr<Clipboard> clipboard) {
    replaceService(&Services::clipboard, std::move(clipboard));
}

void Platform::setFileRevealer(std::shared_ptr<FileRevealer> revealer) {
    replaceService(&Services::fileRevealer, std::move(revealer));
}

void Platform::setShareSheet(std::shared_ptr<ShareSheet> sheet) {
    replaceService(&Services::shareSheet, std::move(sheet));
}

void Platform::setPdfPrinter(std::shared_ptr<PdfPrinter> printer) {
    replaceService(&Services::pdfPrinter, std::move(printer));
}

void Platform::setPdfRasteriser(std::shared_ptr<PdfRasteriser> rasteriser) {
    replaceService(&Services::pdfRasteriser, std::move(rasteriser));
}

// Builds the new defaults and moves them in under a single lock, so a getter on another thread
// sees either the set before or the set after, not a mixture. The default constructors run with
// the lock held and so must not ask Platform for a service. References taken earlier end here
// unless their service has another owner.
void Platform::reset() {
    std::lock_guard lock(servicesMutex());
    services() = Services{};
}
