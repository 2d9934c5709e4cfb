#pragma once
#include <cstdint>
#include <string>

// Failures to read the game's data: a pack, the pack list, a configuration
// table, a start-up INI file or a resource bundle. The reader that knows the
// path reports each one as a line that names the file (and, for a table, the
// row and column of a refused value), so a user learns which file to mend.
//
// A line goes to the sink the application installs (its game log and
// standard error); without a sink it goes to standard error alone.

using SDataFaultSink = void (*)(const char* line);
void SSetDataFaultSink(SDataFaultSink sink);
SDataFaultSink SGetDataFaultSink();

void SReportDataFault(const std::string& line);

// What a failed open or read of the pack file object, an archive or a loose
// file means, from the thread's last error (plat::GetLastError) after it:
// "not found", "damaged pack (...)", "permission denied", ...
std::string SDescribeReadError(uint32_t code);
// True for a last error that says the file (or its folder) is not there:
// for an optional file no fault.
bool SIsMissingFileError(uint32_t code);
