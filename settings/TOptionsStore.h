#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// An open key of the advanced options: named values of raw bytes, each with a type. Closed when
// the object goes.
class TOptionsKey {
public:
    enum class TType { Text, Binary };

    virtual ~TOptionsKey() = default;

    // The stored bytes of `name`, whatever type they were stored with; false when the value is
    // missing or holds more than `capacity` bytes.
    virtual bool Query(const char* name, std::vector<uint8_t>& bytes, size_t capacity) = 0;
    // Writes exactly `bytes`; a failed write is not reported.
    virtual void Set(const char* name, TType type, const std::vector<uint8_t>& bytes) = 0;
};

// Where the four advanced options live: the registry key on Windows, the per-user settings
// elsewhere.
class TOptionsStore {
public:
    enum class TAccess { QueryAndSet, SetOnly };

    virtual ~TOptionsStore() = default;

    // The options' key, created when it does not exist yet (`created` tells); null when it can
    // be neither opened nor created.
    virtual std::unique_ptr<TOptionsKey> Open(TAccess access, bool& created) = 0;
};
