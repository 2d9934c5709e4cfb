#pragma once
// What the generated bindings of pkg/game_ui.pkg call: the UI text objects
// and small wrappers for the functions whose text arguments go back to the
// script after the result, or whose element argument may be nil.
//
// Included by the generated source only. It also puts a checked form of
// tolua_tousertype in place for that source: a tooltip element reaches a
// binding only while the generator holds it (in its list, on its detached
// list, or as its layout element) and is of the class the script names, and
// the generator only while it is the current one. Anything else arrives as
// nil, so a script that kept an element across Clear or ParseTooltip gets
// the binding's nil-self error instead of a freed object.
#include <cstdint>
#include <cstring>
#include <string>

#include "tolua++.h"
#include "uitext/label_parser.h"
#include "uitext/lo_elem_info.h"
#include "uitext/tooltip.h"
#include "uitext/translator.h"

namespace zk_gameui {

// The registered type name of the value at `index` ("" when it has none).
inline std::string TypeNameAt(lua_State* L, int index)
{
    std::string name;
    if (!lua_getmetatable(L, index))
        return name;
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isstring(L, -1))
        name = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (name.compare(0, 6, "const ") == 0)
        name.erase(0, 6);
    return name;
}

inline void* CheckedUserType(lua_State* L, int index, void* def)
{
    void* p = (tolua_tousertype)(L, index, def);
    if (p == nullptr || p == def || !lua_isuserdata(L, index))
        return p;
    const std::string type = TypeNameAt(L, index);
    int32_t want;
    if (type == "STooltipElement")
        want = ZNK_ElemType_None;
    else if (type == "SLayoutElem")
        want = ZNK_ElemType_Layout;
    else if (type == "SFixedAttrElem")
        want = ZNK_ElemType_FixedAttr;
    else if (type == "SRangeAttrElem")
        want = ZNK_ElemType_RangeAttr;
    else if (type == "STooltipGenerator")
        return p == STooltipGenerator::Current() ? p : nullptr;
    else
        return p;
    const STooltipGenerator* g = STooltipGenerator::Current();
    return g != nullptr && g->Holds(static_cast<const STooltipElement*>(p), want) ? p : nullptr;
}

// A nil element reads as an empty one.
inline const SLOElemInfo& Elem(const SLOElemInfo* e)
{
    static const SLOElemInfo empty;
    return e != nullptr ? *e : empty;
}

} // namespace zk_gameui

// The wrappers carry the Lua names: the generated self check names the
// function it calls.
using zk_gameui::Elem;

// ------------------------------------------------------------ GameUI

inline SUILableInfo* ParseText(SUILableParser* self, const char*& label, const char*& codePage)
{
    return self->ParseText(label, codePage);
}

inline void SetCodePage(SUITranslator* self, const char*& name) { self->SetCodePage(name); }

inline const char* ElemInfoToText(SUITranslator* self, const SLOElemInfo* e) { return self->ElemInfoToText(Elem(e)); }
inline unsigned short ElemInfoToUIntByIdx(SUITranslator* self, const SLOElemInfo* e, unsigned short index)
{
    return self->ElemInfoToUIntByIdx(Elem(e), index);
}
inline unsigned short GetElemInfoUIntCount(SUITranslator* self, const SLOElemInfo* e)
{
    return self->GetElemInfoUIntCount(Elem(e));
}
inline SLOElemInfo& TextToElemInfo(SUITranslator* self, const char*& text) { return self->TextToElemInfo(text); }
inline const char* GetAnsiContext(SUITranslator* self, const SLOElemInfo* e) { return self->GetAnsiContext(Elem(e)); }
inline const char* GetAnsiDescription(SUITranslator* self, const SLOElemInfo* e)
{
    return self->GetAnsiDescription(Elem(e));
}
inline const SUITranslator::SItemType& ParseItemType(SUITranslator* self, const char*& text)
{
    return self->ParseItemType(text);
}
inline int ParseCommand(SUITranslator* self, const char*& text) { return self->ParseCommand(text); }
inline const char* GetLeftString(SUITranslator* self, const char*& text, const char*& separator)
{
    return self->GetLeftString(text, separator);
}
inline int FindSubStr(SUITranslator* self, const char*& text, const char*& sub) { return self->FindSubStr(text, sub); }

// ------------------------------------------------------------ SUITooltip

inline const char* GenerateLayoutBegin(SLayoutElem* self)
{
    static std::string text;
    text = self->GenerateLayoutBegin();
    return text.c_str();
}
inline const char* GenerateLayoutEnd(SLayoutElem* self)
{
    static std::string text;
    text = self->GenerateLayoutEnd();
    return text.c_str();
}
inline void ParseTooltip(STooltipGenerator* self, const char*& text) { self->ParseTooltip(text); }
inline STooltipElement* GetLayoutElem(STooltipGenerator* self) { return self->GetLayoutElem(); }
// Takes the element out without destroying it; the script gets nothing
// back (the element stays on the generator's detached list).
inline void RemoveElem(STooltipGenerator* self, unsigned int index) { self->RemoveElem(index); }
inline void SetLineExtHeight(STooltipGenerator* self, unsigned int height)
{
    self->SetLineExtHeight(static_cast<uint8_t>(height));
}

#undef tolua_tousertype
#define tolua_tousertype(L, narg, def) ::zk_gameui::CheckedUserType(L, narg, def)
