// A 30-row ranking page turned into display texts: the ranking module's
// formatter (column formats from the string table, each checked against
// its argument) against the same columns printed with plain snprintf, which
// trusts the formats.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/rank_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "task/ranking.h"

namespace {

// Both benchmarks format the same 30 rows on each iteration.
constexpr int32_t kRows = 30;
constexpr int32_t kFormatId = 100;  // "<%s>"

// Installed as the string-text hook: id 100 gives the column format, and every other id gives an
// empty text.
const char* StringText(int32_t id) { return id == kFormatId ? "<%s>" : ""; }

// A fixed table reader: it always hands back the same table, never reports a change, and does
// nothing on Sync.
class Reader : public SZenkarObject<ILogicCfgReader> {
public:
    explicit Reader(ILogicCfg* cfg) : m_cfg(cfg) {}
    ILogicCfg* GetCfg() override { return m_cfg; }
    bool HasChanged() override { return false; }
    void Sync() override {}

private:
    ILogicCfg* m_cfg;
};

// Builds tab-separated text for a table type. The first line holds the schema's column names and
// the second holds "0" for each column. Then comes one line per row, where each row maps a column
// index to its text and absent columns stay empty.
ILogicCfg* Parse(STabConfigCreator& creator, const std::vector<std::map<int32_t, std::string>>& rows)
{
    const auto& cols = creator.GetSchema().columns;
    std::string text;
    for (size_t c = 0; c < cols.size(); ++c)
        text += (c ? "\t" : "") + cols[c].name;
    text += "\r\n";
    for (size_t c = 0; c < cols.size(); ++c)
        text += c ? "\t0" : "0";
    text += "\r\n";
    for (const auto& row : rows) {
        for (size_t c = 0; c < cols.size(); ++c) {
            const auto it = row.find(static_cast<int32_t>(c));
            text += (c ? "\t" : "") + (it != row.end() ? it->second : std::string());
        }
        text += "\r\n";
    }
    // The text is copied to a heap buffer, null included, and passed to the new table with the
    // flag true; each caller then parses the table.
    ILogicCfg* t = creator.Create();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    static_cast<STabConfigHelper*>(t)->SetText(copy, true);
    return t;
}

// One list (layout 0, show type 1, every column "<%s>") and a reward row.
struct Tables {
    Tables()
    {
        // The list row sets the id, the enabled flag, the show type and the reward id. Each of the
        // kRankListMaxColumns columns spans five fields from kRankListCol0; the loop sets the
        // second, third and fifth of them, with the third holding the format id.
        std::map<int32_t, std::string> list{{kRankListId, "1"}, {kRankListEnable, "1"},
                                            {kRankListShowType, "1"}, {kRankListGainsId, "1"}};
        for (int32_t k = 0; k < kRankListMaxColumns; ++k) {
            list[kRankListCol0 + 5 * k + 1] = "0";
            list[kRankListCol0 + 5 * k + 2] = std::to_string(kFormatId);
            list[kRankListCol0 + 5 * k + 4] = "1";
        }
        lists = Parse(gRankListSetCreator, {list});
        // The qualified call runs STabConfigHelper's own Parse rather than any override, before
        // BuildRecords reads the list.
        static_cast<STabConfigHelper*>(lists)->STabConfigHelper::Parse(nullptr);
        // The choice table gets one empty row and the map table none; both are parsed before
        // BuildRecords reads them.
        choice = Parse(gInstanceChoiceCreator, {{}});
        choice->Parse(nullptr);
        maps = Parse(gMapTemplateSetCreator, {});
        maps->Parse(nullptr);
        SAsRankListSet(lists)->BuildRecords(choice, maps);
        // Reward row 1: columns 13 to 22 hold title0 to title9 and column 23 holds other, the
        // texts the page check expects.
        std::map<int32_t, std::string> reward{{0, "1"}, {23, "other"}};
        for (int32_t k = 0; k < 10; ++k)
            reward[13 + k] = "title" + std::to_string(k);
        rewards = Parse(gRankWrdSetCreator, {reward});
        rewards->Parse(nullptr);
        listReader = new Reader(lists);
        rewardReader = new Reader(rewards);
        // The readers go into the fixed slots looked up by name, and the hook then makes id 100
        // resolve to "<%s>".
        SGetClientCfgList().m_fixed[SCfgSlotOf("RankList")] = listReader;
        SGetClientCfgList().m_fixed[SCfgSlotOf("Rankwrd")] = rewardReader;
        SClientCoreHooks hooks;
        hooks.stringResText = StringText;
        SSetClientCoreHooks(hooks);
    }
    ILogicCfg *lists, *choice, *maps, *rewards;
    Reader *listReader, *rewardReader;
};

// Each raw row holds the rank as little-endian 16 bits at 0, a name of up to 16 characters plus a
// null from 2, a 16-bit value at 36, a 64-bit value at 40 and a 16-bit value at 48. Row 0 has rank
// 1 and 987654, which prints as 98765.4.
std::vector<uint8_t> PageRows()
{
    std::vector<uint8_t> rows(kRows * kRkRawRowLen, 0);
    for (int32_t i = 0; i < kRows; ++i) {
        uint8_t* r = rows.data() + i * kRkRawRowLen;
        StoreLe16(r, static_cast<uint16_t>(i + 1));
        std::snprintf(reinterpret_cast<char*>(r + 2), 17, "player%d", i);
        StoreLe16(r + 36, static_cast<uint16_t>(40 + i));
        StoreLe64(r + 40, static_cast<uint64_t>(987654 - i * 1000));
        StoreLe16(r + 48, static_cast<uint16_t>(i));
    }
    return rows;
}

void BM_PageCheckedFormatter(benchmark::State& state)
{
    // Static, so the tables, the readers and the hook are set up once for all runs.
    static Tables tables;
    const std::vector<uint8_t> rows = PageRows();
    std::vector<SRkLsRecord> page(kRows);
    for (auto _ : state) {
        for (int32_t i = 0; i < kRows; ++i)
            SClientRankingMgr::FormatRow(rows.data() + i * kRkRawRowLen, 1, 0, -1, &page[i]);
        benchmark::DoNotOptimize(page.data());
    }
    // Both ways print the same page.
    if (std::strcmp(page[0].Cols[3], "<98765.4>") != 0 || std::strcmp(page[0].Cols[5], "<title0>") != 0)
        state.SkipWithError("the page was not formatted");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same seven columns, the format trusted and printed directly.
void BM_PagePlainSnprintf(benchmark::State& state)
{
    const std::vector<uint8_t> rows = PageRows();
    std::vector<SRkLsRecord> page(kRows);
    // The format is fetched once and used for every column without any check.
    const char* format = StringText(kFormatId);
    const char* titles[10] = {"title0", "title1", "title2", "title3", "title4",
                              "title5", "title6", "title7", "title8", "title9"};
    for (auto _ : state) {
        for (int32_t i = 0; i < kRows; ++i) {
            const uint8_t* r = rows.data() + i * kRkRawRowLen;
            SRkLsRecord& out = page[i];
            const uint32_t rank = LoadLe16(r);
            char name[17];
            // Copies all 17 bytes and forces a null at 16, so a name that fills its field still
            // ends.
            std::memcpy(name, r + 2, 17);
            name[16] = '\0';
            char number[64];
            std::snprintf(number, sizeof number, "%u", rank);
            std::snprintf(out.Cols[0], kRkColText, format, number);
            // The values at 36 and 48 are read as signed 16-bit numbers, and the rank as unsigned.
            std::snprintf(number, sizeof number, "%d", static_cast<int16_t>(LoadLe16(r + 36)));
            std::snprintf(out.Cols[1], kRkColText, format, number);
            std::snprintf(out.Cols[2], kRkColText, format, name);
            // The 64-bit field is taken as signed and divided by ten, so 987654 gives 98765.4.
            std::snprintf(number, sizeof number, "%.1f",
                          static_cast<double>(static_cast<int64_t>(LoadLe64(r + 40))) / 10.0);
            std::snprintf(out.Cols[3], kRkColText, format, number);
            std::snprintf(number, sizeof number, "%d", static_cast<int16_t>(LoadLe16(r + 48)));
            std::snprintf(out.Cols[4], kRkColText, format, number);
            // Ranks 1 to 10 take title0 to title9 and all others take other, matching the reward
            // row; rows 11 to 30 here print <other>.
            std::snprintf(out.Cols[5], kRkColText, format, rank >= 1 && rank <= 10 ? titles[rank - 1] : "other");
            // The seventh column is left empty.
            out.Cols[6][0] = '\0';
        }
        benchmark::DoNotOptimize(page.data());
    }
    // The same check as in the formatter benchmark, so both are known to print the same first row.
    if (std::strcmp(page[0].Cols[3], "<98765.4>") != 0 || std::strcmp(page[0].Cols[5], "<title0>") != 0)
        state.SkipWithError("the page was not formatted");
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(BM_PageCheckedFormatter);
BENCHMARK(BM_PagePlainSnprintf);

BENCHMARK_MAIN();
