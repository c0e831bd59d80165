#pragma once

#include <zip.h>

class QIODevice;

// Where libzip writes an archive: an open device (the temporary file of TUserFile::Replace),
// written from its start, with the seeks back libzip makes to complete each member's header.
// It holds no archive to read: an archive opened on it starts empty. Committing or rolling
// back is left to whoever owns the device.
class TZipDeviceSink {
public:
    explicit TZipDeviceSink(QIODevice& device);
    TZipDeviceSink(const TZipDeviceSink&) = delete;
    TZipDeviceSink& operator=(const TZipDeviceSink&) = delete;
    ~TZipDeviceSink();

    // A new libzip source on this sink, for zip_open_from_source; nullptr with `error` set
    // when libzip could not make one. The sink must outlive the source.
    zip_source_t* Source(zip_error_t* error);

private:
    static zip_int64_t Callback(void* sink, void* data, zip_uint64_t length, zip_source_cmd_t cmd);
    zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t cmd);

    QIODevice& FDevice;
    zip_error_t FError; // of the last command that failed
};
