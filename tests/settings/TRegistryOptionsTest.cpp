/*
 * Tests TOpcionesAvanzadas over TRegistryOptionsStore without a real registry. The store calls
 * through kFakeApi, a TRegistryApi table whose four free functions act on, and record every call
 * in, the TFakeRegistry that gRegistry points to. The fixture points gRegistry at its own registry
 * in SetUp and clears it in TearDown, so the fakes work only while a test runs. The load table
 * sets what the key holds and compares the options read, the names queried and the values written
 * back; other tests cover access rights, saving through SetLangCode, a key that cannot be opened,
 * and the datalog folder. On Windows one test repeats a first run and a save on the real registry.
 */
#include "settings/TOpcionesAvanzadas.h"
#include "settings/TRegistryOptionsStore.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// The advanced options in the registry, on a fake registry behind the same table of calls that
// binds advapi32 on Windows: the read order and its stop at the first failure, the raw bytes
// and types of every value written, and every key opened closed once.
namespace {

using namespace regapi;
using TBytes = std::vector<uint8_t>;

// Returned by the fakes: not found for a value the key lacks, access denied when creation is made
// to fail, and more data when the caller's buffer is smaller than the value.
constexpr LONG kFileNotFound = 2;   // ERROR_FILE_NOT_FOUND
constexpr LONG kAccessDenied = 5;   // ERROR_ACCESS_DENIED
constexpr LONG kMoreData = 234;     // ERROR_MORE_DATA

// A value as the registry keeps it, type and raw bytes; the defaulted == lets whole maps of values
// be compared in one EXPECT_EQ.
struct TValue {
    DWORD type;
    TBytes bytes;
    bool operator==(const TValue&) const = default;
};
using TValues = std::map<std::string, TValue>;

// The characters of s without a terminating zero: Bytes(kIn) is 6 bytes, far shorter than a stored
// field.
TBytes Bytes(const std::string& s)
{
    return TBytes(s.begin(), s.end());
}

// The stored form of a text: the text, then zero bytes up to 256.
TValue Field(const std::string& text)
{
    // A field of zeros first, then the text copied over its start, so Field("es") is the 2 letters
    // followed by zeros to kTextFieldSize.
    TBytes field(TOpcionesAvanzadas::kTextFieldSize, 0);
    std::memcpy(field.data(), text.data(), text.size());
    return { kRegSz, field };
}

// Least significant byte first: Le32(7) is 07 00 00 00 and Le32(-1) is FF FF FF FF, both typed
// REG_BINARY.
TValue Le32(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    return { kRegBinary, { uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
                           uint8_t(bits >> 24) } };
}

// The four values as the options object writes them.
TValues Written(const std::string& in, const std::string& out, int32_t serialComm,
                const std::string& langCode)
{
    // The tests compare whole maps against this, so a value written with any other size or type,
    // or any extra value, fails.
    return { { "PathEntrada", Field(in) },
             { "PathSalida", Field(out) },
             { "SerialComm", Le32(serialComm) },
             { "LangCode", Field(langCode) } };
}

// The order in which the options are read and written; queries and sets are compared against it
// element by element.
const std::vector<std::string> kAllFour { "PathEntrada", "PathSalida", "SerialComm",
                                          "LangCode" };

// HKEY_CURRENT_USER with the options' key, or without it.
struct TFakeRegistry {
    // Setting this false makes the next create report a new key, and that create then marks the
    // key as existing, so a second create in the same test reports an existing one.
    bool keyExists = true;
    bool createFails = false;
    TValues values;

    std::vector<REGSAM> opens;            // the access asked by each RegCreateKeyExA
    std::vector<std::string> queries;     // value names, in order
    std::vector<std::string> sets;
    // Unexpected arguments are collected here instead of failing at once, and
    // ExpectEveryKeyClosedOnce checks them at the end of the test.
    std::vector<std::string> argumentFaults;
    std::set<HKEY> live;                  // keys open now
    int closes = 0;
    int strayCloses = 0;                  // closes of keys not open
    // The rights each handle was opened with, so every query and write can be checked against
    // them.
    std::map<HKEY, REGSAM> access;

    void Check(bool ok, const std::string& what)
    {
        if (!ok)
            argumentFaults.push_back(what);
    }
};

TFakeRegistry* gRegistry = nullptr; // the platform functions are plain functions: they find it

// Records the rights asked for and checks the arguments. On success it hands out a handle not used
// before, marks it open with those rights and reports whether the key existed; with createFails
// set it returns access denied and opens nothing.
LONG FakeCreateKey(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                   REGSAM rights, LPSECURITY_ATTRIBUTES security, HKEY* key, DWORD* disposition)
{
    TFakeRegistry& r = *gRegistry;
    r.opens.push_back(rights);
    r.Check(root == CurrentUser(), "a root other than HKEY_CURRENT_USER");
    r.Check(std::string(subKey) == "Software\\Korvel\\Brevon\\OpcionesAvanzadas", "key path");
    r.Check(reserved == 0 && !keyClass && !security, "RegCreateKeyExA: reserved, class, security");
    r.Check(options == kOptionNonVolatile, "a volatile key");
    r.Check(disposition != nullptr, "no disposition asked");
    if (r.createFails)
        return kAccessDenied;
    // Static, so handles keep growing across tests and no handle value is handed out twice in one
    // process.
    static uintptr_t next = 0x1000;
    *key = reinterpret_cast<HKEY>(next += 0x10);
    r.live.insert(*key);
    r.access[*key] = rights;
    *disposition = r.keyExists ? kOpenedExistingKey : kCreatedNewKey;
    r.keyExists = true;
    return kSuccess;
}

// Answers the way RegQueryValueExA does: not found for an unknown name, or kMoreData plus the
// needed size when *size is too small, or else a copy of the bytes with *size set to their count.
// For example, a 257-byte value read with *size 256 returns kMoreData and sets *size to 257.
LONG FakeQueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                    DWORD* size)
{
    TFakeRegistry& r = *gRegistry;
    r.queries.push_back(name);
    r.Check(r.live.count(key) == 1, "a query on a closed key");
    r.Check((r.access[key] & kKeyQueryValue) != 0, "a query without query access");
    r.Check(!reserved && data && size, "RegQueryValueExA arguments");
    const auto found = r.values.find(name);
    if (found == r.values.end())
        return kFileNotFound;
    const TBytes& bytes = found->second.bytes;
    // The type is reported whenever it is asked for, even when the data then does not fit.
    if (type)
        *type = found->second.type;
    if (*size < bytes.size()) {
        *size = DWORD(bytes.size());
        return kMoreData;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    *size = DWORD(bytes.size());
    return kSuccess;
}

// Keeps exactly size bytes under the given name and type, replacing any earlier value, and records
// the name so the order of writes can be compared.
LONG FakeSetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                  DWORD size)
{
    TFakeRegistry& r = *gRegistry;
    r.sets.push_back(name);
    r.Check(r.live.count(key) == 1, "a write on a closed key");
    r.Check((r.access[key] & kKeySetValue) != 0, "a write without set access");
    r.Check(reserved == 0, "RegSetValueExA reserved");
    r.values[name] = { type, TBytes(data, data + size) };
    return kSuccess;
}

// Counts every close; closing a handle that is not open counts as stray, which is how a double
// close or a close after a failed create shows up.
LONG FakeCloseKey(HKEY key)
{
    TFakeRegistry& r = *gRegistry;
    ++r.closes;
    if (r.live.erase(key) == 0)
        ++r.strayCloses;
    return kSuccess;
}

// Designated initializers bind each fake to its slot in the table the store calls through; the
// real test on Windows passes Win32RegistryApi() instead.
constexpr TRegistryApi kFakeApi {
    .RegCreateKeyExA = FakeCreateKey,
    .RegQueryValueExA = FakeQueryValue,
    .RegSetValueExA = FakeSetValue,
    .RegCloseKey = FakeCloseKey,
};

class RegistryOptions : public ::testing::Test {
protected:
    // The fakes are free functions, so gRegistry must point at this fixture's registry before any
    // Load.
    void SetUp() override { gRegistry = &registry; }
    void TearDown() override { gRegistry = nullptr; }

    // The options on the fake registry; the datalog folder in a file of its own.
    std::unique_ptr<TOpcionesAvanzadas> Load()
    {
        // Building the options reads the key at once, since tests check the queries right after
        // Load; the settings file sits in the fixture's temporary folder, so every Load in one
        // test shares it.
        return std::make_unique<TOpcionesAvanzadas>(
            std::make_unique<TRegistryOptionsStore>(kFakeApi),
            dir.filePath(QStringLiteral("Brevon.conf")));
    }

    // Checks the whole test's bookkeeping: no handle still open, no close of a handle that was not
    // open, and no call with unexpected arguments.
    void ExpectEveryKeyClosedOnce()
    {
        EXPECT_TRUE(registry.live.empty()) << "a key was left open";
        EXPECT_EQ(registry.strayCloses, 0) << "a key was closed twice";
        EXPECT_TRUE(registry.argumentFaults.empty()) << registry.argumentFaults.front();
    }

    QTemporaryDir dir;
    TFakeRegistry registry;
};

void ExpectOptions(const TOpcionesAvanzadas& options, const std::string& in,
                   const std::string& out, int32_t serialComm, const std::string& langCode)
{
    EXPECT_EQ(options.PathEntrada().toStdString(), in);
    EXPECT_EQ(options.PathSalida().toStdString(), out);
    EXPECT_EQ(options.SerialComm(), serialComm);
    EXPECT_EQ(options.LangCode().toStdString(), langCode);
}

// The expected options after a first run or a read that stopped; kIn and kOut differ from them, so
// a value taken from the key can be told apart from a default.
const std::string kDefaultIn = "M:\\RUVEZIZA\\ES_IN\\";
const std::string kDefaultOut = "M:\\RUVEZIZA\\ES_OUT\\";
const std::string kIn = "C:\\in\\";
const std::string kOut = "C:\\out\\";

// One load case: whether the key exists, what it holds, the names expected to be queried, the four
// options expected after loading, and whether loading wrote all four back.
struct TLoadRow {
    const char* name;
    bool keyExists;
    TValues stored;
    std::vector<std::string> queries; // the values read, in order, up to the one that failed
    std::string in;                   // the options after loading
    std::string out;
    int32_t serialComm;
    std::string langCode;
    bool rewritten;                   // all four written back; otherwise nothing is written
};

// gtest prints a row through this, so failure messages show the row's name instead of its raw
// bytes.
void PrintTo(const TLoadRow& row, std::ostream* os)
{
    *os << row.name;
}

class RegistryLoad : public RegistryOptions, public ::testing::WithParamInterface<TLoadRow> {};

TEST_P(RegistryLoad, ReadsInOrderAndStopsAtTheFirstFailure)
{
    const TLoadRow& row = GetParam();
    registry.keyExists = row.keyExists;
    registry.values = row.stored;

    const auto options = Load();

    ExpectOptions(*options, row.in, row.out, row.serialComm, row.langCode);
    EXPECT_EQ(registry.queries, row.queries);
    // A rewrite must be all four values, in kAllFour's order and in the stored form of the
    // expected options; otherwise the key must be left exactly as it was.
    if (row.rewritten) {
        EXPECT_EQ(registry.sets, kAllFour) << "all four, in their order";
        EXPECT_EQ(registry.values, Written(row.in, row.out, row.serialComm, row.langCode))
            << "REG_SZ of 256 bytes for each text, REG_BINARY of 4 for SerialComm";
    } else {
        EXPECT_TRUE(registry.sets.empty());
        EXPECT_EQ(registry.values, row.stored);
    }
    ExpectEveryKeyClosedOnce();
}

// Queries expected when reading stops at that value: for example, when PathSalida is missing,
// reading stops after two queries and SerialComm and LangCode are never asked for.
const std::vector<std::string> kUpToPathEntrada { "PathEntrada" };
const std::vector<std::string> kUpToPathSalida { "PathEntrada", "PathSalida" };
const std::vector<std::string> kUpToSerialComm { "PathEntrada", "PathSalida", "SerialComm" };

// A full key: PathEntrada as its bare 6 bytes without padding, which the reader has to accept, the
// others as full fields, and SerialComm 7 unless given.
TValues AllFour(int32_t serialComm = 7)
{
    return { { "PathEntrada", { kRegSz, Bytes(kIn) } },
             { "PathSalida", Field(kOut) },
             { "SerialComm", Le32(serialComm) },
             { "LangCode", Field("es") } };
}

// Takes the map by value and returns the changed copy, so a row can be built from AllFour() in one
// expression; With below does the same.
TValues Without(TValues values, const char* name)
{
    values.erase(name);
    return values;
}

TValues With(TValues values, const char* name, TValue value)
{
    values[name] = std::move(value);
    return values;
}

// Read from the rows: a value that is missing or longer than a field stops reading there. That
// value and every later one stay at their defaults, and nothing is written back; for LangCode,
// only LangCode itself falls back. SerialComm 23 is kept, while 24 and -1 become 0 and make all
// four be written back. A REG_DWORD or a short binary fills SerialComm's low bytes, binary text is
// read as text, and a text ends at its first zero or after 255 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, RegistryLoad,
    ::testing::Values(
        TLoadRow { "FirstRunCreatesTheKeyWithTheDefaults", false, {}, {}, kDefaultIn,
                   kDefaultOut, 0, "", true },
        TLoadRow { "AllFour", true, AllFour(), kAllFour, kIn, kOut, 7, "es", false },
        TLoadRow { "PathEntradaMissingStopsAtOnce", true, Without(AllFour(), "PathEntrada"),
                   kUpToPathEntrada, kDefaultIn, kDefaultOut, 0, "", false },
        TLoadRow { "PathSalidaMissing", true, Without(AllFour(), "PathSalida"),
                   kUpToPathSalida, kIn, kDefaultOut, 0, "", false },
        TLoadRow { "SerialCommMissing", true, Without(AllFour(), "SerialComm"),
                   kUpToSerialComm, kIn, kOut, 0, "", false },
        TLoadRow { "LangCodeMissing", true, Without(AllFour(), "LangCode"), kAllFour, kIn,
                   kOut, 7, "", false },
        TLoadRow { "PathEntradaOf257BytesStopsAtOnce", true,
                   With(AllFour(), "PathEntrada", { kRegSz, TBytes(257, 'A') }),
                   kUpToPathEntrada, kDefaultIn, kDefaultOut, 0, "", false },
        TLoadRow { "PathSalidaOf257BytesStopsThere", true,
                   With(AllFour(), "PathSalida", { kRegSz, TBytes(257, 'A') }), kUpToPathSalida,
                   kIn, kDefaultOut, 0, "", false },
        TLoadRow { "SerialCommOf5BytesStopsThere", true,
                   With(AllFour(), "SerialComm", { kRegBinary, { 5, 0, 0, 0, 0 } }),
                   kUpToSerialComm, kIn, kOut, 0, "", false },
        TLoadRow { "LangCodeOf257BytesIsNotTaken", true,
                   With(AllFour(), "LangCode", { kRegSz, TBytes(257, 'e') }), kAllFour, kIn,
                   kOut, 7, "", false },
        TLoadRow { "SerialCommAsDwordIsReadAsItIs", true,
                   With(AllFour(), "SerialComm", { kRegDword, { 9, 0, 0, 0 } }), kAllFour, kIn,
                   kOut, 9, "es", false },
        TLoadRow { "ShortSerialCommFillsItsLowBytes", true,
                   With(AllFour(), "SerialComm", { kRegBinary, { 5 } }), kAllFour, kIn, kOut, 5,
                   "es", false },
        TLoadRow { "TextStoredAsBinaryIsReadAsText", true,
                   With(AllFour(), "PathSalida", { kRegBinary, Bytes("D:\\bin\\") }), kAllFour,
                   kIn, "D:\\bin\\", 7, "es", false },
        TLoadRow { "TextOf256BytesWithoutZeroKeeps255", true,
                   With(AllFour(), "PathEntrada", { kRegSz, TBytes(256, 'A') }), kAllFour,
                   std::string(255, 'A'), kOut, 7, "es", false },
        TLoadRow { "TextEndsAtItsFirstZero", true,
                   With(AllFour(), "LangCode", { kRegSz, Bytes(std::string("en\0xx", 5)) }),
                   kAllFour, kIn, kOut, 7, "en", false },
        TLoadRow { "SerialComm23IsKept", true, AllFour(23), kAllFour, kIn, kOut, 23, "es",
                   false },
        TLoadRow { "SerialComm24IsResetAndAllFourWrittenBack", true, AllFour(24), kAllFour, kIn,
                   kOut, 0, "es", true },
        TLoadRow { "SerialCommMinus1IsResetAndAllFourWrittenBack", true, AllFour(-1), kAllFour,
                   kIn, kOut, 0, "es", true }),
    [](const ::testing::TestParamInfo<TLoadRow>& info) { return std::string(info.param.name); });

TEST_F(RegistryOptions, OpensWithQueryAndSetAccessThenWritesWithSetAccessOnly)
{
    // Because SerialComm 24 makes loading write back, two opens show: the load asks for query and
    // set rights together, and the write opens again with set rights only.
    registry.values = AllFour(24); // out of range: written back at start-up
    const auto options = Load();
    EXPECT_EQ(registry.opens,
              (std::vector<REGSAM> { kKeyQueryValue | kKeySetValue, kKeySetValue }));
    ExpectEveryKeyClosedOnce();
}

// Picking a language writes all four values; the next run reads the raw bytes back unchanged.
TEST_F(RegistryOptions, SetLangCodeWritesAllFourAndTheNextRunReadsThemBack)
{
    // With LangCode missing, the other three are read and nothing is written, so the only writes
    // in this test come from SetLangCode.
    registry.values = Without(AllFour(9), "LangCode");
    auto options = Load();
    ASSERT_TRUE(registry.sets.empty());

    options->SetLangCode(QStringLiteral("es"));

    EXPECT_EQ(registry.sets, kAllFour);
    // The three unchanged options are written in their stored form: PathEntrada, stored as 6 bare
    // bytes, comes back as a full zero-padded field.
    EXPECT_EQ(registry.values, Written(kIn, kOut, 9, "es"));
    EXPECT_EQ(registry.opens.back(), kKeySetValue);

    // Clearing the records lets the second Load be checked on its own, while the values map stays
    // as the next run's key.
    registry.queries.clear();
    registry.sets.clear();
    options = Load();
    ExpectOptions(*options, kIn, kOut, 9, "es");
    EXPECT_EQ(registry.queries, kAllFour);
    EXPECT_TRUE(registry.sets.empty());
    ExpectEveryKeyClosedOnce();
}

TEST_F(RegistryOptions, AKeyThatCannotBeOpenedKeepsTheOptionsInMemory)
{
    // Every create fails, so neither the load nor the save gets a handle: there are no queries, no
    // writes and nothing to close.
    registry.createFails = true;
    const auto options = Load();
    ExpectOptions(*options, kDefaultIn, kDefaultOut, 0, "");

    options->SetLangCode(QStringLiteral("es"));

    // The option still takes the new language in memory even though saving it reached no key.
    EXPECT_EQ(options->LangCode(), QStringLiteral("es"));
    EXPECT_EQ(registry.opens.size(), 2u) << "loading and saving each tried to open the key";
    EXPECT_TRUE(registry.queries.empty());
    EXPECT_TRUE(registry.sets.empty());
    ExpectEveryKeyClosedOnce();
}

// What Brevon keeps beyond the four options stays in its settings, out of the key.
TEST_F(RegistryOptions, TheDatalogFolderStaysOutOfTheKey)
{
    registry.values = AllFour();
    auto options = Load();

    options->SetDatalogFolder(QStringLiteral("C:/registros"));

    // The datalog folder goes to the settings file rather than the key, so the registry sees no
    // write and the file gets no OpcionesAvanzadas group.
    EXPECT_TRUE(registry.sets.empty());
    EXPECT_EQ(registry.values, AllFour());
    QSettings settings(dir.filePath(QStringLiteral("Brevon.conf")), QSettings::IniFormat);
    EXPECT_FALSE(settings.childGroups().contains(QStringLiteral("OpcionesAvanzadas")));
    // A fresh Load reads the folder back from the same settings file.
    options = Load();
    EXPECT_EQ(options->DatalogFolder(), QStringLiteral("C:/registros"));
}

#ifdef _WIN32
// The real registry, below a key of the test's own: the values as RegQueryValueExA gives them
// back, raw, and a value deleted behind the program's back stopping the next run's reading.
TEST(RealRegistry, ValuesReadBackRawWithRegQueryValueEx)
{
    // The process id in the path keeps concurrent runs on separate keys, and the parent is deleted
    // as a whole at the end.
    const std::string parent =
        "Software\\Korvel\\BrevonTest\\" + std::to_string(GetCurrentProcessId());
    const std::string path = parent + "\\OpcionesAvanzadas";
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath(QStringLiteral("Brevon.conf"));
    // Each load builds options on the real API, with this test's key path instead of the one the
    // fake checks.
    const auto load = [&] {
        return std::make_unique<TOpcionesAvanzadas>(
            std::make_unique<TRegistryOptionsStore>(Win32RegistryApi(), path.c_str()),
            settingsFile);
    };
    // Reads the four values back with the plain API and skips any that is absent, so the result
    // compares directly with Written; a key that cannot be opened gives an empty map.
    const auto stored = [&] {
        TValues values;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key)
            != ERROR_SUCCESS)
            return values;
        for (const std::string& name : kAllFour) {
            DWORD type = 0;
            // 1024 bytes is enough for a full text field; size then shrinks to the byte count
            // actually returned.
            DWORD size = 1024;
            TBytes bytes(size);
            if (RegQueryValueExA(key, name.c_str(), nullptr, &type, bytes.data(), &size)
                == ERROR_SUCCESS) {
                bytes.resize(size);
                values[name] = { type, bytes };
            }
        }
        RegCloseKey(key);
        return values;
    };

    auto options = load(); // first run: the key is created with the defaults
    EXPECT_EQ(stored(), Written(kDefaultIn, kDefaultOut, 0, ""));
    options->SetLangCode(QStringLiteral("es"));
    EXPECT_EQ(stored(), Written(kDefaultIn, kDefaultOut, 0, "es"));
    ExpectOptions(*load(), kDefaultIn, kDefaultOut, 0, "es");

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    // With PathSalida deleted behind the options' back, the next load stops there, and the
    // expectation shows LangCode back at its default as well.
    RegDeleteValueA(key, "PathSalida");
    RegCloseKey(key);
    ExpectOptions(*load(), kDefaultIn, kDefaultOut, 0, "");

    RegDeleteTreeA(HKEY_CURRENT_USER, parent.c_str());
}
#endif

} // namespace
