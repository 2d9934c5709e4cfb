#include "config/skill_tables.h"
#include "config/tab_config.h"
#include "skill/skill.h"

int SCreateSkillPool(int32_t capacity) { return g_SkillPool.Create<SSkill>(capacity); }

SSkill* SNewSkill(uint32_t id, int32_t status)
{
    if (status >= 3 || id == 0)
        return nullptr;
    if (static_cast<int64_t>(id) > SCfgGetRowCount(SGetSkillTemplateTable()))
        return nullptr;
    // Start-up creates the pool with the other global pools; a program
    // that skipped that (a tool, a test) gets it here. Its records cost
    // memory only as they are taken.
    if (!g_SkillPool.IsCreated() && SCreateSkillPool(kSkillPoolCapacity) != 1)
        return nullptr;
    SSkill* skill = g_SkillPool.New<SSkill>();
    if (skill == nullptr)
        return nullptr;
    skill->Init(static_cast<int32_t>(id), status);
    return skill;
}

void SFreeSkill(SSkill* skill)
{
    if (skill != nullptr)
        g_SkillPool.Delete(skill);
}
