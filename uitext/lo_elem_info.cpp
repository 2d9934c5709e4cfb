#include "uitext/lo_elem_info.h"

#include <cstring>

void SLOElemInfo::ResetForReuse()
{
    Reset();
    attr.nFontSize = 0;
}

void SLOElemInfo::SetElemType(int32_t type)
{
    attr.nType = (type >= 3 || type < 0) ? LOET_TEXT : type;
}

void SLOElemInfo::SetContent(const char* text) { this->text.AssignAnsi(text != nullptr ? text : ""); }

void SLOElemInfo::SetDescription(const char* text) { description.AssignAnsi(text != nullptr ? text : ""); }

void SLOElemInfo::SetColorNum(uint32_t rgb)
{
    attr.color = SLOColorQuad::Uniform(LOColorFromArgb(rgb, false));
    attr.nColorNum = rgb;
}

void SLOElemInfo::SetColor(const char* text)
{
    SLOColor c;
    LOParseColour(text, c);
    attr.color = SLOColorQuad::Uniform(c);
    attr.nColorNum = LOColorToArgb(c);
}

void SLOElemInfo::SetGameObjIdByIdx(int32_t index, int32_t value)
{
    if (index >= 0 && index <= 5)
        attr.gameObjIds[index] = value;
}

int32_t SLOElemInfo::GetGameObjIdByIdx(int32_t index) const
{
    return (index >= 0 && index <= 5) ? attr.gameObjIds[index] : 0;
}

size_t SLOElemInfo::CaretLength() const
{
    if (attr.bShowDes != 0 || attr.nType == LOET_PIC)
        return 1;
    return text.Length();
}

const SLOWString& SLOElemInfo::ShownText() const
{
    if (attr.bShowDes != 0 && !description.Empty())
        return description;
    return text;
}

SLOWString SLOElemInfo::BgPicName() const
{
    SLOWString s(u"set:");
    s.Append(bgPicSet.View());
    s.Append(u" image:");
    s.Append(bgPic.View());
    return s;
}

void SLOElemInfo::SetColour(const SLOColorQuad& c)
{
    attr.color = c;
    if (attr.bHoverColorSet == 0)
        attr.hoverColor = c;
}

bool LOSameFormat(const SLOElemInfo& a, const SLOElemInfo& b)
{
    return a.attr.nType == LOET_TEXT && b.attr.nType == LOET_TEXT && a.attr.bShowDes == 0 &&
           b.attr.bShowDes == 0 && a.attr.nFontSize == b.attr.nFontSize &&
           std::strncmp(a.attr.szFace, b.attr.szFace, kLOFaceSize) == 0 &&
           a.attr.nGameObjType == b.attr.nGameObjType && LOSameColour(a.attr.color, b.attr.color);
}
