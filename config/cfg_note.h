#pragma once
#include <string>

// A table's note for a file it cannot read: "cannot read PATH", with ": WHY"
// when a reason is given (built piece by piece: GCC 12 takes a whole-string
// concatenation of a temporary for an overflow).
std::string SCannotReadNote(const char* path, const char* why = nullptr);
