#pragma once

#include "settings/TOptionsStore.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <cstdint>
#include <memory>

// The advanced options, kept per user: on Windows the registry key
// Software\Korvel\Brevon\OpcionesAvanzadas, written with the registry calls themselves
// (TRegistryOptionsStore); elsewhere the group "OpcionesAvanzadas" of Qt's per-user settings of
// organisation "Korvel", application "Brevon". Loaded once by the constructor. Only LangCode is
// used by the program; the other three are carried along unchanged.
//
// Stored values: "PathEntrada", "PathSalida" and "LangCode" as 256 bytes each (the text, a zero
// byte, zero bytes up to 256; REG_SZ in the registry) and "SerialComm" as 4 bytes, little-endian
// (REG_BINARY).
//
// Reading takes a value's bytes whatever type it was stored with and stops at the first value
// that is missing or too large for its field; the values after it keep their defaults. A text
// is used up to its first zero byte; a text of 256 bytes without one loses its last byte (a field
// holds at most 255 bytes). A SerialComm shorter than 4 bytes fills its low bytes.
//
// What Brevon keeps beyond these four (the datalog folder) stays in Qt's per-user settings on
// every platform.
//
// Failures are silent: options that cannot be read keep their defaults, writes that fail are
// lost. Used on the user-interface thread only.
class TOpcionesAvanzadas {
public:
    static constexpr int kTextFieldSize = 256;
    static constexpr int kMaxTextLength = kTextFieldSize - 1;

    // The per-user store.
    TOpcionesAvanzadas();
    // Everything in the settings file `fileName` (tests use a temporary one).
    explicit TOpcionesAvanzadas(const QString& fileName,
                                QSettings::Format format = QSettings::IniFormat);
    // The four options in `store`, the rest in the settings file `fileName`, or in the per-user
    // settings when it is empty.
    TOpcionesAvanzadas(std::unique_ptr<TOptionsStore> store, const QString& fileName,
                       QSettings::Format format = QSettings::IniFormat);
    ~TOpcionesAvanzadas();

    int32_t SerialComm() const { return serialComm_; }
    QString PathEntrada() const { return QString::fromLocal8Bit(pathEntrada_); }
    QString PathSalida() const { return QString::fromLocal8Bit(pathSalida_); }
    // The language the user chose; empty until one was chosen.
    QString LangCode() const { return QString::fromLocal8Bit(langCode_); }

    // Stores a new language code, cut to 255 bytes (up to a zero byte, like any text), and
    // writes all four options at once.
    void SetLangCode(const QString& code);

    // The folder the last datalog was recorded into; empty until one was. Kept beside the four
    // options above, in the group "Datalog" as text, and written at once.
    QString DatalogFolder() const { return datalogFolder_; }
    void SetDatalogFolder(const QString& folder);

    // The vehicle chosen for the history (its id in the history), 0 for none. Kept in the
    // group "History", written at once.
    int64_t VehicleId() const { return vehicleId_; }
    void SetVehicleId(int64_t id);

    // Sets the defaults and reads the stored options; on the first run (an empty group) writes
    // the defaults, and writes all four back when a stored SerialComm was out of range.
    void LoadOptions();
    // Writes all four options; nothing when the store cannot be written.
    void SaveOptions();

private:
    std::unique_ptr<QSettings> OpenSettings(const char* group) const;
    void SetDefaults();
    // Resets a SerialComm outside 0 to 23 to 0; true when it did.
    bool CheckSerialComm();
    void WriteOptionValues(TOptionsKey& key) const;

    QString fileName_;                      // empty: the per-user settings
    QSettings::Format format_ = QSettings::NativeFormat;
    std::unique_ptr<TOptionsStore> store_;  // where the four options live

    int32_t serialComm_ = 0;                // serial port setting, 0 to 23
    QByteArray pathEntrada_;                // input folder, at most 255 bytes, no zero byte
    QByteArray pathSalida_;                 // output folder, likewise
    QByteArray langCode_;                   // chosen language code, likewise
    QString datalogFolder_;                 // where the last recording went
    int64_t vehicleId_ = 0;                 // the history's chosen vehicle
};
