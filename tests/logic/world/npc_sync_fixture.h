/*
 * Sets up the world the attribute tests run in and the tools they share. SetUp fixes the test
 * clock, then builds a client core from a default-constructed SClientModuleFactories. It registers
 * tolua and the SNpc usertype, loads the event logger and makes the object. TearDown frees the
 * object, deletes the core and clears the clock, in that order. MsgBuilder writes message bytes,
 * NpcState snapshots an object so a test can compare before and after, and Events drains the log
 * so each call sees only what came after the previous one.
 */
#pragma once
// The attribute tests' world: a client core whose scripts log every event
// of the tables the world objects raise ("Table.Name arg ...", the object
// shown as "npc"), a world object on the heap, the test clock, and a way to
// snapshot everything the attribute messages write.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "core/client_modules.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tests/support/lua_event_log.h"
#include "world/npc/npc.h"

#include "tolua++.h"

namespace synctest {

using Bytes = std::vector<uint8_t>;

// Little-endian message builder.
class MsgBuilder {
public:
    // The id is always the first byte, and each later call appends behind it.
    explicit MsgBuilder(uint8_t id) { m_bytes.push_back(id); }
    MsgBuilder& U8(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Low byte first, each U8 keeping only the low 8 bits: U16(0x1234) appends 0x34 then 0x12.
    MsgBuilder& U16(uint32_t v)
    {
        U8(v);
        return U8(v >> 8);
    }
    // Two 16-bit halves, low half first: U32(700) appends 0xBC, 0x02, 0x00, 0x00.
    MsgBuilder& U32(uint32_t v)
    {
        U16(v);
        return U16(v >> 16);
    }
    // The bits are written unchanged, so I32(-1) appends four 0xFF bytes.
    MsgBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    // The text is followed by one NUL, so an empty string writes a single zero byte.
    MsgBuilder& Text(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return U8(0);
    }
    MsgBuilder& Zeros(size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    // Returns a copy, so the builder stays usable after Done.
    Bytes Done() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// Everything the attribute messages may write, compared whole.
struct NpcState {
    std::vector<int32_t> words;
    std::string text;

    // Flattens every array and scalar into one word list in a fixed order, casting the unsigned
    // fields to int32_t, and joins the three names with "|", so two snapshots compare with a
    // single ==.
    static NpcState Of(const SNpc& n)
    {
        NpcState s;
        auto add = [&](const int32_t* p, size_t count) { s.words.insert(s.words.end(), p, p + count); };
        add(n.m_nSync, kNpcSyncWords);
        for (const SNpcAttrParts& a : n.m_attrs)
            add(a.parts, 4);
        add(n.m_nFigureParts, kNpcFigureParts);
        add(n.m_nTitles, kNpcTitleSlots);
        add(n.m_nDisplayValues, 8);
        for (int32_t v : {n.m_nKind, n.m_nLife, n.m_nMana, n.m_nMinistunLine, n.m_nWeaponEnergy, n.m_nLifePercent,
                          n.m_nManaPercent, n.m_nMinistunPercent, n.m_nChangeFlags, n.m_nRebuildFlags,
                          n.m_nServerHeading, n.m_nTargetIndex, n.m_nTaskFlags, n.m_combat.heldLife,
                          static_cast<int32_t>(n.m_nChangeTime), static_cast<int32_t>(n.m_nPlayerId),
                          static_cast<int32_t>(n.m_nRoleId), static_cast<int32_t>(n.m_nOwnerId)})
            s.words.push_back(v);
        add(n.m_represent.m_nVisible, 4);
        s.text = std::string(n.m_szLeagueName) + "|" + n.m_szOwnerName + "|" + n.m_szCoupleName;
        return s;
    }
    bool operator==(const NpcState&) const = default;
};

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is fixed before the core is built, so the core and every test start from the
        // same time.
        plat::SetTestClock(50000, 1700000000);
        SClientModuleFactories none;
        ASSERT_EQ(1, SNewClientCore(&none));
        IScriptEnv* env = SGetScriptEnv();
        ASSERT_NE(env, nullptr);
        lua_State* L = env->GetLuaState();
        // tolua and the SNpc usertype are registered before the logger script loads.
        tolua_open(L);
        tolua_usertype(L, "SNpc");
        ASSERT_TRUE(env->DoString(zktest::LuaEventLoggerScript(
                                      {"OnPlayerEvent", "OnTargetNpcEvent", "OnTaskEvent", "OnRepresentEvent",
                                       "OnTeamEvent"})
                                      .c_str()));
        // The object lives on the heap and is reset in TearDown before the core is deleted.
        npc = std::make_unique<SNpc>();
        // Id 700 matches the object id every message builder in the tests writes after the message
        // id.
        npc->m_nId = 700;
        npc->m_nIndex = 12;
        npc->m_bNonNegativeAttrs = 0;
    }
    void TearDown() override
    {
        npc.reset();
        SDeleteClientCore();
        plat::ClearTestClock();
    }

    // The own avatar: player slot 0, kind 0.
    void MakeSelf()
    {
        npc->m_nPlayerSlot = 0;
        npc->m_nKind = kNpcKindAvatar;
    }

    // The events raised since the last call.
    std::vector<std::string> Events()
    {
        // Reads the logged events, then resets the Lua table events so the next call returns only
        // newer ones.
        lua_State* L = SGetScriptEnv()->GetLuaState();
        std::vector<std::string> out = zktest::LuaEventsRaised(L);
        SGetScriptEnv()->DoString("events = {}");
        // Object addresses differ from run to run, so each is replaced by "npc" to make the
        // strings comparable.
        static const std::regex object("userdata: 0x[0-9a-f]+");
        for (std::string& e : out)
            e = std::regex_replace(e, object, "npc");
        return out;
    }
    // Counts whole-string matches only, so an event that carries arguments does not match its bare
    // name.
    int Count(const std::vector<std::string>& events, const std::string& name)
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == name ? 1 : 0;
        return n;
    }

    std::unique_ptr<SNpc> npc;
};

}  // namespace synctest
