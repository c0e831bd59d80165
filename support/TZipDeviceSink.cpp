/*
 * Adapts a QIODevice to libzip's function-source protocol for writing only. Callback turns
 * libzip's user-data pointer back into the sink, and Command answers each command. Reading
 * commands describe an empty archive, writes and write seeks go straight to the device, and any
 * failure is stored in FError for libzip to fetch through ZIP_SOURCE_ERROR.
 */
#include "support/TZipDeviceSink.h"

#include <QIODevice>

#include <cerrno>

TZipDeviceSink::TZipDeviceSink(QIODevice& device)
    : FDevice(device)
{
    zip_error_init(&FError);
}

TZipDeviceSink::~TZipDeviceSink()
{
    zip_error_fini(&FError);
}

zip_source_t* TZipDeviceSink::Source(zip_error_t* error)
{
    // this is the user data libzip passes back to Callback, so the sink must not be destroyed
    // while the source exists.
    return zip_source_function_create(&TZipDeviceSink::Callback, this, error);
}

zip_int64_t TZipDeviceSink::Callback(void* sink, void* data, zip_uint64_t length,
                                     zip_source_cmd_t cmd)
{
    return static_cast<TZipDeviceSink*>(sink)->Command(data, length, cmd);
}

zip_int64_t TZipDeviceSink::Command(void* data, zip_uint64_t length, zip_source_cmd_t cmd)
{
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        // libzip writes an archive only on a source that can be read and seeked too.
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    // Read, the sink is an empty file: libzip opens it before it starts a new archive there.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_TELL:
        // Reads yield 0 bytes and tell reports 0, which matches the stat of size 0.
        return 0;
    case ZIP_SOURCE_SEEK:
        // The offset is computed against a position and size of 0, so only a seek to offset 0
        // succeeds.
        return zip_source_seek_compute_offset(0, 0, data, length, &FError) == 0 ? 0 : -1;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &FError);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->valid |= ZIP_STAT_SIZE;
        // A known size of 0 is what makes libzip treat the source as an empty archive.
        stat->size = 0;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&FError, data, length);
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        return 0;
    case ZIP_SOURCE_WRITE: {
        // errno is cleared so the error recorded below does not carry a value left by an earlier
        // call.
        errno = 0;
        const qint64 written = FDevice.write(static_cast<const char*>(data), qint64(length));
        if (written != qint64(length)) {
            zip_error_set(&FError, ZIP_ER_WRITE, errno);
            return -1;
        }
        return written;
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        // The target comes from the device's current position and size, e.g. SEEK_END with offset
        // 0 gives the device's size.
        const zip_int64_t to = zip_source_seek_compute_offset(
            zip_uint64_t(FDevice.pos()), zip_uint64_t(FDevice.size()), data, length, &FError);
        if (to < 0)
            return -1;
        if (!FDevice.seek(to)) {
            zip_error_set(&FError, ZIP_ER_SEEK, errno);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return FDevice.pos();
    // Any other command is recorded as unsupported and fails.
    default:
        zip_error_set(&FError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}
