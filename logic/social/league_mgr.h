#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"
#include "social/league_obj.h"

// The league module: owns server message 134 (the handler picked by the
// sub-id in byte 1), holds the client's one league data object and the
// position names of the last rename check, and answers the league
// configuration values the scripts ask for. Published to the scripts as
// LeagueMgr.
class SLeagueMgr final : public IClientLogicModule {
public:
    SLeagueMgr();
    ~SLeagueMgr() override;

    bool Init() override;
    void Shutdown() override;
    int OnMessage(const uint8_t* data, uint32_t length) override;
    void Reset() override;

    SLeagueObj& GetLeagueObj() { return m_obj; }
    const SLeagueObj& GetLeagueObj() const { return m_obj; }

    // Stores the five names and checks them in order: an empty name 33, a
    // name repeated later 34, a name the text filter refuses 54; 0 when all
    // pass.
    int32_t CheckPosNames(const char* name0, const char* name1, const char* name2, const char* name3,
                          const char* name4);
    const char* GetCheckedPosName(int32_t i) const;

    // ---- configuration values (-1 when the table lacks them)
    int32_t GetCrtLgMemLv() const;
    int32_t GetCrtLgGold() const;
    int32_t GetCrtLgRespMemCnt() const;
    int32_t GetModPosNameGold() const;
    int32_t GetModDeclarationGold() const;
    int32_t GetModBulletinGold() const;
    int32_t GetGoldConvertNum() const;
    int32_t GetGoldConvertConbVal() const;
    int32_t GetIBConvertNum() const;
    int32_t GetIBConverConbVal() const;
    int32_t GetApplyLandNeedVal() const;
    int32_t GetWarMaxMember() const;
    int32_t GetSkillUpLvResource() const { return 0; }
    // The default name of a position (0 to 4), else an empty text.
    const char* GetDefPositionName(int32_t position) const;
    // 146 -> 0, 432 -> 1, 433 -> 2, anything else -1.
    int32_t GetLandAreaByMapTmpId(int32_t mapTemplateId) const;

private:
    SLeagueObj m_obj;
    char m_posNames[kLgPositions][kLgPosNameBytes] = {};
};

// The module in its slot; null when there is none.
SLeagueMgr* SGetLeagueMgr();
std::unique_ptr<IClientLogicModule> SMakeLeagueMgr();

// The local player's league as the skill lists and the shops ask it
// (SSetSkillLeaguePort).
class ISkillLeaguePort;
ISkillLeaguePort* SLeagueSkillPort();
