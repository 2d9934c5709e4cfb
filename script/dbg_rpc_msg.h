#pragma once
// A remote call of the script debugger under construction: byte 0, the call
// name, a zero byte, then tagged arguments (script/tagged_args.h), all in
// one packet of at most 4,096 bytes.
#include <cstddef>
#include <cstdint>

class IScriptDbgNetConnection;

class SDbgRpcMsg {
public:
    static constexpr size_t kCapacity = 4096;
    static constexpr size_t kMaxName = 255;

    SDbgRpcMsg() = default;
    SDbgRpcMsg(const SDbgRpcMsg&) = delete;
    SDbgRpcMsg& operator=(const SDbgRpcMsg&) = delete;

    // Starts a call to `name` for `connection` (may be null: Send then
    // fails). A null name or one longer than 255 characters is refused: no
    // argument fits and the call cannot be sent.
    bool Begin(IScriptDbgNetConnection* connection, const char* name);

    // Each writer appends one tagged value whole, or nothing. A value that
    // does not fit marks the call as incomplete: it is then never sent, so
    // the receiver never sees a call with arguments missing.
    bool PutInt(int32_t value);
    bool PutUInt(uint32_t value);
    bool PutFloat(float value);
    // Texts up to 65,535 bytes (the length field has 16 bits).
    bool PutString(const char* text);
    bool PutString(const char* text, size_t length);
    bool BeginTable();
    bool PutNil();

    // Sends the packet as one frame; false when the name was refused, an
    // argument did not fit, there is no connection or the send failed.
    bool Send();

    // The bytes of the packet so far.
    const uint8_t* Data() const { return m_buf; }
    size_t Length() const { return m_used; }
    // Free bytes for arguments.
    size_t Room() const { return m_ok ? kCapacity - m_used : 0; }
    bool IsComplete() const { return m_ok; }

    // The longest text that a call with this name and one string argument
    // can carry.
    static size_t MaxSingleString(size_t nameLength)
    {
        return kCapacity - (1 + nameLength + 1) - 4;
    }

private:
    bool Reserve(size_t n);

    IScriptDbgNetConnection* m_conn = nullptr;
    uint8_t m_buf[kCapacity] = {};
    size_t m_used = 0;
    bool m_ok = false;
};
