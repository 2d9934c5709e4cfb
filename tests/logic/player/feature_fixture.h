#pragma once
// What the player feature tests share: requests caught on a recording
// connection, INI tables installed into the core's reader block, and a
// fixed time zone.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "core/net_client.h"
#include "core/rpc_msg.h"
#include "tests/logic/player/player_test_util.h"

#include "tests/support/fakes/recording_connection.h"

namespace playertest {

// A named request as sent: its name and its argument bytes.
struct SentRequest {
    std::string name;
    Bytes args;
};

class RecordingConnection final : public zktest::RecordingConnection {
public:
    int32_t Send(const void* data, uint32_t length) override
    {
        const auto* p = static_cast<const uint8_t*>(data);
        if (length < kRpcHeaderBytes)
            return 0;
        SentRequest r;
        r.name = std::string(reinterpret_cast<const char*>(p + 1), strnlen(reinterpret_cast<const char*>(p + 1), 32));
        r.args.assign(p + kRpcHeaderBytes, p + length);
        sent.push_back(r);
        return zktest::RecordingConnection::Send(data, length);
    }

    std::vector<SentRequest> sent;
};

inline RecordingConnection*& CurrentRecorder()
{
    static RecordingConnection* recorder = nullptr;
    return recorder;
}
inline IConnection* RecorderSource() { return CurrentRecorder(); }

// 'i' then the little-endian value, as the request carries an integer.
inline Bytes IntArg(int32_t v)
{
    Bytes b{'i', 0, 0, 0, 0};
    StoreLe32(b.data() + 1, static_cast<uint32_t>(v));
    return b;
}
inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The player core with "Hero" in the game, requests recorded and the time
// zone fixed at UTC+3 (no daylight saving), so local dates differ from UTC.
class ZonedFeatureCore : public PlayerCore {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (m_hadTz)
            m_oldTz = tz;
        setenv("TZ", "XST-3", 1);
        tzset();
        PlayerCore::SetUp();
        ASSERT_EQ(initOk, 1);
        Enter();
        me = SGetMe();
        CurrentRecorder() = &connection;
        SSetRequestConnectionSource(RecorderSource);
    }
    void TearDown() override
    {
        SSetRequestConnectionSource(nullptr);
        CurrentRecorder() = nullptr;
        PlayerCore::TearDown();
        for (ILogicCfgReader* r : m_iniReaders)
            r->Release();
        m_iniReaders.clear();
        m_iniTables.clear();
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Loads a table into a fixed slot of the reader block (SCfgSlotOf).
    bool InstallIni(int32_t slot, ILogicCfgCreator& creator, const std::string& text)
    {
        cfgtest::TablePtr table = cfgtest::ParseIni(creator, text);
        if (table == nullptr)
            return false;
        auto* reader = new TableReader(table.get());
        m_iniTables.push_back(std::move(table));
        m_iniReaders.push_back(reader);
        SGetClientCfgList().m_fixed[slot] = reader;
        return true;
    }
    bool InstallFixed(int32_t slot, STabConfigCreator& creator, const std::vector<cfgtest::Row>& rows)
    {
        return InstallTable(&SGetClientCfgList().m_fixed[slot], creator,
                            cfgtest::TabText(creator, rows));
    }
    std::vector<std::string> SentNames() const
    {
        std::vector<std::string> names;
        for (const SentRequest& r : connection.sent)
            names.push_back(r.name);
        return names;
    }

    SPlayer* me = nullptr;
    RecordingConnection connection;

private:
    std::vector<cfgtest::TablePtr> m_iniTables;
    std::vector<ILogicCfgReader*> m_iniReaders;
    bool m_hadTz = false;
    std::string m_oldTz;
};

} // namespace playertest
