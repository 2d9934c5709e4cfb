#pragma once
// Tooltips: a tooltip description text ("##"-separated entries such as
// 'Layout=0|ff000000', 'FixedAttr=3|120|0|15', 'RangeAttr=4|10|0|20|0|16')
// read into a layout element and a list of attribute elements, which the UI
// scripts read and rearrange, and written back in the same form.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/zenkar.h"

// Element types.
enum : int32_t {
    ZNK_ElemType_None = -1,
    ZNK_ElemType_Layout = 0,
    ZNK_ElemType_FixedAttr = 1,
    ZNK_ElemType_RangeAttr = 2,
};

// Attribute types; the valid range is -1 to 18.
enum : int32_t {
    ZNK_AttrType_None = -1,
    ZNK_AttrType_Life = 0,
    ZNK_AttrType_Life_Limit,
    ZNK_AttrType_Mana,
    ZNK_AttrType_Mana_Limit,
    ZNK_AttrType_Damage_Low,
    ZNK_AttrType_Damage_High,
    ZNK_AttrType_Defence_Low,
    ZNK_AttrType_Defence_High,
    ZNK_AttrType_CriticalRist,
    ZNK_AttrType_Stun,
    ZNK_AttrType_StunRist,
    ZNK_AttrType_Critical,
    ZNK_AttrType_Speed,
    ZNK_AttrType_AttackSpeed,
    ZNK_AttrType_Other,
    ZNK_AttrType_MagicAttack_Low,
    ZNK_AttrType_MagicAttack_High,
    ZNK_AttrType_MagicDefense_Low,
    ZNK_AttrType_MagicDefense_High,
    ZNK_AttrType_Num,
};

// The entry names of the three element kinds.
extern const char* const kTooltipLayoutName;      // "Layout"
extern const char* const kTooltipFixedAttrName;   // "FixedAttr"
extern const char* const kTooltipRangeAttrName;   // "RangeAttr"

class ITooltipElement : public IZenkar {
public:
    virtual int32_t GetElemType() const = 0;
    virtual int32_t GetAttrType() const = 0;
    virtual void SetAttrType(int32_t type) = 0;
    virtual int32_t GetDescID() const = 0;
    virtual void SetDescID(int32_t id) = 0;
    // Reads the element's fields from an entry value.
    virtual void Parse(const char* value) = 0;
    // The element's entry.
    virtual std::string Generate() const = 0;
    virtual ~ITooltipElement() = default;
};

// The common part. The reference operations do not count: Release destroys
// the element at once.
class STooltipElement : public ITooltipElement {
public:
    int32_t AddRef() override { return 0; }
    int32_t Release() override;
    int32_t GetRefCount() override { return 0; }

    int32_t GetElemType() const override { return m_nElemType; }
    int32_t GetAttrType() const override { return m_nAttrType; }
    void SetAttrType(int32_t type) override { m_nAttrType = type; }
    int32_t GetDescID() const override { return m_nDescID; }
    void SetDescID(int32_t id) override { m_nDescID = id; }

protected:
    explicit STooltipElement(int32_t elemType) : m_nElemType(elemType) {}
    // Reads the first field as the attribute type (kept only when it lies in
    // -1..18) and then each of `fields` in order, stopping at the first
    // field that cannot be read; the description id comes last.
    void ParseAttrFields(const char* value, int32_t* const* fields, int count);
    std::string GenerateAttrFields(const char* name, const int32_t* const* fields, int count) const;

    int32_t m_nElemType;
    int32_t m_nAttrType = ZNK_AttrType_None;
    int32_t m_nDescID = 0;
};

class ILayoutElem {
public:
    virtual void SetLineExtHeight(uint8_t height) = 0;
    virtual uint8_t GetLineExtHeight() const = 0;
    virtual void SetColor(uint32_t argb) = 0;
    virtual uint32_t GetColor() const = 0;
    virtual std::string GenerateLayoutBegin() const = 0;
    virtual std::string GenerateLayoutEnd() const = 0;
    virtual void Reset() = 0;

protected:
    ~ILayoutElem() = default;
};

class SLayoutElem : public STooltipElement, public ILayoutElem {
public:
    SLayoutElem() : STooltipElement(ZNK_ElemType_Layout) {}
    void SetLineExtHeight(uint8_t height) override { m_nLineExtHeight = height; }
    uint8_t GetLineExtHeight() const override { return m_nLineExtHeight; }
    void SetColor(uint32_t argb) override { m_nColor = argb; }
    uint32_t GetColor() const override { return m_nColor; }
    // "<Seg f=wrap le=%d c=%d,%d,%d,%d><Obj>" when active, else "".
    std::string GenerateLayoutBegin() const override;
    // "</Obj></Seg>" when active, else "".
    std::string GenerateLayoutEnd() const override;
    void Reset() override;
    bool IsActive() const { return m_bActive != 0; }

    void Parse(const char* value) override;
    std::string Generate() const override;

private:
    uint8_t m_nLineExtHeight = 0;
    uint32_t m_nColor = 0xFF000000u;
    int32_t m_bActive = 0;
};

class IFixedAttrElem {
public:
    virtual void SetValue(int32_t v) = 0;
    virtual int32_t GetValue() const = 0;
    virtual void SetPcnt(int32_t v) = 0;
    virtual int32_t GetPcnt() const = 0;

protected:
    ~IFixedAttrElem() = default;
};

class SFixedAttrElem : public STooltipElement, public IFixedAttrElem {
public:
    SFixedAttrElem() : STooltipElement(ZNK_ElemType_FixedAttr) {}
    void SetValue(int32_t v) override { m_nValue = v; }
    int32_t GetValue() const override { return m_nValue; }
    void SetPcnt(int32_t v) override { m_nPcnt = v; }
    int32_t GetPcnt() const override { return m_nPcnt; }
    void Parse(const char* value) override;
    std::string Generate() const override;

private:
    int32_t m_nValue = 0;
    int32_t m_nPcnt = 0;
};

class IRangeAttrElem {
public:
    virtual void SetLowValue(int32_t v) = 0;
    virtual int32_t GetLowValue() const = 0;
    virtual void SetLowPcnt(int32_t v) = 0;
    virtual int32_t GetLowPcnt() const = 0;
    virtual void SetHighValue(int32_t v) = 0;
    virtual int32_t GetHighValue() const = 0;
    virtual void SetHighPcnt(int32_t v) = 0;
    virtual int32_t GetHighPcnt() const = 0;

protected:
    ~IRangeAttrElem() = default;
};

class SRangeAttrElem : public STooltipElement, public IRangeAttrElem {
public:
    SRangeAttrElem() : STooltipElement(ZNK_ElemType_RangeAttr) {}
    void SetLowValue(int32_t v) override { m_nLowValue = v; }
    int32_t GetLowValue() const override { return m_nLowValue; }
    void SetLowPcnt(int32_t v) override { m_nLowPcnt = v; }
    int32_t GetLowPcnt() const override { return m_nLowPcnt; }
    void SetHighValue(int32_t v) override { m_nHighValue = v; }
    int32_t GetHighValue() const override { return m_nHighValue; }
    void SetHighPcnt(int32_t v) override { m_nHighPcnt = v; }
    int32_t GetHighPcnt() const override { return m_nHighPcnt; }
    void Parse(const char* value) override;
    std::string Generate() const override;

private:
    int32_t m_nLowValue = 0;
    int32_t m_nLowPcnt = 0;
    int32_t m_nHighValue = 0;
    int32_t m_nHighPcnt = 0;
};

class ITooltipGenerator : public IZenkar {
public:
    virtual void Clear() = 0;
    virtual void ParseTooltip(const char* text) = 0;
    virtual const char* GeneratorFormateStr() = 0;
    virtual uint32_t GetElemCount() const = 0;
    virtual STooltipElement* GetElem(uint32_t index) const = 0;
    virtual void PushBackElem(STooltipElement* elem) = 0;
    virtual void InsertElem(uint32_t index, STooltipElement* elem) = 0;
    virtual STooltipElement* RemoveElem(uint32_t index) = 0;
    virtual void DeleteElem(uint32_t index) = 0;
    virtual void SetLineExtHeight(uint8_t height) = 0;
    virtual void SetColor(uint32_t argb) = 0;
};

// The one tooltip generator. The generator owns the elements of its list.
// An element taken out with RemoveElem stays with the generator on a
// detached list: it may be put back with PushBackElem or InsertElem, and the
// generator frees it at Release if it never was.
class STooltipGenerator : public ITooltipGenerator {
public:
    int32_t AddRef() override { return 0; }
    // Clears the generator, frees the detached elements, forgets it as the
    // single instance and destroys it.
    int32_t Release() override;
    int32_t GetRefCount() override { return 0; }

    void Clear() override;
    void ParseTooltip(const char* text) override;
    const char* GeneratorFormateStr() override;
    uint32_t GetElemCount() const override { return static_cast<uint32_t>(m_Elems.size()); }
    STooltipElement* GetElem(uint32_t index) const override;
    // A null element is appended too. An element already in the list, the
    // layout element, or one that was deleted is refused.
    void PushBackElem(STooltipElement* elem) override;
    void InsertElem(uint32_t index, STooltipElement* elem) override;
    STooltipElement* RemoveElem(uint32_t index) override;
    void DeleteElem(uint32_t index) override;
    void SetLineExtHeight(uint8_t height) override { m_Layout.SetLineExtHeight(height); }
    void SetColor(uint32_t argb) override { m_Layout.SetColor(argb); }
    SLayoutElem* GetLayoutElem() { return &m_Layout; }

    // True when `elem` is an element the generator holds (in its list, on
    // its detached list, or its layout element), and, when `elemType` is not
    // ZNK_ElemType_None, one of that type.
    bool Holds(const STooltipElement* elem, int32_t elemType = ZNK_ElemType_None) const;
    size_t DetachedCount() const { return m_Detached.size(); }

    // Splits a description text into its entries: "##" separates them, a
    // single '#' stays inside an entry, and no entry is empty.
    static void SplitEntries(const char* text, std::vector<std::string>* entries);

    // The single instance, created on the first call (SGetTooltipGenerator).
    static STooltipGenerator* Instance();
    // The single instance if one exists (never creates one).
    static STooltipGenerator* Current();

private:
    friend STooltipGenerator* SGetTooltipGenerator();
    STooltipGenerator() = default;
    ~STooltipGenerator() override = default;
    // True when the element may go into the list (taking it off the
    // detached list when it was there).
    bool Admit(STooltipElement* elem);
    void ReadEntry(const std::string& entry);

    SLayoutElem m_Layout;
    std::vector<STooltipElement*> m_Elems;
    std::vector<STooltipElement*> m_Detached;
    std::vector<std::string> m_Entries;
    std::string m_Result;
};

// The single generator, created on the first call (or the first after it was
// released). Null only when it cannot be allocated.
STooltipGenerator* SGetTooltipGenerator();
