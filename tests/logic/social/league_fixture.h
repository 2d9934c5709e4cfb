#pragma once
// What the league tests share: the player core with "Hero" in the game and a
// league module initialised on it, the league events and the chat lines
// logged, messages 134 built by the Python peer, the text filter and the
// league tables installed for the test.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/league_tables.h"
#include "config/text_filter.h"
#include "social/league_mgr.h"
#include "social/player_league.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace leaguetest {

using activitytest::Bytes;
using Lines = std::vector<std::string>;

// Messages 134 built by the peer from their JSON form (one a line).
inline std::vector<Bytes> Peer(std::vector<std::string> json)
{
    for (std::string& j : json)
        std::replace(j.begin(), j.end(), '\n', ' ');
    return worldtest::EncodeWithPeer("league_codec.py", "league", json);
}
// One message; the tests build the same messages many times, so each text
// goes to the peer once.
inline Bytes Peer1(const std::string& json)
{
    static std::map<std::string, Bytes> built;
    auto it = built.find(json);
    if (it == built.end())
        it = built.emplace(json, Peer({json}).at(0)).first;
    return it->second;
}

class LeagueCore : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        tolua_usertype(L(), "SLeagueMgr");
        tolua_usertype(L(), "SLeagueObj");
        // OnLeagueEnv and the chat events show as "Table.Name arg ...".
        Lua("local function logger(t) return setmetatable({}, { __index = function(_, name)\n"
            "  return function(...)\n"
            "    local p = { t .. '.' .. name }\n"
            "    for i = 1, select('#', ...) do p[#p + 1] = tostring((select(i, ...))) end\n"
            "    events[#events + 1] = table.concat(p, ' ') end end }) end\n"
            "OnLeagueEnv = logger('OnLeagueEnv')\nOnChatEvent = logger('OnChatEvent')");
        mgr = std::make_unique<SLeagueMgr>();
        ASSERT_TRUE(mgr->Init());
        EXPECT_EQ(LuaText("LeagueMgr ~= nil"), "true");
        // The local player's membership points to the module's object.
        me->GetLeague().Init(0);
        ClearRaised();
    }
    void TearDown() override
    {
        mgr.reset();
        SGetClientCfgList().m_fixed[SCfgSlotOf(kTextFilterName)] = nullptr;
        if (m_filterReader != nullptr)
            m_filterReader->Release();
        m_filter.reset();
        ActivityCore::TearDown();
    }

    SLeagueObj& obj() { return mgr->GetLeagueObj(); }
    SPlayerLeague& local() { return me->GetLeague(); }

    // The events a message raised, the message in a buffer of its length.
    Lines Apply(const Bytes& m)
    {
        ClearRaised();
        SendExact(*mgr, m);
        return Raised();
    }
    Lines ApplyJson(const std::string& json) { return Apply(Peer1(json)); }

    // Words holding "bad" fail list 0, words holding "gm" list 1.
    void InstallFilter()
    {
        auto* filter = static_cast<STextFilter*>(gTextFilterCreator.Create());
        filter->AddEntry(0, "bad", 0);
        filter->AddEntry(0, "gm", 1);
        filter->FinishLoading();
        m_filter.reset(filter);
        m_filterReader = new playertest::TableReader(filter);
        SGetClientCfgList().m_fixed[SCfgSlotOf(kTextFilterName)] = m_filterReader;
    }

    std::unique_ptr<SLeagueMgr> mgr;

private:
    cfgtest::TablePtr m_filter;
    ILogicCfgReader* m_filterReader = nullptr;
};

} // namespace leaguetest
