#pragma once
// The battle race in the player tests' core: the tournament settings from
// INI text, the module published as BRMgr, the local player in the game, a
// settable time in UTC, message 143 built byte by byte, and the system
// messages shown by their string ids.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "config/quiz_race_tables.h"
#include "player/player.h"
#include "task/battle_race.h"
#include "task/result_msg.h"
#include "tests/logic/player/request_log.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/codec_peer.h"

namespace brtest {

using playertest::Bytes;

// 2024-06-03 is a Monday; times are UTC (the fixture sets TZ).
inline int64_t Monday(int h, int m) { return SDateTime{2024, 6, 3, h, m, 0, 0}.ToTime(); }

// Little-endian message builder.
struct Msg {
    Bytes b;
    explicit Msg(uint8_t sub) : b{kMsgBattleRace, sub} {}
    Msg& U8(uint32_t v)
    {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Msg& U16(uint32_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Msg& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Msg& Text(const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
};

inline Msg& RaceSide(Msg& m, uint32_t prof, uint32_t base)
{
    return m.U8(prof).U32(base).U8(2).U32(base + 1).U32(base + 2).U32(base + 3).U32(base + 4);
}

class RaceWorld : public playertest::PlayerRequests {
protected:
    // The tests read local times in a zone of their own; the previous one comes back.
    std::optional<zktest::ScopedTimeZone> tz;

    void SetUp() override
    {
        tz.emplace("UTC");
        PlayerRequests::SetUp();
        ASSERT_EQ(initOk, 1);
        PrepareScripts();
        for (int32_t code = 0; code < kResultMsgCount; ++code)
            playertest::Strings()[SGetResultMsgId(code)] = "s" + std::to_string(SGetResultMsgId(code));
        InstallCfg(Settings());
        mgr = std::make_unique<SBattleRaceMgr>();
        ASSERT_TRUE(mgr->Init());
        Send(EnterGame(77, "Hero"));
        me = SGetMe();
        ASSERT_NE(me, nullptr);
        SetTime(StartTime());
        ClearRaised();
        Sent();
    }
    void TearDown() override
    {
        mgr.reset();
        SGetClientCfgList().m_fixed[SCfgSlotOf("BattleRaceCfg")] = nullptr;
        cfgReader.reset();
        cfg.reset();
        PlayerRequests::TearDown();
        tz.reset();
    }
    // What the scripts need before the module starts.
    virtual void PrepareScripts() {}
    virtual std::string Settings() const = 0;
    virtual int64_t StartTime() const = 0;

    void InstallCfg(const std::string& text)
    {
        SGetClientCfgList().m_fixed[SCfgSlotOf("BattleRaceCfg")] = nullptr;
        cfgReader.reset();
        cfg = cfgtest::ParseIni(gBattleRaceCfgCreator, text);
        ASSERT_TRUE(cfg);
        cfgReader.reset(new playertest::TableReader(cfg.get()));
        SGetClientCfgList().m_fixed[SCfgSlotOf("BattleRaceCfg")] = cfgReader.get();
    }
    void SetTime(int64_t t)
    {
        plat::SetTestClock(10000, t);
        core->UpdateClock();
    }
    int Apply(const Bytes& m) { return worldtest::SendExact(*mgr, m); }
    // The texts of the system messages shown ("s<string id>") since the last
    // call.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        for (const std::string& e : Raised())
            if (e.rfind("OnPlayerEvent.RuntimeMessage ", 0) == 0)
                out.push_back(e.substr(29, e.find(' ', 29) - 29));
        ClearRaised();
        return out;
    }

    struct ReaderRelease {
        void operator()(ILogicCfgReader* r) const { r->Release(); }
    };
    cfgtest::TablePtr cfg;
    std::unique_ptr<ILogicCfgReader, ReaderRelease> cfgReader;
    std::unique_ptr<SBattleRaceMgr> mgr;
    SPlayer* me = nullptr;
};

}  // namespace brtest
