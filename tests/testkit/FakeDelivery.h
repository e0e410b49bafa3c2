#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/Platform.h"

// Fakes of the services that hand documents to the user: each records what it was given.

class FakeClipboard final : public Clipboard {
  public:
    void setText(const QString& text) override { texts.append(text); }
    QString text() const override { return texts.isEmpty() ? QString() : texts.last(); }
    QStringList texts;
};

class FakeFileRevealer final : public FileRevealer {
  public:
    bool reveal(const QString& filePath) override {
        revealed.append(filePath);
        if (throws) throw std::runtime_error("file manager failed");
        return opens;
    }
    QStringList revealed;
    bool opens = true;    // false: no file manager could be started (no launcher)
    bool throws = false;  // a file manager that breaks its promise never to fail
};

// Keeps every shared file in memory; throws when told to.
class FakeShareSheet final : public ShareSheet {
  public:
    struct Shared {
        QString folderName;
        QString fileName;
        QByteArray bytes;
    };
    SharedFile share(const QString& folderName, const QString& fileName,
                     const QByteArray& bytes) override {
        if (throws) throw std::runtime_error("share failed");
        shared.append({folderName, fileName, bytes});
        return SharedFile{folderName + QLatin1Char('/') + fileName, shows};
    }
    struct SharedPath {
        QString path;
        QString text;
        QString subject;
    };
    void shareFile(const QString& path, const QString& text, const QString& subject) override {
        if (throws) throw std::runtime_error("share failed");
        sharedFiles.append({path, text, subject});
    }
    QList<Shared> shared;
    QList<SharedPath> sharedFiles;
    bool shows = true;  // false: the file was saved but its folder did not open
    bool throws = false;
};

// Asks the producer for the document as the system printer would, records the job and
// answers as told, without a dialog.
class FakePdfPrinter final : public PdfPrinter {
  public:
    struct Job {
        QString name;
        PrintPageFormat format;
        QByteArray bytes;
        // The pages as the printer draws them; none when the job gave bytes alone.
        std::shared_ptr<const VectorPages> pages;
    };
    QCoro::Task<bool> printPdf(
        QString jobName, PrintPageFormat format,
        std::function<PrintDocument(const PrintPageFormat&)> produce) override {
        if (throws) throw std::runtime_error("printer failed");
        if (onDialog) onDialog();
        const PrintDocument document = produce(format);
        jobs.append({jobName, format, document.pdf, document.pages});
        co_return answer;
    }
    QList<Job> jobs;
    // Called while the dialog would be open.
    std::function<void()> onDialog;
    bool answer = true;
    bool throws = false;
};

// Puts the fakes in place of the system services for its lifetime. The PDF rasteriser stays
// the real one: it draws off-screen.
struct DeliveryFakes {
    DeliveryFakes() {
        Platform::setClipboard(clipboard);
        Platform::setFileRevealer(revealer);
        Platform::setShareSheet(shareSheet);
        Platform::setPdfPrinter(printer);
    }
    ~DeliveryFakes() {
        Platform::setClipboard(std::make_shared<SystemClipboard>());
        Platform::setFileRevealer(std::make_shared<SystemFileRevealer>());
        Platform::setShareSheet(std::make_shared<DesktopShareSheet>());
        Platform::setPdfPrinter(std::make_shared<SystemPdfPrinter>());
    }
    DeliveryFakes(const DeliveryFakes&) = delete;
    DeliveryFakes& operator=(const DeliveryFakes&) = delete;

    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeFileRevealer> revealer = std::make_shared<FakeFileRevealer>();
    std::shared_ptr<FakeShareSheet> shareSheet = std::make_shared<FakeShareSheet>();
    std::shared_ptr<FakePdfPrinter> printer = std::make_shared<FakePdfPrinter>();
};
