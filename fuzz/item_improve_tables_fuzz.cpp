// Feeds arbitrary bytes to the improvement and display item tables: the
// input up to the first NUL is read as an item rule text; all of it, under
// a header naming every declared column, is the rows of each table in turn.
// Each table's parse and the index or records it derives run on those rows,
// then every lookup with ids inside, at the edges of and outside the rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/item_improve_tables.h"
#include "config/item_rule.h"
#include "fuzz/fuzz_tables.h"

namespace {

// Each lookup's result is added into this volatile, so the compiler cannot drop the reads; it is
// written as sink = sink + x because compound assignment to a volatile is deprecated in C++20.
volatile size_t sink = 0;

// Ids inside, at the edges of and outside the rows. Where they are cast to int32_t they wrap,
// since C++20 defines the cast as modular: INT64_MAX becomes -1 and INT64_MIN becomes 0.
const int64_t kIds[] = {INT64_MIN, int64_t{INT32_MIN}, -1, 0, 1, 2, 3, 26, 27, 64, int64_t{INT32_MAX}, INT64_MAX};

// Reads every column from -1 to `columns` inclusive, so one below and one past the declared
// columns are asked for too. With columns = 5 that is seven reads. strlen needs GetStr to give a
// terminated string even for a missing row or column.
void Touch(const SCfgRow& row, int32_t columns)
{
    for (int32_t c = -1; c <= columns; ++c) {
        sink = sink + static_cast<size_t>(SCfgRow::GetInt(c, row));
        sink = sink + std::strlen(SCfgRow::GetStr(c, row));
    }
}

// The table of `creator` over the input's rows; null when it does not parse
// (an input whose text the tab parser refuses is no table).
ILogicCfg* Parsed(STabConfigCreator& creator, const std::string& rows)
{
    ILogicCfg* table = creator.Create();
    auto* tab = dynamic_cast<STabConfigHelper*>(table);
    if (tab == nullptr)
        std::abort();
    // Two head lines (the column names, then "1" under each) go before the fuzzed rows, so the
    // rows are what the parser meets as data.
    const std::string text = zkfuzz::TabHead(creator.GetSchema(), "1") + rows;
    // The copy keeps the terminating NUL, as the text is handed to SetText with its size plus one.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    tab->SetText(copy, true);
    // Unlike zkfuzz::ParseTable, a refused text is not an abort here: arbitrary rows often fail to
    // parse, so the table is released and the input skipped.
    if (!table->Parse(nullptr)) {
        table->Release();
        return nullptr;
    }
    return table;
}

template <class Table, class Check>
void Run(STabConfigCreator& creator, const std::string& rows, Check check)
{
    ILogicCfg* table = Parsed(creator, rows);
    if (table == nullptr)
        return;
    // A creator that makes some other type than Table aborts here, so a wrong pairing in the calls
    // below shows at once.
    auto* typed = dynamic_cast<Table*>(table);
    if (typed == nullptr)
        std::abort();
    check(*typed);
    table->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The string keeps any NUL bytes for the tables, while c_str below lets the rule parser see
    // only the text before the first NUL.
    const std::string rows(reinterpret_cast<const char*>(data), size);

    SItemRule rule;
    const bool isRule = SParseItemRule(rows.c_str(), &rule);
    // A parsed rule must not be empty, and a refused one must stay empty.
    if (isRule == rule.IsEmpty())
        std::abort();

    Run<SSuitUpgradeCfg>(gSuitUpgradeCfgCreator, rows, [](const SSuitUpgradeCfg& t) {
        // Every part index entry must name a row that exists and map back to it through
        // FindPartRow.
        for (const auto& [part, row] : t.GetPartIndex())
            if (t.GetRow(row).row == nullptr || t.FindPartRow(part) != row)
                std::abort();
        for (int64_t id : kIds) {
            Touch(t.GetRow(id), kSuitUpgradeColumnCount);
            Touch(t.GetPartRow(static_cast<int32_t>(id)), kSuitUpgradeColumnCount);
        }
    });
    Run<SItemInlayArrange>(gItemInlayArrangeCreator, rows, [](const SItemInlayArrange& t) {
        // Each arrangement's row must be in range, and Find must return that very entry, not a
        // copy.
        for (const auto& [code, entry] : t.GetArrangements())
            if (entry.row < 0 || entry.row >= t.GetRowCount() || t.Find(code) != &entry)
                std::abort();
    });
    Run<SItemInlayEffectArrange>(gItemInlayEffectArrangeCreator, rows, [](const SItemInlayEffectArrange& t) {
        for (int64_t id : kIds) {
            const SInlayEffectRuleView view = t.GetRule(id);
            Touch(view, kInlayEffectColumnCount);
            // The counts must stay within the fixed stone and status bounds of a rule.
            if (view.rule != nullptr &&
                (view.rule->stoneCount < 0 || view.rule->stoneCount > kInlayEffectStoneCount ||
                 view.rule->statusCount < 0 || view.rule->statusCount > kInlayEffectStatusCount))
                std::abort();
        }
    });
    // Shared by both value tables below: a lookup gives -1 or a row index, nothing else.
    auto values = [](const SEnhanceValueTable& t) {
        for (int64_t id : kIds) {
            const int32_t row = t.FindValueTypeRow(static_cast<int32_t>(id));
            if (row < -1 || row >= t.GetRowCount())
                std::abort();
            Touch(t.GetValueTypeRow(static_cast<int32_t>(id)), kEnhanceColumnCount);
        }
    };
    Run<SEnhanceValueTable>(gItemUpgradeCostBaseCfgCreator, rows, values);
    Run<SEnhanceValueTable>(gItemUpgradeMainCreators[0], rows, values);
    Run<SItemUpgradeRuleCfg>(gItemUpgradeRuleCfgCreator, rows, [](const SItemUpgradeRuleCfg& t) {
        // The current maximum level may not be negative nor pass the row count.
        if (t.GetCurMaxUpgradeLv() < 0 || t.GetCurMaxUpgradeLv() > t.GetRowCount())
            std::abort();
        for (int64_t id : kIds)
            sink = sink + static_cast<size_t>(t.GetMinStoneNum(id)) + static_cast<size_t>(t.GetSvrMaxUpgrade(id)) +
                   static_cast<size_t>(t.IsActive(id));
    });
    Run<SEquipAttrDescCfg>(gEquipAttrDescCfgCreator, rows, [](const SEquipAttrDescCfg& t) {
        for (int64_t id : kIds)
            for (int32_t group : {0, 1})
                sink = sink + std::strlen(t.GetAttrDescByBatchID(static_cast<int32_t>(id), group)) +
                       std::strlen(t.GetArrtIconByBatchID(static_cast<int32_t>(id), group));
    });
    Run<SArmorsetCfgs>(gArmorsetCfgCreator, rows, [](const SArmorsetCfgs& t) {
        for (int64_t id : kIds) {
            SArmorsetView view;
            // The view is checked only when the armour set is reported found.
            if (t.GetArmorset(id, &view)) {
                if (view.parts == nullptr || view.parts->partCount < 0 || view.parts->partCount > kArmorsetPartCount)
                    std::abort();
                Touch(view, kArmorsetColumnCount);
            }
        }
    });
    Run<SArmorMappingCfg>(gArmorMappingCfgCreator, rows, [](const SArmorMappingCfg& t) {
        for (int64_t id : kIds)
            Touch(t.GetRow(id), kArmorMappingColumnCount);
    });
    Run<SPriceFixCfg>(gPriceFixCfgCreator, rows, [](const SPriceFixCfg& t) {
        for (int64_t id : kIds)
            Touch(t.GetRow(id), kPriceFixColumnCount);
    });
    return 0;
}
