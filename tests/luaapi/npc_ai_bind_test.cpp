// The client AI as the behaviour scripts drive it through client_all: a
// character's controller from SNpc:GetAICtrl, its timers counted in AI
// steps, the end reports of atomic operations on the next step, the aim of
// a run along the heading, and the integer and character slots at their
// edges. The world is the client AI's test world with its NpcAi script.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "luaapi/client_all.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/world/npc_client_ai_fixture.h"
#include "tolua++.h"

namespace {

constexpr int32_t kScripted = 2;
constexpr SPoint3 kPos{5000, 5000, 0};

class NpcAiBind : public aitest::AiWorld {
protected:
    void SetUp() override
    {
        AiWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(client_all_open(L()), 1);
        me = Object(1, kNpcKindAvatar, SPoint3{6000, 6000, 0});
        ASSERT_NE(me, nullptr);
        Publish(me, "me");
    }
    void Publish(SNpc* npc, const char* name)
    {
        tolua_pushusertype(L(), npc, "SNpc");
        lua_setglobal(L(), name);
    }
    // A character with a scripted AI at `pos`, published as `npc` with its
    // controller as `ai`.
    SNpc* Scripted(uint32_t id, const SPoint3& pos = kPos)
    {
        SNpc* npc = Object(id, kNpcKindPlain, pos, kScripted);
        EXPECT_NE(npc, nullptr);
        if (npc == nullptr)
            return nullptr;
        Publish(npc, "npc");
        EXPECT_EQ(Eval("ai = npc:GetAICtrl() return tostring(ai ~= nil)"), "true");
        Heard();
        return npc;
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
    std::string Name(const SNpc* npc) const { return "npc" + std::to_string(npc->m_nId); }

    SNpc* me = nullptr;
};

TEST_F(NpcAiBind, TimersCountInAiSteps)
{
    const struct {
        const char* code;
        std::vector<int32_t> firing;  // of steps 1 to 4
    } cases[] = {
        {"ai:SetTimer(0, 100, 7)", {1, 2, 3, 4}},
        {"ai:SetTimer(0, 0, 7)", {}},
        {"ai:SetTimer(1, 666, 7)", {2, 4}},
        {"ai:SetTimer(0, 100, 0)", {}},
        {"ai:SetTimer(5, 100, 7)", {}},
        {"ai:SetTimer(0, 100, 7) ai:SetTimerEnable(0, 0)", {}},
        {"ai:SetTimerEnable(2, 1)", {}},
    };
    uint32_t id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SNpc* npc = Scripted(++id);
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(Eval(c.code), "");
        std::vector<int32_t> firing;
        for (int32_t step = 1; step <= 4; ++step) {
            Steps(npc, 1);
            const std::vector<std::string> heard = Heard();
            if (!heard.empty()) {
                EXPECT_EQ(heard, std::vector<std::string>{"OnTimeTrigger 2 " + Name(npc) + " 7"});
                firing.push_back(step);
            }
        }
        EXPECT_EQ(firing, c.firing);
    }
}

// A run of distance 0 has nothing to do: it ends with success on the next
// step, unless its operation id is 0.
TEST_F(NpcAiBind, ARunOfNoDistanceReportsOnTheNextStep)
{
    SNpc* npc = Scripted(2);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(Eval("ai:AtomRunDist(7)"), "");
    EXPECT_TRUE(Heard().empty()) << "nothing during the call";
    Steps(npc, 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnAtomOpEnd 2 " + Name(npc) + " 7 1 1"});
    EXPECT_EQ(npc->m_pos.x, kPos.x);
    EXPECT_EQ(npc->m_pos.y, kPos.y);

    EXPECT_EQ(Eval("ai:AtomRunDist()"), "");
    Steps(npc, 3);
    EXPECT_TRUE(Heard().empty());
}

// The angle turns the heading by degrees x 65,536 / 360 steps.
TEST_F(NpcAiBind, ARunAimsAlongTheTurnedHeading)
{
    SNpc* turned = Scripted(3);
    ASSERT_NE(turned, nullptr);
    turned->m_nHeading = 0;
    EXPECT_EQ(Eval("ai:AtomRunDist(5, 90, 200) return ai:IsAtomOpRunning()"), "1");
    SNpc* facing = Scripted(4);
    ASSERT_NE(facing, nullptr);
    facing->m_nHeading = 16384;
    EXPECT_EQ(Eval("ai:AtomRunDist(5, 0, 200)"), "");
    EXPECT_EQ(turned->m_ai.opParams[0], facing->m_ai.opParams[0]);
    EXPECT_EQ(turned->m_ai.opParams[1], facing->m_ai.opParams[1]);
    // A quarter turn from heading 0: 200 units along y.
    EXPECT_EQ(turned->m_ai.opParams[0], kPos.x);
    EXPECT_EQ(turned->m_ai.opParams[1], kPos.y + 200);
}

TEST_F(NpcAiBind, SlotsAndTypeAtTheirEdges)
{
    SNpc* npc = Scripted(5);
    ASSERT_NE(npc, nullptr);
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"ai:SetAIIntData(0, 2147483647) ai:ModAIIntData(0, 1) return ai:GetAIIntData(0)", "-2147483648"},
        {"ai:ModAIIntData(0, -3) return ai:GetAIIntData(0)", "2147483645"},
        {"ai:SetAIIntData(-1, 5) ai:SetAIIntData(4, 5) ai:ModAIIntData(4, 1) "
         "return ai:GetAIIntData(4), ai:GetAIIntData(-1), ai:GetAIIntData(3)",
         "0|0|0"},
        {"return ai:GetAINpcData(-1), ai:GetAINpcData(4), ai:GetAINpcData(0)", "nil|nil|nil"},
        {"ai:SetAINpcData(1, npc) ai:SetAINpcData(-1, npc) return tostring(rawequal(ai:GetAINpcData(1), npc))", "true"},
        {"ai:SetAINpcData(1, nil) return ai:GetAINpcData(1)", "nil"},
        {"return tostring(rawequal(ai:FindClientPlayerNpc(-1), me)), ai:FindClientPlayerNpc(100)", "true|nil"},
        {"ai:SetState(-5) return ai:GetState()", "-5"},
        {"ai:SetAIType(65535) ai:SetAIType(-1) return npc:GetAICtrl():GetState()", "-5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_EQ(npc->m_ai.aiType, kScripted) << "65535 and -1 change nothing";
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(Eval("ai:SetAIType(3) return ai:GetState()"), "0");
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnRevive 3 " + Name(npc)});
    EXPECT_EQ(Eval("ai:SetAIType(0)"), "");
    EXPECT_EQ(npc->m_ai.aiType, 0);
    EXPECT_TRUE(Heard().empty());
}

// Squares of coordinate differences need all of 64 unsigned bits; a sum
// beyond them is out of range, never wrapped into it.
TEST_F(NpcAiBind, FindingThePlayerAcrossTheWholeCoordinateRange)
{
    SNpc* npc = Scripted(6);
    ASSERT_NE(npc, nullptr);
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    const struct {
        SPoint3 npc, me;
        const char* range;
        const char* want;
    } cases[] = {
        {{0, 0, 0}, {3, 4, 0}, "5", "true"},
        {{0, 0, 0}, {3, 4, 0}, "4", "false"},
        {{0, 0, 0}, {kMax, 0, 0}, "2147483647", "true"},
        {{kMin, 0, 0}, {kMax, 0, 0}, "2147483647", "false"},
        {{kMin, kMin, kMin}, {kMax, kMax, kMax}, "2147483647", "false"},
        {{kMin, kMin, kMin}, {kMax, kMax, kMax}, "-1", "true"},
    };
    for (const auto& c : cases) {
        npc->m_pos = c.npc;
        me->m_pos = c.me;
        EXPECT_EQ(Eval(std::string("return tostring(rawequal(ai:FindClientPlayerNpc(") + c.range + "), me))"), c.want)
            << c.me.x << " " << c.npc.x << " " << c.range;
    }
}

} // namespace
