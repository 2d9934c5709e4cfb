/*
 * Holds the login start mode in one atomic integer, which any thread may set or read, starting at
 * 0.
 */
#include "login/login_env.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_startMode{0};

} // namespace

void SSetLoginStartMode(int32_t mode) { g_startMode.store(mode); }
int32_t SGetLoginStartMode() { return g_startMode.load(); }
