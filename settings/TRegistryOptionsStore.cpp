/*
 * Puts the options store on the registry calls of a TRegistryApi table, so that the same code runs
 * on advapi32 or on a fake table in tests. Open creates or opens the key under the current user
 * with the rights its access asks for. It wraps the handle in a TRegistryKey that passes raw bytes
 * to the query and set calls and closes the handle when destroyed.
 */
#include "settings/TRegistryOptionsStore.h"

using namespace regapi;

namespace {

class TRegistryKey : public TOptionsKey {
public:
    TRegistryKey(const TRegistryApi& api, HKEY key)
        : FApi(api)
        , FKey(key)
    {
    }
    ~TRegistryKey() override { FApi.RegCloseKey(FKey); }
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;

    bool Query(const char* name, std::vector<uint8_t>& bytes, size_t capacity) override
    {
        // The buffer is sized to `capacity` and `size` goes in as its length; on success the call
        // replaces it with the value's byte count.
        bytes.assign(capacity, 0);
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(capacity);
        // A value larger than the buffer fails (ERROR_MORE_DATA) and leaves nothing usable.
        if (FApi.RegQueryValueExA(FKey, name, nullptr, &type, bytes.data(), &size) != kSuccess
            || size > capacity)
            return false;
        // Shrinks to what was stored: a 10-byte text gives 10 bytes.
        bytes.resize(size);
        return true;
    }

    void Set(const char* name, TType type, const std::vector<uint8_t>& bytes) override
    {
        FApi.RegSetValueExA(FKey, name, 0, type == TType::Text ? kRegSz : kRegBinary,
                            bytes.data(), static_cast<DWORD>(bytes.size()));
    }

private:
    // Held by reference, so the table must outlive every key; Win32RegistryApi's static table
    // does.
    const TRegistryApi& FApi;
    HKEY FKey;
};

} // namespace

TRegistryOptionsStore::TRegistryOptionsStore(const TRegistryApi& api, const char* keyPath)
    : FApi(api)
    , FKeyPath(keyPath)
{
}

std::unique_ptr<TOptionsKey> TRegistryOptionsStore::Open(TAccess access, bool& created)
{
    const REGSAM rights =
        access == TAccess::QueryAndSet ? (kKeyQueryValue | kKeySetValue) : kKeySetValue;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (FApi.RegCreateKeyExA(CurrentUser(), FKeyPath, 0, nullptr, kOptionNonVolatile, rights,
                             nullptr, &key, &disposition)
        != kSuccess)
        return nullptr;
    // Opening an existing key gives a disposition other than kCreatedNewKey, so `created` is
    // false.
    created = disposition == kCreatedNewKey;
    return std::make_unique<TRegistryKey>(FApi, key);
}

#ifdef _WIN32
const TRegistryApi& Win32RegistryApi()
{
    static const TRegistryApi api {
        .RegCreateKeyExA = &::RegCreateKeyExA,
        .RegQueryValueExA = &::RegQueryValueExA,
        .RegSetValueExA = &::RegSetValueExA,
        .RegCloseKey = &::RegCloseKey,
    };
    return api;
}
#endif
