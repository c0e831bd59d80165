#pragma once

// The four registry calls of the advanced options, gathered in one table of function pointers.
// On Windows the types are the platform's own and Win32RegistryApi() binds advapi32; elsewhere
// the same names stand for types of the same shape, so that the store's logic builds and runs
// against a fake registry in the tests of any platform.

#ifdef _WIN32
#include <windows.h>
#define BREVON_REGAPI WINAPI
#else
#include <cstdint>
#define BREVON_REGAPI
#endif

namespace regapi {

#ifdef _WIN32

using ::BYTE;
using ::DWORD;
using ::HKEY;
using ::LONG;
using ::LPSECURITY_ATTRIBUTES;
using ::REGSAM;

inline HKEY CurrentUser() { return HKEY_CURRENT_USER; }

constexpr LONG kSuccess = ERROR_SUCCESS;
constexpr DWORD kOptionNonVolatile = REG_OPTION_NON_VOLATILE;
constexpr DWORD kCreatedNewKey = REG_CREATED_NEW_KEY;
constexpr DWORD kOpenedExistingKey = REG_OPENED_EXISTING_KEY;
constexpr REGSAM kKeyQueryValue = KEY_QUERY_VALUE;
constexpr REGSAM kKeySetValue = KEY_SET_VALUE;
constexpr DWORD kRegSz = REG_SZ;
constexpr DWORD kRegBinary = REG_BINARY;
constexpr DWORD kRegDword = REG_DWORD;

#else

// Windows' LONG and DWORD are 32 bits wide on every Windows ABI (LLP64).
using BYTE = uint8_t;
using DWORD = uint32_t;
using LONG = int32_t;
using REGSAM = uint32_t;
using HKEY = struct HKEY__*;
using LPSECURITY_ATTRIBUTES = struct SECURITY_ATTRIBUTES*;

inline HKEY CurrentUser() { return reinterpret_cast<HKEY>(uintptr_t(0x80000001)); }

constexpr LONG kSuccess = 0;
constexpr DWORD kOptionNonVolatile = 0;
constexpr DWORD kCreatedNewKey = 1;
constexpr DWORD kOpenedExistingKey = 2;
constexpr REGSAM kKeyQueryValue = 0x0001;
constexpr REGSAM kKeySetValue = 0x0002;
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;

#endif

} // namespace regapi

// The registry calls of the options store, each with the platform function's own signature.
struct TRegistryApi {
    regapi::LONG(BREVON_REGAPI* RegCreateKeyExA)(regapi::HKEY root, const char* subKey,
                                                 regapi::DWORD reserved, char* keyClass,
                                                 regapi::DWORD options, regapi::REGSAM access,
                                                 regapi::LPSECURITY_ATTRIBUTES security,
                                                 regapi::HKEY* key, regapi::DWORD* disposition);
    regapi::LONG(BREVON_REGAPI* RegQueryValueExA)(regapi::HKEY key, const char* name,
                                                  regapi::DWORD* reserved, regapi::DWORD* type,
                                                  regapi::BYTE* data, regapi::DWORD* size);
    regapi::LONG(BREVON_REGAPI* RegSetValueExA)(regapi::HKEY key, const char* name,
                                                regapi::DWORD reserved, regapi::DWORD type,
                                                const regapi::BYTE* data, regapi::DWORD size);
    regapi::LONG(BREVON_REGAPI* RegCloseKey)(regapi::HKEY key);
};

#ifdef _WIN32
// The table of advapi32's own functions.
const TRegistryApi& Win32RegistryApi();
#endif
