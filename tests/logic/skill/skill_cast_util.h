#pragma once
// Small helpers of the cast missiles' tests.

#include <sstream>
#include <string>

namespace casttest {

// The values with single spaces between them, the way the Python reference
// (tools/missile_reference.py) reads its commands and writes its answers.
template <typename... T>
std::string Join(const T&... values)
{
    std::ostringstream s;
    bool first = true;
    ((s << (first ? "" : " ") << values, first = false), ...);
    return s.str();
}

}  // namespace casttest
