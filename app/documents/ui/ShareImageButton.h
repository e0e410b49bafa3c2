#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPushButton>
#include <functional>
#include <optional>

// A picture of a view made off-screen: the view (which this takes over and deletes) laid out
// right to left at 1080 pixels wide and its own height, at a pixel ratio of 1, as PNG bytes.
// None when there is no view or it cannot be drawn.
std::optional<QByteArray> renderViewToPng(QWidget* view);

// A full-width button that makes a picture of a view and hands it on: on the desktop it is
// saved as fileName + ".png" into the Documents folder of folderName and shown in the file
// manager. While the picture is made it reads "بيجهّز الصورة..." and is disabled.
class ShareImageButton : public QPushButton {
  public:
    using ViewBuilder = std::function<QWidget*()>;
    ShareImageButton(QString label, QString folderName, QString fileName, ViewBuilder builder,
                     QWidget* parent = nullptr);

    bool isPreparing() const { return preparing_; }

  private:
    QCoro::Task<> share();
    void setPreparing(bool preparing);

    QString label_;
    QString folderName_;
    QString fileName_;
    ViewBuilder builder_;
    bool preparing_ = false;
};
