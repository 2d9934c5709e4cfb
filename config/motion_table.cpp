/*
 * Builds an in-memory motion table from the figure list, each figure's motion file and the shared
 * move-line file, then answers lookups by figure, group and action. ParseWith reads the list,
 * calls Reset to size one block per figure, and then hands each figure's bytes to ParseFigureFile.
 * That method walks the group and record headers, maps names to ids through the animation config
 * and passes each body to SParseMotionBody. ParseMoveLines does the same for the move-line file,
 * keyed by record name instead. Reset must run before any figure parse, because figure ids above
 * the block count are ignored.
 */
#include "config/motion_table.h"
#include "config/cfg_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/byte_order.h"
#include "config/cfg_family.h"
#include "config/npc_tables.h"
#include "config/res_bundle.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"
#include "pak/tab_file.h"

SNpcMotionSetCreator gNpcMotionSetCreator;

namespace {

// A bounded reader over the file: every take is checked against the bytes
// left in 64-bit arithmetic, so no count or length from the file can reach
// past the buffer.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}
    // Callers build n in 64 bits, so a 32-bit count times a piece size cannot wrap: 0xFFFFFFFF *
    // 566 still compares correctly against the bytes left.
    bool Has(uint64_t n) const { return n <= m_left; }
    uint64_t Left() const { return m_left; }
    const uint8_t* At() const { return m_p; }
    // Skip and U32 do no check of their own; each call must follow a Has covering the same bytes.
    void Skip(uint64_t n)
    {
        m_p += n;
        m_left -= n;
    }
    uint32_t U32()
    {
        const uint32_t v = LoadLe32(m_p);
        Skip(4);
        return v;
    }

private:
    const uint8_t* m_p;
    uint64_t m_left;
};

// Reads four little-endian bytes with no alignment need and reinterprets them as signed.
int32_t I32At(const uint8_t* p) { return static_cast<int32_t>(LoadLe32(p)); }

// A 64-byte name from the file with its NUL forced.
std::string NameAt(const uint8_t* p)
{
    // The copy keeps the forced NUL out of the file buffer; a name that fills all 64 bytes loses
    // its last character.
    char name[kMotionNameSize];
    std::memcpy(name, p, kMotionNameSize);
    name[kMotionNameSize - 1] = '\0';
    return name;
}

// Widening before negating keeps INT32_MIN from overflowing: it gives 2147483648.
int64_t Magnitude(int32_t v) { return v < 0 ? -int64_t{v} : int64_t{v}; }

// The adjustments the loader makes to a hit point before keeping it.
void AdjustHit(SNpcMotionHit* hit)
{
    // The offsets touched here, 54 through 69, lie inside both hit sizes, so version 1 hits get
    // the same adjustment. The divisions truncate toward zero: 45 / 20 gives 2 and -45 / 20 gives
    // -2.
    uint8_t* b = hit->bytes.data();
    const int32_t kind = I32At(b + 54);
    if (kind == 2) {
        StoreLe32(b + 58, static_cast<uint32_t>(I32At(b + 58) / 20));
        StoreLe32(b + 62, static_cast<uint32_t>(I32At(b + 62) / 20));
        StoreLe32(b + 66, static_cast<uint32_t>(I32At(b + 66) / 400));
    } else if (kind == 1 && b[58] > 1) {
        b[58] = 0;
    }
}

// What a record that is not parsed takes: its header and body, or -1 when
// that runs past the end (the rest of the file cannot be trusted).
int64_t SkipRecord(uint32_t bodyLength, uint64_t left)
{
    // Example: a bodyLength of 100 takes 168; with only 150 bytes left the answer is -1, and the
    // caller stops reading the file.
    const uint64_t take = uint64_t{bodyLength} + kMotionNamedHeaderSize;
    return take <= left ? static_cast<int64_t>(take) : -1;
}

// What a record whose body did not parse takes: at most what is left, and
// at least its header so that a long count of such records still ends.
int64_t FailedRecord(uint32_t bodyLength, uint64_t left)
{
    // Example: a bodyLength of 0xFFFFFFFF with 200 bytes left takes 200, so the reader ends at the
    // buffer's end instead of stopping early.
    const uint64_t take = std::min<uint64_t>(uint64_t{bodyLength} + kMotionNamedHeaderSize, left);
    return static_cast<int64_t>(std::max<uint64_t>(take, kMotionNamedHeaderSize));
}

} // namespace

int32_t SNpcMotionHit::I32(size_t offset) const
{
    // For a version 1 hit, the 20 bytes past 546 read as zero, because the array is
    // value-initialised before the copy.
    return offset + 4 <= bytes.size() ? I32At(bytes.data() + offset) : 0;
}

// Layout: 8 fixed bytes, then counted keys, segments and hits, then a count of 32-bit values. The
// bytes consumed may differ from the header's bodyLength, and callers advance by the consumed
// count.
int64_t SParseMotionBody(int32_t version, const uint8_t* data, size_t size, SNpcMotion* out, uint16_t* moveFlags)
{
    if (version != 1 && version != 2)
        return -1;
    const size_t hitSize = version == 2 ? kMotionHitSize : kMotionHitSizeV1;
    Cursor in(data, size);
    // The record is built aside and taken only when the whole body fits,
    // so a cut body leaves nothing half-read in the table.
    SNpcMotion rec = *out;
    // Bit 0 of these flags becomes the move bit in the high byte of the flag word.
    uint16_t flags = 0;
    if (!in.Has(8))
        return -1;
    const uint8_t* single = in.At();
    rec.moveMode = single[0];
    rec.byte1 = single[1];
    rec.pathFlag = single[2];
    // Bytes 3 to 6 hold the frame count at an unaligned offset; ParseFigureFile checks the same
    // bytes for zero before it parses anything.
    rec.frameCount = I32At(single + 3);
    rec.upperNibble = single[7] >> 4;
    rec.lowerNibble = single[7] & 0x0F;
    in.Skip(8);

    if (!in.Has(4))
        return -1;
    const uint32_t keys = in.U32();
    if (!in.Has(uint64_t{keys} * kMotionKeySize))
        return -1;
    // Sums the absolute displacements over all keys and axes. Example: keys with x values 300 and
    // -250 give 550, which sets the move bit.
    int64_t distance = 0;
    for (uint32_t i = 0; i < keys; ++i) {
        SNpcMotionKey k;
        k.frame = I32At(in.At());
        for (int a = 0; a < 3; ++a) {
            k.d[a] = I32At(in.At() + 4 + 4 * a);
            k.extra[a] = I32At(in.At() + 16 + 4 * a);
            distance += Magnitude(k.d[a]);
        }
        rec.keys.push_back(k);
        in.Skip(kMotionKeySize);
    }
    // An action that carries its object more than 500 units moves it.
    if (distance > 500)
        flags |= 1;

    if (!in.Has(4))
        return -1;
    const uint32_t segments = in.U32();
    if (!in.Has(uint64_t{segments} * kMotionSegmentSize))
        return -1;
    for (uint32_t i = 0; i < segments; ++i) {
        SNpcMotionSegment s;
        for (int v = 0; v < 12; ++v)
            s.v[v] = I32At(in.At() + 4 * v);
        // A hold segment sets the move bit even when the keys move nothing.
        if (s.v[kSegType] == kSegTypeHold)
            flags |= 1;
        rec.segments.push_back(s);
        in.Skip(kMotionSegmentSize);
    }

    if (!in.Has(4))
        return -1;
    const uint32_t hits = in.U32();
    if (!in.Has(uint64_t{hits} * hitSize))
        return -1;
    for (uint32_t i = 0; i < hits; ++i) {
        SNpcMotionHit h;
        // A version 1 hit copies 546 bytes and leaves the trailing 20 bytes at zero.
        std::memcpy(h.bytes.data(), in.At(), hitSize);
        AdjustHit(&h);
        rec.hits.push_back(h);
        in.Skip(hitSize);
    }

    if (!in.Has(4))
        return -1;
    const uint32_t values = in.U32();
    if (!in.Has(uint64_t{values} * 4))
        return -1;
    // Only the first value is read: its low half is the action frame and its high half is
    // actionFrameHigh. Any further values are skipped.
    if (values >= 1) {
        const uint32_t first = LoadLe32(in.At());
        rec.actionFrame = static_cast<uint16_t>(first & 0xFFFF);
        rec.actionFrameHigh = static_cast<uint16_t>(first >> 16);
    }
    // This default also applies when no values are given or the low half is zero. Example: a
    // frameCount of 30 gives 29, and a frameCount of 0 gives 0.
    if (rec.actionFrame == 0)
        rec.actionFrame = static_cast<uint16_t>(std::max<int64_t>(int64_t{rec.frameCount} - 1, 0));
    in.Skip(uint64_t{values} * 4);

    *out = std::move(rec);
    if (moveFlags)
        *moveFlags = flags;
    // The bytes consumed, which is the size minus what the cursor has left.
    return static_cast<int64_t>(size - in.Left());
}

void SNpcMotionTable::Reset(int32_t figureCount)
{
    // Each block is rebuilt with null refs, zero flags and nav of -1, so no ref points into the
    // records cleared next. A negative count gives no blocks.
    m_blocks.assign(static_cast<size_t>(std::max(figureCount, 0)), SNpcMotionBlock());
    m_records.clear();
    m_moveLines.clear();
    m_moveLineIds.clear();
    m_obstacleLoaded = false;
}

// File layout: version and group count; each group has a 64-byte name and a record count; each
// record has a 64-byte name, a body length and the body.
void SNpcMotionTable::ParseFigureFile(int32_t figureId, const uint8_t* data, size_t size, const SNpcAniCfgSet& ani)
{
    if (figureId < 1 || figureId > GetFigureCount() || data == nullptr)
        return;
    SNpcMotionBlock& block = m_blocks[static_cast<size_t>(figureId - 1)];
    Cursor in(data, size);
    if (!in.Has(kMotionFileHeaderSize))
        return;
    const int32_t version = static_cast<int32_t>(in.U32());
    const uint32_t groups = in.U32();
    // The group loop ends when fewer than 68 bytes remain, whatever the count says.
    for (uint32_t g = 0; g < groups && in.Has(kMotionNamedHeaderSize); ++g) {
        // An unknown group name gives a negative id, and every record in that group is then
        // skipped by its length.
        const int32_t group = ani.FindGroupId(NameAt(in.At()).c_str());
        const uint32_t records = LoadLe32(in.At() + kMotionNameSize);
        in.Skip(kMotionNamedHeaderSize);
        for (uint32_t r = 0; r < records; ++r) {
            if (!in.Has(kMotionNamedHeaderSize))
                return;
            const uint64_t left = in.Left();
            const std::string name = NameAt(in.At());
            const uint32_t bodyLength = LoadLe32(in.At() + kMotionNameSize);
            const uint8_t* body = in.At() + kMotionNamedHeaderSize;
            const uint64_t bodyLeft = left - kMotionNamedHeaderSize;
            int64_t taken;
            int32_t action = -1;
            if (group < 0 || group >= kMotionGroupCount || !ani.FindActionId(name.c_str(), &action) || action < 0 ||
                action >= kMotionActionCount) {
                taken = SkipRecord(bodyLength, left);
            } else {
                // Example: group 2, action 10 gives slot 2 * 256 + 10 = 522.
                const size_t slot = static_cast<size_t>(group * kMotionActionCount + action);
                // A zero frame count marks the action disabled without parsing it; any record
                // already in the slot stays as it was.
                if (bodyLeft >= 7 && LoadLe32(body + 3) == 0) {
                    block.flags[slot] |= kMotionFlagDisabled;
                    taken = SkipRecord(bodyLength, left);
                } else {
                    // A repeated group and action parse onto a copy of the earlier record, so its
                    // lists grow and its single fields are replaced.
                    SNpcMotion parsed = block.refs[slot] ? *block.refs[slot] : SNpcMotion();
                    uint16_t moves = 0;
                    const int64_t used = SParseMotionBody(version, body, static_cast<size_t>(bodyLeft), &parsed, &moves);
                    if (used < 0) {
                        taken = FailedRecord(bodyLength, left);
                    } else {
                        // Appending to a deque keeps earlier elements in place, so refs taken
                        // earlier stay valid.
                        if (block.refs[slot] == nullptr)
                            block.refs[slot] = &m_records.emplace_back();
                        *block.refs[slot] = std::move(parsed);
                        // Keeps the low byte, including any disable bit set earlier, and replaces
                        // the high byte with the move bits.
                        block.flags[slot] = static_cast<uint16_t>((block.flags[slot] & 0x00FF) | (moves << 8));
                        taken = used + static_cast<int64_t>(kMotionNamedHeaderSize);
                    }
                }
            }
            // Only SkipRecord answers negative, and then the whole file stops.
            if (taken < 0)
                return;
            in.Skip(static_cast<uint64_t>(taken));
        }
    }
}

void SNpcMotionTable::ParseMoveLines(const uint8_t* data, size_t size)
{
    // Both are cleared first, so any early return leaves no move lines.
    m_moveLines.clear();
    m_moveLineIds.clear();
    if (data == nullptr || size < kMotionFileHeaderSize + kMotionNamedHeaderSize)
        return;
    Cursor in(data, size);
    const int32_t version = static_cast<int32_t>(in.U32());
    in.Skip(4);  // the group count is not used
    // Only the first group is read; its count sits after the group's 64-byte name.
    const uint32_t count = LoadLe32(in.At() + kMotionNameSize);
    in.Skip(kMotionNamedHeaderSize);
    // Every record takes at least its header: a count beyond that cannot be
    // in the file and must not size the array.
    const uint64_t fits = in.Left() / kMotionNamedHeaderSize;
    // Example: 680 bytes left allow at most 10 records, whatever the count claims.
    m_moveLines.resize(static_cast<size_t>(std::min<uint64_t>(count, fits)));
    size_t next = 0;
    for (uint32_t r = 0; r < count && next < m_moveLines.size(); ++r) {
        if (!in.Has(kMotionNamedHeaderSize))
            break;
        const uint64_t left = in.Left();
        const std::string name = NameAt(in.At());
        const uint32_t bodyLength = LoadLe32(in.At() + kMotionNameSize);
        int64_t taken;
        // The first record with a given name wins, and later ones are skipped by length.
        if (m_moveLineIds.count(name)) {
            taken = SkipRecord(bodyLength, left);
        } else {
            SNpcMotion parsed;
            const int64_t used = SParseMotionBody(version, in.At() + kMotionNamedHeaderSize,
                                                  static_cast<size_t>(left - kMotionNamedHeaderSize), &parsed, nullptr);
            if (used < 0) {
                taken = FailedRecord(bodyLength, left);
            } else {
                // next advances only on a successful parse, so indices stay dense with no gaps for
                // failed records.
                m_moveLines[next] = std::move(parsed);
                m_moveLineIds[name] = static_cast<int32_t>(next);
                ++next;
                taken = used + static_cast<int64_t>(kMotionNamedHeaderSize);
            }
        }
        if (taken < 0)
            break;
        in.Skip(static_cast<uint64_t>(taken));
    }
    // Drops the slots that failed or skipped records left unused.
    m_moveLines.resize(next);
}

const SNpcMotion* SNpcMotionTable::Find(int32_t figureId, int32_t group, int32_t action) const
{
    if (action < 0 || action >= kMotionActionCount)
        return nullptr;
    if (group < 0 || group >= kMotionGroupCount)
        group = 0;
    if (figureId < 1 || figureId > GetFigureCount())
        return nullptr;
    const SNpcMotionBlock& block = m_blocks[static_cast<size_t>(figureId - 1)];
    const size_t slot = static_cast<size_t>(group * kMotionActionCount + action);
    // Any bit in the low byte hides the action, even when it has a record.
    if (block.flags[slot] & 0x00FF)
        return nullptr;
    // A stored record with a frame count of 0 answers null, with no fallback.
    if (const SNpcMotion* rec = block.refs[slot])
        return rec->frameCount != 0 ? rec : nullptr;
    // An empty slot falls back to group 0's slot, whose index is the action itself. That record is
    // returned as stored, and for group 0 this is the same empty slot.
    return block.refs[static_cast<size_t>(action)];
}

uint16_t SNpcMotionTable::GetFlagWord(int32_t figureId, int32_t group, int32_t action) const
{
    if (figureId < 1 || figureId > GetFigureCount() || group < 0 || group >= kMotionGroupCount || action < 0 ||
        action >= kMotionActionCount)
        return 0;
    // Unlike Find, an out-of-range group answers 0 here instead of falling back to group 0.
    return m_blocks[static_cast<size_t>(figureId - 1)].flags[static_cast<size_t>(group * kMotionActionCount + action)];
}

int32_t SNpcMotionTable::GetNavHandle(int32_t figureId, int32_t action) const
{
    if (figureId < 1 || figureId > GetFigureCount() || action < 0 || action >= kMotionActionCount)
        return -1;
    return m_blocks[static_cast<size_t>(figureId - 1)].nav[static_cast<size_t>(action)];
}

int32_t* SNpcMotionTable::NavHandleSlot(int32_t figureId, int32_t action)
{
    if (figureId < 1 || figureId > GetFigureCount() || action < 0 || action >= kMotionActionCount)
        return nullptr;
    // The pointer goes into m_blocks and is valid only until the next Reset.
    return &m_blocks[static_cast<size_t>(figureId - 1)].nav[static_cast<size_t>(action)];
}

int32_t SNpcMotionTable::FindMoveLine(const char* name) const
{
    if (name == nullptr || name[0] == '\0')
        return -1;
    // Names match exactly and case-sensitively, as the map key comparison requires.
    auto it = m_moveLineIds.find(name);
    return it != m_moveLineIds.end() ? it->second : -1;
}

int32_t SFindIdByName(const SNpcMotionTable* table, const char* name)
{
    return table != nullptr ? table->FindMoveLine(name) : -1;
}

const SNpcMotion* SNpcMotionTable::GetMoveLine(int32_t index) const
{
    if (index < 0 || index >= GetMoveLineCount())
        return nullptr;
    return &m_moveLines[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- loading

namespace {

struct ReleaseCfg {
    // Deleter for HeldCfg: it releases the config through its own Release when the holder goes out
    // of scope.
    void operator()(ILogicCfg* cfg) const
    {
        if (cfg != nullptr)
            cfg->Release();
    }
};
using HeldCfg = std::unique_ptr<ILogicCfg, ReleaseCfg>;

// A motion file's bytes: loose through the pack manager (at most the
// first megabyte) when the pack list asks for it, else from the "motion"
// bundle. False when it is not there.
bool ReadMotionFile(const char* path, std::unique_ptr<char[]>* own, const uint8_t** data, size_t* size)
{
    // For a loose file, own holds the buffer and data points into it. For a bundled file, data
    // points into the bundle entry and own stays empty.
    if (SCfgLocalFiles()) {
        size_t n = 0;
        if (!SReadWholePakfile(path, nullptr, own, &n))
            return false;
        *data = reinterpret_cast<const uint8_t*>(own->get());
        *size = std::min(n, kMotionFileMax);
        return true;
    }
    const SBundleEntry* entry = SFindBundledFile(kBundleMotion, path);
    if (entry == nullptr)
        return false;
    *data = reinterpret_cast<const uint8_t*>(entry->data);
    *size = entry->size;
    return true;
}

// Rows up to 2 are not figures, and figure id n is row n + 2. Example: 5 rows give figures 1 to 3
// on rows 3 to 5.
constexpr int kFirstDataRow = 3;

} // namespace

bool SNpcMotionSet::Parse(ILogicCfg*)
{
    // If the registered config is not an SNpcAniCfgSet, the cast gives null and ParseWith fails.
    HeldCfg ani(SAcquireRegisteredCfg(kNpcAniCfgName));
    return ParseWith(dynamic_cast<SNpcAniCfgSet*>(ani.get()));
}

bool SNpcMotionSet::ParseWith(const SNpcAniCfgSet* ani)
{
    if (SGetPakfileMgr() == nullptr || ani == nullptr)
        return false;
    // Allocation failure in the containers ends the parse with false and leaves the table partly
    // filled.
    try {
        STabCtrl list;
        {
            std::unique_ptr<char[]> text;
            size_t size = 0;
            if (!SReadWholePakfile(kNpcFigurePath, nullptr, &text, &size) || !list.Parse(text.get(), size))
                return NoteFailure(SCannotReadNote(kNpcFigurePath));
        }
        const int lines = list.GetRowCount();
        const int figures = lines >= kFirstDataRow ? lines - kFirstDataRow + 1 : 0;
        m_table.Reset(figures);
        const int resColumn = list.FindColumn("npc_figure_res");
        for (int figure = 1; figure <= figures; ++figure) {
            const char* res = "";
            // A missing column or cell leaves that figure's block empty.
            if (resColumn < 1 || !list.GetCell(kFirstDataRow + figure - 1, resColumn, &res))
                continue;
            // Only a plain name of a file in the motion folder becomes a
            // path: the data must not point the client elsewhere.
            if (!SIsPlainResName(res) || std::strlen(res) > 255)
                continue;
            char path[512];
            std::snprintf(path, sizeof path, kNpcMotionPathForm, res);
            std::unique_ptr<char[]> own;
            const uint8_t* data = nullptr;
            size_t size = 0;
            // A missing motion file leaves the figure empty and does not fail the parse.
            if (ReadMotionFile(path, &own, &data, &size))
                m_table.ParseFigureFile(figure, data, size, *ani);
        }
        std::unique_ptr<char[]> own;
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (ReadMotionFile(kNpcMoveLinePath, &own, &data, &size))
            m_table.ParseMoveLines(data, size);
        // Succeeds even when no motion file or move-line file was found.
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// std::nothrow makes allocation failure return null instead of throwing.
ILogicCfg* SNpcMotionSetCreator::Create() { return new (std::nothrow) SNpcMotionSet(); }
