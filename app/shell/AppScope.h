#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>

#include "shell/Providers.h"

class AppDatabase;
struct AppSettings;

// The root scope of the run: owns the objects shared by every screen. The database is made at
// its first use and closed when the scope goes, after every provider of the scope.
//
// Providers of later subsystems register by a tag type:
//     struct SettingsProviderTag {
//         using Provider = FutureProvider<AppSettings>;
//         static std::unique_ptr<Provider> create(AppScope& scope);
//     };
// and are reached with scope.provider<SettingsProviderTag>(): made at the first call, then kept.
class AppScope : public QObject {
    Q_OBJECT
  public:
    explicit AppScope(QObject* parent = nullptr);
    ~AppScope() override;

    // The one database object of this scope (the same object at every call).
    AppDatabase& database();

    // The data revision: 0 at start, raised by 1 after every successful write.
    StateProvider<std::int64_t>& dataRevision() { return dataRevision_; }

    template <class Tag>
    typename Tag::Provider& provider() {
        const std::type_index key(typeid(Tag));
        auto it = providers_.find(key);
        if (it == providers_.end()) {
            std::unique_ptr<typename Tag::Provider> made = Tag::create(*this);
            it = providers_.emplace(key, std::move(made)).first;
        }
        return static_cast<typename Tag::Provider&>(*it->second);
    }

    // The automatic backup that follows a write when the settings ask for one; the backup
    // subsystem installs it. Without one nothing runs.
    using AfterWriteBackup = std::function<void(AppDatabase&, const AppSettings&)>;
    void setAfterWriteBackup(AfterWriteBackup backup) { afterWriteBackup_ = std::move(backup); }
    const AfterWriteBackup& afterWriteBackup() const { return afterWriteBackup_; }

  private:
    std::unique_ptr<AppDatabase> database_;
    StateProvider<std::int64_t> dataRevision_{0};
    std::map<std::type_index, std::unique_ptr<QObject>> providers_;
    AfterWriteBackup afterWriteBackup_;
};

// The data revision of the scope.
StateProvider<std::int64_t>& dataRevisionProvider(AppScope& scope);

// Adds 1 to the data revision, so every data provider computes again; answers the new value.
std::int64_t bumpDataRevision(AppScope& scope);
