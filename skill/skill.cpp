/*
 * Init fills a skill from its template row, found by id. It zeroes the runtime words, then sets
 * the status, change-direction flag, interrupt condition and level. CopyState moves all that
 * runtime state, but not the id, from one skill to another.
 */
#include "skill/skill.h"

#include <cstring>

#include "config/skill_tables.h"

namespace {

SCfgRowRef RowOf(const SSkill& skill) { return SGetSkillTemplateRow(skill.m_nId); }

} // namespace

void SSkill::Init(int32_t id, int32_t status)
{
    m_nId = id;
    m_nCoolDownEnd = 0;
    // Words that are not set below stay zero.
    std::memset(m_words, 0, sizeof(m_words));
    const SCfgRowRef row = RowOf(*this);
    m_words[kSkillWordStatus] = status;
    // A missing row or column reads -1 in every cell below.
    m_words[kSkillWordChgDirFlag] = row.GetInt(kSkillAttrChgDirFlag);
    m_words[kSkillWordInterruptCond] = row.GetInt(kSkillAttrInterruptCond);
    m_nLevel = row.GetInt(kSkillAttrLv);
    m_nCastActOverride = -1;
    m_nType9Value = -1;
    m_nCastSpeedBonus = 0;
}

void SSkill::CopyState(const SSkill* from, SSkill* to)
{
    // The target keeps its own id; a null or self copy leaves everything untouched.
    if (from == nullptr || to == nullptr || from == to)
        return;
    to->m_nCoolDownEnd = from->m_nCoolDownEnd;
    std::memcpy(to->m_words, from->m_words, sizeof(to->m_words));
    to->m_nLevel = from->m_nLevel;
    to->m_nCastActOverride = from->m_nCastActOverride;
    to->m_nType9Value = from->m_nType9Value;
    to->m_nCastSpeedBonus = from->m_nCastSpeedBonus;
}
