/*
 * Keeps four options (two folders, a serial port setting and the language code) in a
 * TOptionsStore, which is the registry store on Windows and a QSettings group elsewhere, and keeps
 * the datalog folder and the vehicle id in QSettings groups of their own. Every constructor ends
 * in LoadOptions: it sets the defaults, reads the two QSettings values, then opens the store's
 * key, writes the defaults into a newly created key or else reads the four values in order. Texts
 * travel as fixed 256-byte fields through FieldText and FieldBytes, and SerialComm as 4
 * little-endian bytes. Each setter writes at once.
 */
#include "settings/TOpcionesAvanzadas.h"

#ifdef _WIN32
#include "settings/TRegistryOptionsStore.h"
#endif

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kOrganisation = "Korvel";
constexpr const char* kApplication = "Brevon";
constexpr const char* kGroup = "OpcionesAvanzadas";
constexpr const char* kDatalogGroup = "Datalog";
constexpr const char* kDatalogFolderName = "Folder";
constexpr const char* kHistoryGroup = "History";
constexpr const char* kVehicleName = "Vehicle";

constexpr const char* kPathEntradaName = "PathEntrada";
constexpr const char* kPathSalidaName = "PathSalida";
constexpr const char* kSerialCommName = "SerialComm";
constexpr const char* kLangCodeName = "LangCode";

constexpr const char* kDefaultPathEntrada = "M:\\RUVEZIZA\\ES_IN\\";
constexpr const char* kDefaultPathSalida = "M:\\RUVEZIZA\\ES_OUT\\";
constexpr int kSerialCommSize = 4;
constexpr int32_t kSerialCommMax = 23;

// What a 256-byte field keeps of `bytes`: up to the first zero byte, at most 255 bytes.
QByteArray FieldText(const QByteArray& bytes)
{
    // No zero byte means the whole buffer counts, then the 255-byte cap applies: a 256-byte field
    // without a zero byte keeps bytes 0 to 254 and loses the last.
    const qsizetype zero = bytes.indexOf('\0');
    const qsizetype end = zero < 0 ? bytes.size() : zero;
    return bytes.left(std::min<qsizetype>(end, TOpcionesAvanzadas::kMaxTextLength));
}

// The stored form of a text: the text, then zero bytes up to 256.
std::vector<uint8_t> FieldBytes(const QByteArray& text)
{
    // Callers pass at most 255 bytes (FieldText results or the short defaults), so the copy fits
    // and at least one zero byte ends the field.
    std::vector<uint8_t> field(TOpcionesAvanzadas::kTextFieldSize, 0);
    std::memcpy(field.data(), text.constData(), static_cast<size_t>(text.size()));
    return field;
}

bool ReadText(TOptionsKey& key, const char* name, QByteArray& field)
{
    std::vector<uint8_t> bytes;
    // A stored value longer than 256 bytes fails here, and `field` keeps whatever it held, the
    // default during LoadOptions.
    if (!key.Query(name, bytes, TOpcionesAvanzadas::kTextFieldSize))
        return false;
    field = FieldText(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size())));
    return true;
}

bool ReadSerialComm(TOptionsKey& key, int32_t& value)
{
    std::vector<uint8_t> bytes;
    if (!key.Query(kSerialCommName, bytes, kSerialCommSize))
        return false;
    // Zero-filled first, so a shorter value fills only the low bytes: the two bytes 01 02 read as
    // 0x0201, that is 513.
    std::array<uchar, kSerialCommSize> littleEndian{};
    // An empty value has no bytes to copy (and no buffer to copy them from).
    if (!bytes.empty())
        std::memcpy(littleEndian.data(), bytes.data(), bytes.size());
    value = qFromLittleEndian<int32_t>(littleEndian.data());
    return true;
}

// The options group of a QSettings store; a group without any value is a key not created yet.
class TSettingsKey : public TOptionsKey {
public:
    // Takes a QSettings already inside the options group; the key lives as long as this object.
    explicit TSettingsKey(std::unique_ptr<QSettings> settings)
        : settings_(std::move(settings))
    {
    }
    ~TSettingsKey() override { settings_->sync(); } // the result is not examined

    bool Query(const char* name, std::vector<uint8_t>& bytes, size_t capacity) override
    {
        // An invalid QVariant means the name is absent from the group.
        const QVariant value = settings_->value(QLatin1StringView(name));
        if (!value.isValid())
            return false;
        // The bytes whatever type the store gives the value back as.
        const QByteArray stored = value.typeId() == QMetaType::QByteArray
            ? value.toByteArray()
            : value.toString().toLocal8Bit();
        // Same rule as the registry key: a value larger than `capacity` is refused outright rather
        // than cut.
        if (static_cast<size_t>(stored.size()) > capacity)
            return false;
        bytes.assign(stored.constBegin(), stored.constEnd());
        return true;
    }

    // The type has no meaning here; every value is stored as a QByteArray, which Query then gets
    // back unchanged.
    void Set(const char* name, TType /*type*/, const std::vector<uint8_t>& bytes) override
    {
        settings_->setValue(QLatin1StringView(name),
                            QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())));
    }

private:
    std::unique_ptr<QSettings> settings_;
};

class TSettingsOptionsStore : public TOptionsStore {
public:
    TSettingsOptionsStore(QString fileName, QSettings::Format format)
        : fileName_(std::move(fileName))
        , format_(format)
    {
    }

    std::unique_ptr<TOptionsKey> Open(TAccess access, bool& created) override
    {
        // An empty file name selects the per-user settings, as in OpenSettings.
        auto settings = fileName_.isEmpty()
            ? std::make_unique<QSettings>(QString::fromLatin1(kOrganisation),
                                          QString::fromLatin1(kApplication))
            : std::make_unique<QSettings>(fileName_, format_);
        settings->beginGroup(QLatin1StringView(kGroup));
        // QueryAndSet only needs a settings object that loaded without error; SetOnly needs one
        // that can be written.
        const bool usable = access == TAccess::QueryAndSet
            ? settings->status() == QSettings::NoError
            : settings->isWritable();
        if (!usable)
            return nullptr;
        // A group with no values at all counts as newly created, so an emptied group is treated as
        // a first run and gets the defaults again.
        created = settings->childKeys().isEmpty();
        return std::make_unique<TSettingsKey>(std::move(settings));
    }

private:
    QString fileName_;
    QSettings::Format format_;
};

// The per-user store of the four options on this platform.
std::unique_ptr<TOptionsStore> PerUserStore()
{
#ifdef _WIN32
    return std::make_unique<TRegistryOptionsStore>();
#else
    return std::make_unique<TSettingsOptionsStore>(QString(), QSettings::NativeFormat);
#endif
}

} // namespace

// No file name, so the datalog folder and vehicle id also go to the per-user settings.
TOpcionesAvanzadas::TOpcionesAvanzadas()
    : store_(PerUserStore())
{
    LoadOptions();
}

TOpcionesAvanzadas::TOpcionesAvanzadas(const QString& fileName, QSettings::Format format)
    : fileName_(fileName)
    , format_(format)
    , store_(std::make_unique<TSettingsOptionsStore>(fileName, format))
{
    LoadOptions();
}

TOpcionesAvanzadas::TOpcionesAvanzadas(std::unique_ptr<TOptionsStore> store,
                                       const QString& fileName, QSettings::Format format)
    : fileName_(fileName)
    , format_(fileName.isEmpty() ? QSettings::NativeFormat : format)
    , store_(std::move(store))
{
    LoadOptions();
}

TOpcionesAvanzadas::~TOpcionesAvanzadas() = default;

std::unique_ptr<QSettings> TOpcionesAvanzadas::OpenSettings(const char* group) const
{
    // A fresh QSettings on each call, owned by the caller and entered into `group`.
    auto settings = fileName_.isEmpty()
        ? std::make_unique<QSettings>(QString::fromLatin1(kOrganisation),
                                      QString::fromLatin1(kApplication))
        : std::make_unique<QSettings>(fileName_, format_);
    settings->beginGroup(QLatin1StringView(group));
    return settings;
}

void TOpcionesAvanzadas::SetDefaults()
{
    serialComm_ = 0;
    pathEntrada_ = kDefaultPathEntrada;
    pathSalida_ = kDefaultPathSalida;
    langCode_.clear();
}

void TOpcionesAvanzadas::LoadOptions()
{
    // Defaults come first so that any value that is missing, or not read because an earlier one
    // failed, keeps its default.
    SetDefaults();
    // A missing datalog folder reads as an empty string and a missing vehicle as 0.
    datalogFolder_ =
        OpenSettings(kDatalogGroup)->value(QLatin1StringView(kDatalogFolderName)).toString();
    vehicleId_ = OpenSettings(kHistoryGroup)->value(QLatin1StringView(kVehicleName)).toLongLong();
    {
        bool created = false;
        if (const std::unique_ptr<TOptionsKey> key =
                store_->Open(TOptionsStore::TAccess::QueryAndSet, created)) {
            if (created) {
                // First run: the options are created with their defaults.
                CheckSerialComm();
                // The defaults go into the same key just opened; returning here skips the range
                // check below, which the defaults already pass.
                WriteOptionValues(*key);
                return;
            }
            // Reading stops at the first value that is missing or too large.
            ReadText(*key, kPathEntradaName, pathEntrada_)
                && ReadText(*key, kPathSalidaName, pathSalida_)
                && ReadSerialComm(*key, serialComm_)
                && ReadText(*key, kLangCodeName, langCode_);
        }
    }
    // Reached after the block has closed the first key, so SaveOptions opens its own; also reached
    // when the key could not be opened, with SerialComm at its default 0 and so nothing written. A
    // stored 30 becomes 0 and all four values are written back.
    if (CheckSerialComm())
        SaveOptions();
}

bool TOpcionesAvanzadas::CheckSerialComm()
{
    // 0 and 23 are kept; -1 or 24 become 0 with a true result.
    if (serialComm_ >= 0 && serialComm_ <= kSerialCommMax)
        return false;
    serialComm_ = 0;
    return true;
}

void TOpcionesAvanzadas::SaveOptions()
{
    bool created = false;
    // SetOnly asks for write access only; whether the key was new is not used.
    if (const std::unique_ptr<TOptionsKey> key =
            store_->Open(TOptionsStore::TAccess::SetOnly, created))
        WriteOptionValues(*key);
}

// The four values in their order; the results of the writes are not examined.
void TOpcionesAvanzadas::WriteOptionValues(TOptionsKey& key) const
{
    std::vector<uint8_t> serialComm(kSerialCommSize, 0);
    // The value 5 becomes the bytes 05 00 00 00.
    qToLittleEndian<int32_t>(serialComm_, serialComm.data());
    key.Set(kPathEntradaName, TOptionsKey::TType::Text, FieldBytes(pathEntrada_));
    key.Set(kPathSalidaName, TOptionsKey::TType::Text, FieldBytes(pathSalida_));
    key.Set(kSerialCommName, TOptionsKey::TType::Binary, serialComm);
    key.Set(kLangCodeName, TOptionsKey::TType::Text, FieldBytes(langCode_));
}

void TOpcionesAvanzadas::SetLangCode(const QString& code)
{
    // Cut like a stored text: at the first zero byte, then to 255 bytes, so a 300-byte code keeps
    // its first 255.
    langCode_ = FieldText(code.toLocal8Bit());
    CheckSerialComm();
    // The language alone changed, but all four values are written again.
    SaveOptions();
}

void TOpcionesAvanzadas::SetDatalogFolder(const QString& folder)
{
    // The value in memory changes even when the settings cannot be written; the stored one then
    // stays as it was.
    datalogFolder_ = folder;
    const std::unique_ptr<QSettings> store = OpenSettings(kDatalogGroup);
    if (!store->isWritable())
        return;
    store->setValue(QLatin1StringView(kDatalogFolderName), folder);
    store->sync();
}

void TOpcionesAvanzadas::SetVehicleId(int64_t id)
{
    vehicleId_ = id;
    const std::unique_ptr<QSettings> store = OpenSettings(kHistoryGroup);
    if (!store->isWritable())
        return;
    // Stored as a 64-bit integer so that large ids keep their value.
    store->setValue(QLatin1StringView(kVehicleName), qint64(id));
    store->sync();
}
