#pragma once
// Hand-written accessor of the quiz ranking line, included only by the
// generated package source after the #define that switches the generated
// one off: the score is kept as the server's signed 32-bit value and reads
// as its unsigned value, as the other unsigned numbers of the package do.
#include "task/quiz.h"
#include "tolua++.h"

static int tolua_get_SAnswerRankDetailInfo_unsigned_Score(lua_State* tolua_S)
{
    SAnswerRankDetailInfo* self = static_cast<SAnswerRankDetailInfo*>(tolua_tousertype(tolua_S, 1, 0));
    if (!self)
        tolua_error(tolua_S, "invalid 'self' in accessing variable 'Score'", nullptr);
    tolua_pushnumber(tolua_S, static_cast<lua_Number>(static_cast<uint32_t>(self->Score)));
    return 1;
}
