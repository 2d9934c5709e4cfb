// The pet module: message 136 by sub-id, the script global CreatureMgr and
// its template queries.
#include <vector>

#include "base/le_reader.h"
#include "config/pet_tables.h"
#include "core/client_core.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/pet/creature.h"
#include "world/pet/creature_internal.h"

using namespace crt;

namespace {

SCreatureMgr* g_creatureMgr = nullptr;

// One value of a sub-id 2 group.
struct CompoundValue {
    int32_t attr;
    int32_t part;
    int32_t value;
};

// The pet named by the uint32 after the header, in the local player's list.
SCreature* PetOfMessage(SLeReader& in)
{
    const uint32_t id = in.U32();
    SCreatureList* list = SGetMyCreatureList();
    return list != nullptr ? list->SearchID(id) : nullptr;
}

// Sub-id 4's steps on a held pet: its model NPC released, the record
// applied with the owner kept, then ResetAttrFsh.
void RefreshPet(SCreature* pet, const SCreature::Record& record)
{
    pet->ReleaseNpc();
    pet->ApplyRecord(record, pet->ownerIndex);
    RaiseCreatureEvent("ResetAttrFsh", {record.id});
}

SItem* DescItem(const char* text) { return text != nullptr && *text != '\0' ? SDescItemOfText(text, -1) : nullptr; }

} // namespace

SCreatureMgr::SCreatureMgr() { g_creatureMgr = this; }

SCreatureMgr::~SCreatureMgr()
{
    if (g_creatureMgr == this)
        g_creatureMgr = nullptr;
}

SCreatureMgr* SGetCreatureMgr() { return g_creatureMgr; }

void SCreatureMgr::Shutdown()
{
    // The scripts are done with the fight board's records by now.
    if (SCreatureList* list = SGetMyCreatureList())
        list->GetActivity().FreeRecords();
}

std::unique_ptr<IClientLogicModule> SMakeCreatureMgr() { return std::make_unique<SCreatureMgr>(); }

bool SCreatureMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    return SSetLuaGlobalObject("CreatureMgr", this, "SCreatureMgr");
}

int SCreatureMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2 || data[0] != kMsgCreature || SGetMe() == nullptr)
        return 0;
    bool read = false;
    switch (data[1]) {
    case kCreatureSubAdd:
        read = OnAddCreature(data, length);
        break;
    case kCreatureSubUnary:
        read = OnCreatureUnary(data, length);
        break;
    case kCreatureSubCompound:
        read = OnCreatureCompound(data, length);
        break;
    case kCreatureSubSkills:
        read = OnCreatureSkills(data, length);
        break;
    case kCreatureSubRefresh:
        read = OnCreatureRefresh(data, length);
        break;
    case kCreatureSubView:
    case kCreatureSubFightRank:
    case kCreatureSubChallenge:
    case kCreatureSubFightResult:
    {
        SCreatureList* list = SGetMyCreatureList();
        read = list != nullptr && SCreatureOnFightMsg(*list, data, length) != 0;
        break;
    }
    default:
        // Sub-ids above 8 are not the pets'.
        break;
    }
    return read ? 1 : 0;
}

// Sub-id 0: a new pet. A record for an id the list already holds updates
// that pet as sub-id 4 does: one id never names two pets.
bool SCreatureMgr::OnAddCreature(const uint8_t* data, uint32_t length)
{
    SCreature::Record record;
    if (!SCreature::ReadRecord(data, length, &record))
        return false;
    if (record.templateId == 0)
        return true;
    SCreatureList* list = SGetMyCreatureList();
    if (list == nullptr)
        return true;
    // By position, not SearchID: that answers nothing for id 0, which a
    // faulty record may carry as well.
    const int32_t held = list->IndexOf(record.id);
    if (held >= 0) {
        RefreshPet(list->GetCreatureByIdx(held), record);
        return true;
    }
    SCreature* pet = SCreature::Create(record.id, record.templateId);
    if (pet == nullptr)
        return true;
    pet->ApplyRecord(record, list->ownerIndex);
    list->Add(pet);
    return true;
}

// Sub-id 1: records {index, value} while a whole record remains; a shorter
// tail is left unread, so the whole records before it still count.
bool SCreatureMgr::OnCreatureUnary(const uint8_t* data, uint32_t length)
{
    if (length < kCreatureIdHeadLen)
        return false;
    SLeReader in(data, length);
    in.Skip(2);
    SCreature* pet = PetOfMessage(in);
    std::vector<std::pair<int32_t, int32_t>> records;
    records.reserve(in.Remaining() / kCreatureUnaryRecordLen);
    while (in.Remaining() >= kCreatureUnaryRecordLen) {
        const int32_t index = in.U8();
        const int32_t value = in.I32();
        records.emplace_back(index, value);
    }
    if (!in.Ok())
        return false;
    if (pet == nullptr)
        return true;
    const uint32_t id = pet->id;
    for (const auto& [index, value] : records) {
        // A script that hears of a change may remove the pet.
        SCreatureList* list = SGetMyCreatureList();
        if (list == nullptr || list->SearchID(id) != pet)
            break;
        pet->ApplyUnary(index, value);
    }
    return true;
}

// Sub-id 2: groups {attribute, mask, one int32 per set bit 0..3} to the
// end; a group cut short rejects the message whole.
bool SCreatureMgr::OnCreatureCompound(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(2);
    SCreature* pet = PetOfMessage(in);
    std::vector<CompoundValue> values;
    while (in.Ok() && in.Remaining() > 0) {
        const int32_t attr = in.U8();
        const int32_t mask = in.U8();
        for (int32_t part = 0; part <= kNpcAttrPartFinal; ++part)
            if ((mask & (1 << part)) != 0)
                values.push_back({attr, part, in.I32()});
    }
    if (!in.Ok())
        return false;
    if (pet == nullptr)
        return true;
    const uint32_t id = pet->id;
    for (const CompoundValue& v : values) {
        SCreatureList* list = SGetMyCreatureList();
        if (list == nullptr || list->SearchID(id) != pet)
            break;
        pet->ApplyCompound(v.attr, v.part, v.value);
    }
    return true;
}

// Sub-id 3: nine skill ids.
bool SCreatureMgr::OnCreatureSkills(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(2);
    SCreature* pet = PetOfMessage(in);
    uint32_t ids[kCreatureDescSkillSlots];
    for (uint32_t& skill : ids)
        skill = in.U32();
    if (!in.Ok())
        return false;
    if (pet != nullptr)
        pet->ApplySkills(ids);
    return true;
}

// Sub-id 4: a held pet's record again.
bool SCreatureMgr::OnCreatureRefresh(const uint8_t* data, uint32_t length)
{
    SCreature::Record record;
    if (!SCreature::ReadRecord(data, length, &record))
        return false;
    SCreatureList* list = SGetMyCreatureList();
    SCreature* pet = list != nullptr ? list->SearchID(record.id) : nullptr;
    if (pet != nullptr)
        RefreshPet(pet, record);
    return true;
}

// ---------------------------------------------------------------- template queries

const char* SCreatureMgr::GetCreatureIcon(int32_t t) const { return SGetCreatureTemplateRow(t).GetStr(kCrtAttrIcon); }

const char* SCreatureMgr::GetSquareIcon(int32_t t) const
{
    return SGetCreatureTemplateRow(t).GetStr(kCrtAttrSquareIcon);
}

const char* SCreatureMgr::GetCreatureName(int32_t t) const { return SGetCreatureTemplateRow(t).GetStr(kCrtAttrName); }

int32_t SCreatureMgr::GetCreatureColor(int32_t t) const { return SGetCreatureTemplateRow(t).GetInt(kCrtAttrColor); }

SItem* SCreatureMgr::GetExtractSkillItem(int32_t kind) const
{
    if (kind == 16)
        return DescItem(CfgStr(kCrtCfgCommonVar, kCrtExtractSkillItemId));
    if (kind == 17)
        return DescItem(CfgStr(kCrtCfgCommonVar, kCrtExtractHighSkillItemId));
    return nullptr;
}

SItem* SCreatureMgr::GetDefStudySkillItem() const
{
    return DescItem(CfgStr(kCrtCfgCommonVar, kCrtDefStudySkillItemId));
}

SItem* SCreatureMgr::GetLockSkillItem() const { return DescItem(CfgStr(kCrtCfgReset, kCrtLockSkillItemId)); }

int32_t SCreatureMgr::GetLockSkillCostIB(int32_t n) const
{
    return n >= 1 && n <= kCrtLockCostCount ? CfgInt(kCrtCfgStudySkill, n - 1) : -1;
}

int32_t SCreatureMgr::GetSoulAddAttrPro() const { return CfgInt(kCrtCfgCommonVar, kCrtSoulAddAttrPro); }
