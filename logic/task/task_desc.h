#pragma once
#include <cstdint>

#include "item/item.h"

// The records the task scripts' objective texts are parsed into. Each text
// field holds at most 255 characters and a NUL: a longer field in the text
// is cut to its first 255 characters, never written past the record.

inline constexpr int32_t kTaskDescTextLen = 256;

struct STaskKillNpcDesc {
    uint32_t ulTemplateId = 0;
    int32_t Count = 0;
    char Desc[kTaskDescTextLen] = {};
    uint32_t IsCounting = 0;
};

struct STaskTimeDesc {
    // Written as signed numbers in the text, read by the scripts unsigned.
    uint32_t TimeLimit = 0;
    uint32_t TimerType = 0;
    char Desc[kTaskDescTextLen] = {};
};

// ShowStyle values (Taskdef task_complexcond_show_*).
inline constexpr int32_t kComplexShowDef = 0;
inline constexpr int32_t kComplexShowCounter = 1;
inline constexpr int32_t kComplexShowCounterOnly = 2;

struct SComplexCondDesc {
    char Desc[kTaskDescTextLen] = {};
    int32_t ShowStyle = 0;
    char Param0[kTaskDescTextLen] = {};
    char Param1[kTaskDescTextLen] = {};
};

struct STaskDlgNpcDesc {
    uint32_t TmplateId = 0;
    char Desc[kTaskDescTextLen] = {};
};

struct SAutoPathDesc {
    // The ids read unsigned; the position signed.
    uint32_t MapId = 0;
    int32_t PosX = 0;
    int32_t PosY = 0;
    int32_t PosZ = 0;
    uint32_t NpcId = 0;
    uint32_t PosId = 0;
};

struct STaskGainItemDesc {
    SItem Item;
    int32_t Count = 0;
    char Desc[kTaskDescTextLen] = {};
    uint32_t IsCounting = 0;
};

// ---------------------------------------------------------------- parsers
// Each clears the record, then fills the fields the text supplies, in
// order, stopping at the first field that does not match; the rest stay 0
// or empty. A null text parses as an empty one. A text field written in
// single quotes keeps what stands between them (a slash still ends a field
// that ends at a slash).

// "templ/count/text/counting"
void SParseKillCountDesc(const char* text, STaskKillNpcDesc* out);
// "limit,type,rest of the text"
void SParseTimerDesc(const char* text, STaskTimeDesc* out);
// "text/style/param0/rest of the text"
void SParseComplexDesc(const char* text, SComplexCondDesc* out);
// "templ/rest of the text"
void SParseDlgNpcDesc(const char* text, STaskDlgNpcDesc* out);

// Up to `count` integers separated by commas, as "%d,%d,..." reads them;
// answers how many matched (the others in `values` are left as they were).
int32_t SParseIntList(const char* text, int32_t* values, int32_t count);

// The item key, count, text and counting flag of "g,d,p,l/count/text/counting";
// answers the number of fields matched (0..7).
int32_t SParseItemCountDesc(const char* text, SItemKind* key, int32_t* count, char* desc, uint32_t* counting);

// The number of "<N=%d>" at the very start of the text; 0 otherwise.
int32_t SParseRwdNpcId(const char* text);
