#pragma once

#include <memory>

#include "platform/BackupFilePicker.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/FileReveal.h"
#include "platform/ImagePicker.h"
#include "platform/KnownFolders.h"
#include "platform/PdfPrinter.h"
#include "platform/PdfRasteriser.h"
#include "platform/ProcessExit.h"
#include "platform/SecureRandom.h"
#include "platform/ShareSheet.h"
#include "platform/UrlOpener.h"

// Used by few files, so kept out of every unit that includes this header (see DeviceInfo.h and
// TokenProtection.h).
class DeviceInfo;
class TokenProtection;

// The platform services of this process. The program starts with the system ones; tests put
// fakes in their place before they create anything that uses them.
class Platform {
  public:
    static KnownFolders& knownFolders();
    static Clock& clock();
    static SecureRandom& secureRandom();
    static UrlOpener& urlOpener();
    static Clipboard& clipboard();
    static FileRevealer& fileRevealer();
    static ShareSheet& shareSheet();
    static PdfPrinter& pdfPrinter();
    static PdfRasteriser& pdfRasteriser();
    static ImagePicker& imagePicker();
    static ProcessExit& processExit();
    static BackupFilePicker& backupFilePicker();
    static DeviceInfo& deviceInfo();
    static TokenProtection& tokenProtection();

    static void setKnownFolders(std::shared_ptr<KnownFolders> folders);
    static void setClock(std::shared_ptr<Clock> clock);
    static void setSecureRandom(std::shared_ptr<SecureRandom> random);
    static void setUrlOpener(std::shared_ptr<UrlOpener> opener);
    static void setClipboard(std::shared_ptr<Clipboard> clipboard);
    static void setFileRevealer(std::shared_ptr<FileRevealer> revealer);
    static void setShareSheet(std::shared_ptr<ShareSheet> sheet);
    static void setPdfPrinter(std::shared_ptr<PdfPrinter> printer);
    static void setPdfRasteriser(std::shared_ptr<PdfRasteriser> rasteriser);
    static void setImagePicker(std::shared_ptr<ImagePicker> picker);
    static void setProcessExit(std::shared_ptr<ProcessExit> exit);
    static void setBackupFilePicker(std::shared_ptr<BackupFilePicker> picker);
    static void setDeviceInfo(std::shared_ptr<DeviceInfo> info);
    static void setTokenProtection(std::shared_ptr<TokenProtection> protection);
    // Back to the system services.
    static void reset();
};
