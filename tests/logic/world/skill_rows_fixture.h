/*
 * Builds full skill template rows for the world tests. Skill() starts from a default cell for
 * every column listed and lays the caller's cells over it. A test then passes only the columns it
 * cares about, as in Skill({{"skill_attr_cooldown", "500"}}). Every other column keeps its
 * default, which is "0" for most columns and "1" or "2" for a few.
 */
#pragma once
// Skill template rows for the world tests: every cell the table's load
// checks, with plain values for what the cast action asks, so that a test
// names only what it is about.

#include <initializer_list>
#include <string>
#include <utility>

#include "tests/logic/world/world_fixture.h"

namespace skillrows {

// Cells are named by column and given as text. The returned map is a fresh copy on each call, so
// tests never share a row.
inline worldtest::Named Skill(std::initializer_list<std::pair<const std::string, std::string>> cells = {})
{
    worldtest::Named row{{"skill_attr_style", "2"},       {"skill_attr_basictype", "0"},
                         {"skill_attr_cooldown", "0"},    {"skill_attr_target", "0"},
                         {"skill_attr_type", "0"},        {"skill_attr_damage_type", "0"},
                         {"skill_attr_hurtpercent", "0"}, {"skill_attr_cost_val", "0"},
                         {"skill_attr_explode_prob", "0"}, {"skill_attr_explode_damage", "0"},
                         {"skill_attr_missle_form", "0"}, {"skill_attr_missle_waittime", "0"},
                         {"skill_attr_missle_gendata", "0"}, {"skill_attr_lv", "1"},
                         {"skill_attr_max_lv", "1"},      {"skill_attr_filter_type", "2"},
                         {"skill_attr_castacion", "1"},   {"skill_attr_pitch_af", "0"},
                         {"skill_attr_castspeed", "0"},   {"skill_attr_interruptmode", "0"},
                         {"skill_attr_canmovecast", "0"}, {"skill_attr_canturncast", "1"},
                         {"skill_special_flag", "0"},     {"skill_attr_intterupt_cond", "0"},
                         {"skill_attr_act_cond", "0"},    {"skill_attr_parent_skill_group", "0"},
                         {"skill_attr_act_style", "0"},   {"skill_attr_chgdir_angle_limit", "0"},
                         {"skill_attr_casttype", "0"},    {"skill_attr_direct_insect_skill", "0"},
                         {"skill_attr_insect_skill_group", "0"}, {"skill_contichg_speed_op", "0"}};
    // Assigning by key overrides a default and adds any column the defaults lack. With a name
    // given twice in cells, the later value wins.
    for (const auto& c : cells)
        row[c.first] = c.second;
    return row;
}

} // namespace skillrows
