#pragma once
// The text translator: between the game's tagged text pieces
// ('<CI=1001|2|0|0|0|0|4294901760>', '<P=3|120|45|0>') and rich-text element
// records, plus the wide-character search and split, command and item-type
// readers and date parts the scripts use. One object; its results are its
// own and the next call overwrites them.
#include <cstdint>
#include <map>
#include <string>

#include "uitext/code_page.h"
#include "uitext/lo_elem_info.h"

class SUITranslator {
public:
    struct SItemType {
        int32_t Genre = 0;
        int32_t Detail = 0;
        int32_t Particular = 0;
        int32_t Level = 0;
    };

    static SUITranslator* Instance();

    // The code page of the translator's conversions (empty: the ANSI page).
    void SetCodePage(const char* name);
    const std::string& GetCodePage() const { return m_CodePage; }

    // The element of one tagged piece or one piece of plain text.
    SLOElemInfo& TextToElemInfo(const char* text);
    // The text form of an element: a game object framed by two 0xFF bytes
    // (0xFF bytes of the framed text itself are dropped, so a text cannot
    // close the piece early), the plain text of a text element, or "".
    const char* ElemInfoToText(const SLOElemInfo& elem);
    const char* GetAnsiContext(const SLOElemInfo& elem);
    const char* GetAnsiDescription(const SLOElemInfo& elem);
    uint16_t ElemInfoToUIntByIdx(const SLOElemInfo& elem, uint16_t index) const;
    uint16_t GetElemInfoUIntCount(const SLOElemInfo& elem) const;
    SLOElemInfo& GetTmpElem();

    SItemType& ParseItemType(const char* text);
    int32_t ParseCommand(const char* text);
    const char* GetCommand() const { return m_Command.c_str(); }
    const char* GetParam() const { return m_Param.c_str(); }

    const char* GetLeftString(const char* text, const char* separator);
    int32_t FindSubStr(const char* text, const char* sub);

    // Local date parts of a Unix time (truncated to 32 bits); 0 when the
    // time cannot be converted.
    int32_t GetYear(int32_t time) const;
    int32_t GetMonth(int32_t time) const;
    int32_t GetDay(int32_t time) const;

    // The translator's own conversion pair (128 bytes and units to start).
    const char16_t* AnsiToWide(const char* text);
    const char* WideToAnsi(const char16_t* text, size_t units);

private:
    using Formatter = std::string (SUITranslator::*)(const SLOElemInfo&);
    using TagHandler = void (SUITranslator::*)(const std::string&);

    SUITranslator();

    std::string FormatId0(const char* name, const SLOElemInfo& e);
    std::string FormatCountenance(const SLOElemInfo& e) { return FormatId0("C=", e); }
    std::string FormatGroup(const SLOElemInfo& e);
    std::string FormatItem(const SLOElemInfo& e);
    std::string FormatMap(const SLOElemInfo& e) { return FormatId0("M=", e); }
    std::string FormatNpc(const SLOElemInfo& e) { return FormatId0("N=", e); }
    std::string FormatPos(const SLOElemInfo& e);
    std::string FormatQuest(const SLOElemInfo& e) { return FormatId0("Q=", e); }
    std::string FormatSkill(const SLOElemInfo& e) { return FormatId0("S=", e); }
    std::string FormatCreature(const SLOElemInfo& e) { return FormatColoured("CR=", e); }
    std::string FormatAchvmnt(const SLOElemInfo& e) { return FormatId0("ACH=", e); }
    std::string FormatTitle(const SLOElemInfo& e) { return FormatId0("T=", e); }
    std::string FormatMount(const SLOElemInfo& e) { return FormatColoured("MT=", e); }
    std::string FormatPower(const SLOElemInfo& e);
    std::string FormatColoured(const char* name, const SLOElemInfo& e);
    std::string Description(const SLOElemInfo& e);

    void ReadItem(const std::string& p);
    void ReadItemShort(const std::string& p) { ReadFourIds(LOGOT_Item, p); }
    void ReadGroup(const std::string& p) { ReadIdAndRest(LOGOT_Group, p); }
    void ReadCountenance(const std::string& p) { ReadOneInt32(LOGOT_Countenance, p); }
    void ReadMap(const std::string& p) { ReadOneInt32(LOGOT_Map, p); }
    void ReadNpc(const std::string& p) { ReadOneInt32(LOGOT_Npc, p); }
    void ReadPlayer(const std::string& p) { ReadIdAndRest(LOGOT_Player, p); }
    void ReadPos(const std::string& p) { ReadFourIds(LOGOT_Pos, p); }
    void ReadQuest(const std::string& p) { ReadOneInt32(LOGOT_Quest, p); }
    void ReadSkill(const std::string& p) { ReadOneInt32(LOGOT_Skill, p); }
    void ReadCreature(const std::string& p) { ReadColoured(LOGOT_Creature, p); }
    void ReadMount(const std::string& p) { ReadColoured(LOGOT_Mount, p); }
    void ReadAchvmnt(const std::string& p) { ReadOneLow32(LOGOT_Achvmnt, p); }
    void ReadTitle(const std::string& p) { ReadOneLow32(LOGOT_Title, p); }
    void ReadReplay(const std::string& p) { ReadOneInt32(LOGOT_Replay, p); }
    void ReadPower(const std::string& p);
    void ReadIdAndRest(int32_t type, const std::string& p);
    void ReadFourIds(int32_t type, const std::string& p);
    void ReadOneInt32(int32_t type, const std::string& p);
    void ReadOneLow32(int32_t type, const std::string& p);
    void ReadColoured(int32_t type, const std::string& p);

    std::map<int32_t, Formatter> m_Formatters;
    std::map<std::string, TagHandler> m_TagHandlers;
    SLOElemInfo m_TmpElem;
    SLOElemInfo m_ScratchElem;
    std::string m_Command;
    std::string m_Param;
    std::string m_CodePage;
    SItemType m_ItemType;

    SCodePagePair m_Pair{128};
    std::string m_Result;   // the last text result
};
