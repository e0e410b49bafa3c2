#pragma once

#include <QObject>
#include <memory>

class AppDatabase;

// The root scope of the run: owns the objects shared by every screen. The database is made at
// its first use and closed when the scope goes.
class AppScope : public QObject {
    Q_OBJECT
  public:
    explicit AppScope(QObject* parent = nullptr);
    ~AppScope() override;

    // The one database object of this scope (the same object at every call).
    AppDatabase& database();

  private:
    std::unique_ptr<AppDatabase> database_;
};
