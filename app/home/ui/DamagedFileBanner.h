#pragma once

#include <QPointer>

#include "kit/ProviderView.h"

class AppScope;

// The home's red banner for a damaged file: shown when the quick check of the shop's file
// (fileDamageProvider) found damage; it says so and leads to the backups, where the last good
// copy is restored. While the check runs, when it finds nothing and when it could not run, the
// banner shows nothing. A tap opens the backup screen.
class DamagedFileBanner : public ProviderView {
  public:
    explicit DamagedFileBanner(AppScope& scope, QWidget* parent = nullptr);

    // The banner's wording.
    static QString text();

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout*) override {}
    void buildError(QVBoxLayout*, const std::exception_ptr&) override {}
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointer<AppScope> scope_;
};
