/*
 * Sends each data-read fault line to one process-wide sink, or to standard error when no sink is
 * installed. Also turns a thread's last-error code into a short phrase for such a line. Both
 * platform codes and pack-reader codes are handled, and several codes share one phrase.
 */
#include "pak/data_fault.h"

#include <atomic>
#include <cstdio>

#include "pak/pack_archive.h"
#include "sys/last_error.h"

namespace {

// Held atomically, so a sink installed on one thread is seen whole by a report on another.
std::atomic<SDataFaultSink> g_sink{nullptr};

} // namespace

void SSetDataFaultSink(SDataFaultSink sink) { g_sink.store(sink); }

SDataFaultSink SGetDataFaultSink() { return g_sink.load(); }

void SReportDataFault(const std::string& line)
{
    // The pointer is loaded once, so the sink that is called is the same one that was tested.
    if (SDataFaultSink sink = g_sink.load()) {
        sink(line.c_str());
        return;
    }
    // The flush makes the line appear at once, even if the process ends right after.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

bool SIsMissingFileError(uint32_t code)
{
    // A missing folder counts like a missing file, whether the platform or the pack reader
    // reported it.
    return code == plat::kErrFileNotFound || code == plat::kErrPathNotFound || code == kPakErrNotFound;
}

std::string SDescribeReadError(uint32_t code)
{
    switch (code) {
    case plat::kErrFileNotFound:
    case plat::kErrPathNotFound:
    case kPakErrNotFound:
        return "not found";
    case plat::kErrAccessDenied:
        return "permission denied (or not a regular file)";
    case plat::kErrTooManyOpenFiles:
        return "too many open files";
    case plat::kErrNotEnoughMemory:
    case kPakErrNoMemory:
        return "out of memory";
    case plat::kErrReadFault:
        return "read error";
    case plat::kErrHandleEof:
    case kPakErrShortRead:
        return "shorter than it claims (truncated)";
    case kPakErrBadArchive:
        return "damaged pack (no header, or its tables lie past the end of the file: truncated?)";
    case kPakErrNotSupported:
        return "damaged pack (header size, version, sector size or member flags not supported)";
    case kPakErrReadFailed:
        return "damaged data (reading, deciphering or unpacking failed)";
    case kPakErrTruncatedTable:
        return "damaged pack (a table is cut short: truncated?)";
    // Both the pack reader's and the platform's invalid-argument codes read as a bad path.
    case kPakErrInvalidArgument:
    case plat::kErrInvalidParameter:
        return "invalid path";
    default:
        // Any other code is shown by its number; for example, code 1234 gives "error 1234".
        return "error " + std::to_string(code);
    }
}
