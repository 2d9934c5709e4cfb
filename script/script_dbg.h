#pragma once
#include <cstdint>
#include <string>

#include "base/zenkar.h"

class IScriptEnv;

// Decides whether a remote debugger may log in.
class IScriptDbgLoginChecker {
public:
    // Non-zero accepts. Both texts are at most 63 characters.
    virtual int CheckLogin(const char* user, const char* password) = 0;
protected:
    ~IScriptDbgLoginChecker() = default;
};

// The remote script debugger server: a TCP listener and a worker thread that
// let a debugger log in, list the registered script environments and attach
// to one; from then on that environment's debug hooker serves the debugger.
// Created dormant: nothing listens and no thread runs until a host calls
// Start. The last Release stops it; environments leave (AttachDebugger with
// null) before it goes, or are detached by it when it goes first (on the
// thread that owns them).
class IScriptRemoteDbgSvr : public IZenkar {
public:
    // The checker stays the caller's and must outlive the server's running.
    virtual void SetLoginChecker(IScriptDbgLoginChecker* checker) = 0;
    // Listens on the dotted IPv4 address (null or "": 127.0.0.1, the
    // machine itself) and the port (0: a free port) and starts the worker.
    // True at once when already running; false without a login checker or
    // when the address cannot be bound.
    virtual bool Start(const char* address, uint16_t port) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;

    // The id given to the environment; its hooker is installed at once.
    virtual int32_t RegisterEnv(IScriptEnv* env) = 0;
    // Removes the entry and its hooker.
    virtual void UnregisterEnv(int32_t envId) = 0;
    // Frees the environment for another debugger (its debugger went away).
    virtual void ClearRemoteUser(int32_t envId) = 0;

    // The port listened on while running, else 0.
    virtual uint16_t GetListenPort() = 0;
};

// A server that is not running, or null.
IScriptRemoteDbgSvr* SCreateScriptRemoteDbgSvr();

// A login checker for one user name and password. Both are compared in
// constant time over their whole 64-byte fields, so the time a refusal takes
// tells nothing about how much of either matched.
class SScriptDbgPasswordChecker final : public IScriptDbgLoginChecker {
public:
    SScriptDbgPasswordChecker(const char* user, const char* password);
    ~SScriptDbgPasswordChecker();
    SScriptDbgPasswordChecker(const SScriptDbgPasswordChecker&) = delete;
    SScriptDbgPasswordChecker& operator=(const SScriptDbgPasswordChecker&) = delete;

    int CheckLogin(const char* user, const char* password) override;

private:
    unsigned char m_user[64] = {};
    unsigned char m_password[64] = {};
    bool m_valid = false;
};
