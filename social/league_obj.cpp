/*
 * League object whose Init always succeeds and whose Reset changes nothing.
 */
#include "social/league_obj.h"

SLeagueObj::SLeagueObj() = default;
bool SLeagueObj::Init() { return true; }
void SLeagueObj::Reset() {}
