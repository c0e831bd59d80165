#pragma once

#include "settings/TOptionsStore.h"
#include "settings/TRegistryApi.h"

// The advanced options in the registry key Software\Korvel\Brevon\OpcionesAvanzadas of the
// current user, through the Win32 calls of a TRegistryApi: texts as REG_SZ and SerialComm as
// REG_BINARY, each of exactly the bytes given, so that the values stay as other tools and
// earlier installations wrote and read them. Qt's own registry format would turn them into
// other types.
class TRegistryOptionsStore : public TOptionsStore {
public:
    static constexpr const char* kKeyPath = "Software\\Korvel\\Brevon\\OpcionesAvanzadas";

    // `api` must outlive the store and the keys it opens. `keyPath` below HKEY_CURRENT_USER:
    // another one only for tests on a real registry, which must not touch the user's options.
    explicit TRegistryOptionsStore(const TRegistryApi& api, const char* keyPath = kKeyPath);
#ifdef _WIN32
    TRegistryOptionsStore() : TRegistryOptionsStore(Win32RegistryApi()) {}
#endif

    std::unique_ptr<TOptionsKey> Open(TAccess access, bool& created) override;

private:
    const TRegistryApi& FApi;
    const char* FKeyPath;
};
