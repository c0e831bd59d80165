/*
 * Tests how TOpcionesAvanzadas loads, checks and writes back its four values, PathEntrada,
 * PathSalida, SerialComm and LangCode, kept as raw bytes in the OpcionesAvanzadas group of a
 * settings store, plus a separate datalog folder. Each test builds a TStore, an INI file in its
 * own temporary folder, seeds it through QSettings and constructs the options object on that path.
 * It then compares the accessors and the store's contents with the byte form that Field and Le32
 * build. The load rows show when reading stops, when SerialComm is reset to 0 and all four are
 * written back, and when the store is left as it was.
 */
#include "settings/TOpcionesAvanzadas.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <map>
#include <ostream>

namespace {

// The options hold these paths after a first run, and keep them for any value that reading never
// reached.
const QByteArray kDefaultIn = "M:\\RUVEZIZA\\ES_IN\\";
const QByteArray kDefaultOut = "M:\\RUVEZIZA\\ES_OUT\\";

// The stored form of a text: the text, then zero bytes up to 256.
QByteArray Field(const QByteArray& text)
{
    // The test of the first run checks this size as 256 bytes per text value; the text's bytes
    // overwrite the start and the rest stay zero.
    QByteArray field(TOpcionesAvanzadas::kTextFieldSize, '\0');
    field.replace(0, text.size(), text);
    return field;
}

QByteArray Le32(int32_t value)
{
    // The cast keeps the two's-complement bits, and the loop stores them low byte first: Le32(7)
    // gives 07 00 00 00 and Le32(-1) gives four FF bytes.
    const auto bits = static_cast<uint32_t>(value);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

// The values of the options group, by name, as the store gives them back.
using TStored = std::map<QString, QVariant>;

// A settings file in a temporary folder.
class TStore {
public:
    // The same file name on every call, so the QSettings objects here and the options object under
    // test all share one file for the life of the TStore.
    QString Path() const { return dir_.filePath(QStringLiteral("Brevon.conf")); }

    void Write(const TStored& values) const
    {
        // The QSettings object writes its values out when destroyed at the end of this method, so
        // the file is complete before the options object opens it.
        QSettings settings(Path(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("OpcionesAvanzadas"));
        for (const auto& [name, value] : values)
            settings.setValue(name, value);
    }

    TStored Read() const
    {
        // A fresh QSettings object reads whatever the options object last wrote; only the keys of
        // the options group are collected.
        QSettings settings(Path(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("OpcionesAvanzadas"));
        TStored values;
        for (const QString& name : settings.childKeys())
            values[name] = settings.value(name);
        return values;
    }

private:
    QTemporaryDir dir_;
};

// The four values as written by the options object.
TStored Written(const QByteArray& in, const QByteArray& out, int32_t serialComm,
                const QByteArray& langCode)
{
    // These are the four values in the form the options object writes: three full-width text
    // fields and SerialComm as four little-endian bytes.
    return {{"PathEntrada", Field(in)},
            {"PathSalida", Field(out)},
            {"SerialComm", Le32(serialComm)},
            {"LangCode", Field(langCode)}};
}

void ExpectOptions(const TOpcionesAvanzadas& options, const QByteArray& in, const QByteArray& out,
                   int32_t serialComm, const QByteArray& langCode)
{
    // The accessors are expected to turn the stored bytes into text in the local 8-bit encoding.
    EXPECT_EQ(options.PathEntrada(), QString::fromLocal8Bit(in));
    EXPECT_EQ(options.PathSalida(), QString::fromLocal8Bit(out));
    EXPECT_EQ(options.SerialComm(), serialComm);
    EXPECT_EQ(options.LangCode(), QString::fromLocal8Bit(langCode));
}

TEST(TOpcionesAvanzadas, FirstRunCreatesTheValuesWithTheDefaults)
{
    TStore store;
    const TOpcionesAvanzadas options(store.Path());

    ExpectOptions(options, kDefaultIn, kDefaultOut, 0, "");
    const TStored stored = store.Read();
    // On a first run all four values are created in the store, not only kept in memory.
    EXPECT_EQ(stored, Written(kDefaultIn, kDefaultOut, 0, ""));
    for (const char* name : {"PathEntrada", "PathSalida", "LangCode"})
        EXPECT_EQ(stored.at(name).toByteArray().size(), 256) << name;
    EXPECT_EQ(stored.at("SerialComm").toByteArray().size(), 4);
}

struct TLoadRow {
    const char* name;
    TStored stored;
    QByteArray in;           // the options expected after loading
    QByteArray out;
    int32_t serialComm;
    QByteArray langCode;
    // When false, the store must equal the seeded values exactly, so any write by the options
    // object would fail the check.
    bool rewritten;          // all four written back; otherwise the store is left as it was
};

void PrintTo(const TLoadRow& row, std::ostream* os)
{
    *os << row.name;
}

class TOpcionesAvanzadasLoad : public testing::TestWithParam<TLoadRow> {};

TEST_P(TOpcionesAvanzadasLoad, ReadsTheStoredValues)
{
    const TLoadRow& row = GetParam();
    TStore store;
    store.Write(row.stored);

    const TOpcionesAvanzadas options(store.Path());

    ExpectOptions(options, row.in, row.out, row.serialComm, row.langCode);
    // In the rows PathEntrada is mostly stored as the short kIn, so any write-back would change it
    // into Field(kIn) and show up here.
    EXPECT_EQ(store.Read(),
              row.rewritten ? Written(row.in, row.out, row.serialComm, row.langCode) : row.stored);
}

// A first value stored short, without its zero bytes, shows whether the values were written back.
const QByteArray kIn = "C:\\in\\";
const QByteArray kOut = "C:\\out\\";

// The rows show that SerialComm 23 is kept while 24 and -1 are reset to 0 and all four are written
// back, LangCode as an empty field when it was absent. A missing LangCode alone is fine, but a
// missing PathSalida stops the reading there, so later values keep their defaults. A text over 256
// bytes or a SerialComm over 4 bytes also stops it, while one byte fills SerialComm's low byte.
// Texts end at their first zero, 256 bytes without one keep 255, and plain strings are read too.
INSTANTIATE_TEST_SUITE_P(
    Rows, TOpcionesAvanzadasLoad,
    testing::Values(
        TLoadRow{"AllFour",
                 {{"PathEntrada", kIn}, {"PathSalida", Field(kOut)}, {"SerialComm", Le32(7)},
                  {"LangCode", Field("es")}},
                 kIn, kOut, 7, "es", false},
        TLoadRow{"SerialComm23IsKept",
                 {{"PathEntrada", kIn}, {"PathSalida", kOut}, {"SerialComm", Le32(23)},
                  {"LangCode", Field("es")}},
                 kIn, kOut, 23, "es", false},
        TLoadRow{"SerialComm24IsResetAndWrittenBack",
                 {{"PathEntrada", kIn}, {"PathSalida", kOut}, {"SerialComm", Le32(24)},
                  {"LangCode", Field("es")}},
                 kIn, kOut, 0, "es", true},
        TLoadRow{"SerialCommMinus1IsResetAndWrittenBack",
                 {{"PathEntrada", kIn}, {"PathSalida", kOut},
                  {"SerialComm", QByteArray("\xFF\xFF\xFF\xFF", 4)}, {"LangCode", Field("en")}},
                 kIn, kOut, 0, "en", true},
        TLoadRow{"ResetWithoutLangCodeWritesItEmpty",
                 {{"PathEntrada", kIn}, {"PathSalida", kOut}, {"SerialComm", Le32(100)}},
                 kIn, kOut, 0, "", true},
        TLoadRow{"WithoutLangCode",
                 {{"PathEntrada", kIn}, {"PathSalida", kOut}, {"SerialComm", Le32(5)}},
                 kIn, kOut, 5, "", false},
        TLoadRow{"MissingPathSalidaStopsTheReading",
                 {{"PathEntrada", kIn}, {"SerialComm", Le32(5)}, {"LangCode", Field("es")}},
                 kIn, kDefaultOut, 0, "", false},
        TLoadRow{"PathEntradaOver256BytesStopsAtOnce",
                 {{"PathEntrada", QByteArray(257, 'A')}, {"PathSalida", kOut},
                  {"SerialComm", Le32(5)}, {"LangCode", Field("es")}},
                 kDefaultIn, kDefaultOut, 0, "", false},
        TLoadRow{"SerialCommOver4BytesStopsTheReading",
                 {{"PathEntrada", kIn}, {"PathSalida", kOut},
                  {"SerialComm", QByteArray("\x05\0\0\0\0", 5)}, {"LangCode", Field("es")}},
                 kIn, kOut, 0, "", false},
        TLoadRow{"ShortSerialCommFillsItsLowBytes",
                 {{"PathEntrada", kIn}, {"PathSalida", kOut}, {"SerialComm", QByteArray("\x05")},
                  {"LangCode", Field("es")}},
                 kIn, kOut, 5, "es", false},
        TLoadRow{"TextEndsAtItsFirstZero",
                 {{"PathEntrada", QByteArray("C:\\a\0junk", 9)}, {"PathSalida", kOut},
                  {"SerialComm", Le32(1)}, {"LangCode", Field("es")}},
                 "C:\\a", kOut, 1, "es", false},
        TLoadRow{"Text256BytesWithoutZeroKeeps255",
                 {{"PathEntrada", QByteArray(256, 'A')}, {"PathSalida", kOut},
                  {"SerialComm", Le32(1)}, {"LangCode", Field("es")}},
                 QByteArray(255, 'A'), kOut, 1, "es", false},
        TLoadRow{"ValuesStoredAsStrings",
                 {{"PathEntrada", QStringLiteral("D:\\plain\\")}, {"PathSalida", kOut},
                  {"SerialComm", Le32(2)}, {"LangCode", QStringLiteral("en")}},
                 "D:\\plain\\", kOut, 2, "en", false}),
    [](const testing::TestParamInfo<TLoadRow>& info) { return info.param.name; });

TEST(TOpcionesAvanzadas, SetLangCodeWritesAllFourValues)
{
    TStore store;
    // The store starts without LangCode, so the write-back below also shows that the short
    // PathEntrada becomes a full-width field.
    store.Write({{"PathEntrada", kIn}, {"PathSalida", kOut}, {"SerialComm", Le32(9)}});
    TOpcionesAvanzadas options(store.Path());

    options.SetLangCode(QStringLiteral("es"));

    ExpectOptions(options, kIn, kOut, 9, "es");
    EXPECT_EQ(store.Read(), Written(kIn, kOut, 9, "es"));

    // The same code again writes the same four values once more.
    options.SetLangCode(QStringLiteral("es"));
    EXPECT_EQ(store.Read(), Written(kIn, kOut, 9, "es"));
}

TEST(TOpcionesAvanzadas, SetLangCodeCutsALongCodeTo255Bytes)
{
    TStore store;
    TOpcionesAvanzadas options(store.Path());

    options.SetLangCode(QString(300, u'x'));

    // 300 characters become 255, which leaves the last of the 256 stored bytes zero, as in Field.
    EXPECT_EQ(options.LangCode(), QString(255, u'x'));
    EXPECT_EQ(store.Read().at("LangCode").toByteArray(), Field(QByteArray(255, 'x')));
    // Read back by the next run.
    EXPECT_EQ(TOpcionesAvanzadas(store.Path()).LangCode(), QString(255, u'x'));
}

TEST(TOpcionesAvanzadas, AStoreThatCannotBeWrittenKeepsTheOptionsInMemory)
{
    QTemporaryDir dir;
    // A settings file below a plain file can be neither read nor created.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = blocker + QStringLiteral("/Brevon.conf");

    TOpcionesAvanzadas options(path);
    // The failed read leaves the defaults in memory.
    ExpectOptions(options, kDefaultIn, kDefaultOut, 0, "");

    options.SetLangCode(QStringLiteral("es"));
    EXPECT_EQ(options.LangCode(), QStringLiteral("es"));
    // The new code holds in memory even though nothing could be written.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TOpcionesAvanzadas, ThePerUserStoreIsKorvelBrevon)
{
    // Points the per-user store of this test process at a temporary folder.
    QTemporaryDir dir;
    // Both user-scope formats are pointed at the temporary folder, so the default-constructed
    // options do not touch the real per-user store outside Windows.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());

    TOpcionesAvanzadas options;
    options.SetLangCode(QStringLiteral("en"));

#ifdef Q_OS_WIN
    // On Windows the options are the registry key's own values: LangCode a REG_SZ of 256 bytes.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Korvel\\Brevon\\OpcionesAvanzadas", 0,
                            KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    // The 512-byte buffer is larger than the 256-byte value; on return size holds the number of
    // bytes actually read.
    QByteArray value(512, '\0');
    DWORD type = 0;
    DWORD size = DWORD(value.size());
    EXPECT_EQ(RegQueryValueExA(key, "LangCode", nullptr, &type,
                               reinterpret_cast<BYTE*>(value.data()), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // Only the bytes read are compared, and they must equal the full zero-padded 256-byte field.
    EXPECT_EQ(value.left(qsizetype(size)), Field("en"));
#else
    QSettings settings(QStringLiteral("Korvel"), QStringLiteral("Brevon"));
    settings.beginGroup(QStringLiteral("OpcionesAvanzadas"));
    EXPECT_EQ(settings.value(QStringLiteral("LangCode")).toByteArray(), Field("en"));
    // Outside Windows the per-user store is a file below the folder set above.
    EXPECT_TRUE(settings.fileName().startsWith(dir.path())) << settings.fileName().toStdString();
#endif
}

} // namespace

// The last recording's folder is read back by the next run and leaves the four options alone.
TEST(TOpcionesAvanzadas, TheDatalogFolderIsKeptForTheNextRun)
{
    TStore store;
    TOpcionesAvanzadas options(store.Path());
    EXPECT_TRUE(options.DatalogFolder().isEmpty());
    // The folder has non-ASCII characters and is longer than 256 characters, and is expected back
    // whole, unlike the fixed-width text fields.
    const QString folder = QStringLiteral("/home/installer/registros ñ/") + QString(300, u'x');

    options.SetDatalogFolder(folder);

    EXPECT_EQ(options.DatalogFolder(), folder);
    // The four options are stored exactly as the first run wrote them, so setting the folder
    // changed none of them.
    EXPECT_EQ(store.Read(), Written(kDefaultIn, kDefaultOut, 0, ""));
    const TOpcionesAvanzadas next(store.Path());
    EXPECT_EQ(next.DatalogFolder(), folder);
    // The next run reads back both the folder and the untouched defaults.
    ExpectOptions(next, kDefaultIn, kDefaultOut, 0, "");
}
