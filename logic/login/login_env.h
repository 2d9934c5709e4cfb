#pragma once
#include <cstdint>

// Process-wide facts of the login flow that the application sets at start-up.

// The start mode the client was launched in (0 normal, 2 web, ...). In web
// mode the login scene plays the web variants of its movie and frames and
// keeps the role-creation models in place. Read and written from any thread.
inline constexpr int32_t kLoginStartModeWeb = 2;
void SSetLoginStartMode(int32_t mode);
int32_t SGetLoginStartMode();
