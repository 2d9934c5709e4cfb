/*
 * Keeps the bundle slots. Each slot owns one whole file buffer, descrambled in place when the
 * header asks for it, and a map from the CRC-32 of each stored path to that file's bytes inside
 * the buffer. Loads go from SLoadFileBundle or SLoadBundleBytes through TakeBundle to IndexBody,
 * and every load frees the slot first, so a failed load leaves the slot empty. Lookups normalise
 * the path, hash it the same way and return a pointer into the slot's buffer. That pointer stays
 * valid until the slot is freed or loaded again.
 */
#include "config/res_bundle.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "pak/data_fault.h"
#include "pak/pack_archive.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"

namespace {

// State of one slot. Every entry's data pointer points into buffer, so entries and buffer are only
// ever dropped together, in Free.
struct BundleSlot {
    std::map<uint32_t, SBundleEntry> entries;
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    // Set once a buffer of at least 4 bytes is taken, even when it holds no whole record. So a
    // slot can be loaded and still report zero files.
    bool loaded = false;
    // Where the walk over the records stopped short of the end (a record
    // that would run past it), as a byte offset in the file; 0 when whole.
    size_t walkEnd = 0;

    void Free()
    {
        entries.clear();
        buffer.reset();
        size = 0;
        loaded = false;
        walkEnd = 0;
    }
};

// The files of the slots that have one.
const char* const kSlotFiles[kBundleSlotCount] = {
    "./misc/motion.cfg", "./misc/quest.cfg", "./misc/npcres.cfg", "./misc/revive.cfg",
    "./misc/spawn.cfg",  "./misc/trap.cfg",  "./misc/movie.cfg",  "./misc/dlg.cfg",
    "./misc/scui.cfg",   "./misc/item.cfg",  nullptr,             nullptr,
    nullptr,             nullptr,            nullptr,             nullptr,
};

BundleSlot g_slots[kBundleSlotCount];

bool ValidSlot(int slot) { return slot >= 0 && slot < kBundleSlotCount; }

// Uses the usual CRC-32 convention: start from all ones and invert the result. IndexBody and
// SFindBundledFile both hash through here, so stored and looked-up paths match.
uint32_t Crc32Of(const char* text, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    SCrc32Update(text, length, &crc);
    return ~crc;
}

// Maps every complete record of the body. A record whose path has no NUL,
// whose size field or data would run past the end of the body ends the
// walk; the records before it stay. Every bound is checked against what is
// left, so no size, however large, reaches outside the buffer.
void IndexBody(BundleSlot& s)
{
    // The body starts after the 4-byte header. TakeBundle has already refused sizes below 4, so
    // bodySize cannot wrap.
    const char* body = s.buffer.get() + 4;
    const size_t bodySize = s.size - 4;
    size_t pos = 0;
    while (pos < bodySize) {
        const size_t left = bodySize - pos;
        const void* nul = std::memchr(body + pos, 0, left);
        if (!nul)
            break;
        const size_t pathLen = size_t(static_cast<const char*>(nul) - (body + pos));
        // memchr found the NUL inside the remaining bytes, so pathLen < left and this subtraction
        // cannot wrap. The test asks whether 4 bytes of size field remain after the NUL.
        if (left - pathLen - 1 < 4)
            break;
        const size_t sizePos = pos + pathLen + 1;
        const uint32_t dataSize = LoadLe32(reinterpret_cast<const uint8_t*>(body + sizePos));
        const size_t dataPos = sizePos + 4;
        // Example: a 10-byte body holds "a", NUL, size 3, "xyz", then one stray byte. The record
        // maps at pos 0 and pos becomes 9; the stray byte has no NUL, so walkEnd is 4 + 9 = 13.
        if (uint64_t(dataSize) > uint64_t(bodySize - dataPos))
            break;
        // When two records' paths share a CRC-32, only the later one is kept.
        s.entries[Crc32Of(body + pos, pathLen)] = SBundleEntry{body + dataPos, dataSize};
        pos = dataPos + dataSize;
    }
    if (pos < bodySize)
        s.walkEnd = 4 + pos;
}

bool TakeBundle(std::unique_ptr<char[]> buf, size_t size, int slot)
{
    BundleSlot& s = g_slots[slot];
    // Freed first so that a refused buffer leaves the slot empty; buf is dropped unused when size
    // is below 4.
    s.Free();
    if (size < 4)
        return false;
    s.buffer = std::move(buf);
    s.size = size;
    s.loaded = true;
    // Only the body is descrambled, in place; the header keeps its flag byte.
    if (static_cast<uint8_t>(s.buffer[2]) & 1) {
        for (size_t i = 4; i < size; ++i)
            s.buffer[i] = static_cast<char>(static_cast<uint8_t>(s.buffer[i]) ^ kBundleScrambleKey);
    }
    IndexBody(s);
    return true;
}

} // namespace

bool SLoadFileBundle(const char* path, int slot)
{
    if (!ValidSlot(slot))
        return false;
    // Freed before any check, so each failure below leaves the slot empty, as SIsBundleLoaded then
    // reports.
    g_slots[slot].Free();
    if (!path)
        return false;
    // Through the pack file object: a loose file, a pack member or an
    // update pack alike.
    std::unique_ptr<char[]> buf;
    size_t size = 0;
    std::string why;
    if (!SReadWholePakfile(path, nullptr, &buf, &size, &why)) {
        SReportDataFault(std::string("Cannot read bundle ") + path + ": " + why);
        return false;
    }
    if (!TakeBundle(std::move(buf), size, slot)) {
        SReportDataFault(std::string("Cannot read bundle ") + path + ": " + std::to_string(size) +
                         " bytes, shorter than its 4-byte header (truncated?)");
        return false;
    }
    const BundleSlot& s = g_slots[slot];
    // walkEnd stays 0 when the walk used up the whole body, so at most one report per load.
    if (s.walkEnd != 0) {
        // Bytes past the last whole record (a cut file, or something
        // appended): the records before them are all there.
        const size_t files = s.entries.size();
        SReportDataFault(std::string("Bundle ") + path + ": the walk over its records ended at byte " +
                         std::to_string(s.walkEnd) + " of " + std::to_string(s.size) +
                         ", where a record would run past the end of the file; it serves the " +
                         std::to_string(files) + (files == 1 ? " file" : " files") + " before that byte");
    }
    return true;
}

const char* SBundleFileOfSlot(int slot)
{
    return ValidSlot(slot) && kSlotFiles[slot] != nullptr ? kSlotFiles[slot] : "";
}

bool SLoadBundleBytes(const void* bytes, size_t size, int slot)
{
    if (!ValidSlot(slot))
        return false;
    g_slots[slot].Free();
    if (!bytes && size)
        return false;
    // A zero size still gets a one-byte buffer; TakeBundle then refuses it as shorter than the
    // header.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[size ? size : 1]);
    if (!buf)
        return false;
    if (size)
        std::memcpy(buf.get(), bytes, size);
    return TakeBundle(std::move(buf), size, slot);
}

bool SLoadFileBundles()
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    return SLoadFileBundles(mgr && mgr->IsLocal());
}

bool SLoadFileBundles(bool bLocalFiles)
{
    // Every slot is freed here, the UI scripts' slot 8 included, so in local mode all slots stay
    // empty.
    SFreeAllFileBundles();
    if (bLocalFiles)
        return true;
    // Slot 8 is not in this list. The loop stops at the first failure, and the slots after it stay
    // empty.
    static const int kStartup[] = {kBundleMotion, kBundleQuest, kBundleNpcRes, kBundleRevive, kBundleSpawn,
                                   kBundleTrap,   kBundleMovie, kBundleDlg,    kBundleItem};
    for (const int slot : kStartup) {
        if (!SLoadFileBundle(SBundleFileOfSlot(slot), slot))
            return false;
    }
    return true;
}

const SBundleEntry* SFindBundledFile(int slot, const char* path)
{
    if (!ValidSlot(slot) || !path)
        return nullptr;
    const BundleSlot& s = g_slots[slot];
    // An empty slot answers before any normalising work.
    if (s.entries.empty())
        return nullptr;
    char norm[256];
    if (!SNormalizePath(norm, sizeof norm, path, 0))
        return nullptr;
    // The key comes from the normalised text, so different spellings of one path find the same
    // entry.
    auto it = s.entries.find(Crc32Of(norm, std::strlen(norm)));
    return it == s.entries.end() ? nullptr : &it->second;
}

bool SFindUiBundledScript(const char* path, const char** data, uint32_t* length)
{
    // The slot is searched before the output pointers are checked; with null outputs nothing is
    // written.
    const SBundleEntry* e = SFindBundledFile(kBundleScui, path);
    if (!e || !data || !length)
        return false;
    *data = e->data;
    *length = e->size;
    return true;
}

bool SCopyBundledText(const SBundleEntry* entry, std::string* text)
{
    if (!entry || !text)
        return false;
    text->assign(entry->data ? entry->data : "", entry->data ? entry->size : 0);
    return true;
}

char* SDupBundledText(const SBundleEntry* entry)
{
    if (!entry)
        return nullptr;
    // Widened to size_t before adding 1, so the largest uint32 size does not wrap to 0. The caller
    // releases the array with delete[].
    char* text = new (std::nothrow) char[size_t(entry->size) + 1];
    if (!text)
        return nullptr;
    if (entry->size)
        std::memcpy(text, entry->data, entry->size);
    text[entry->size] = '\0';
    return text;
}

void SFreeFileBundle(int slot)
{
    if (ValidSlot(slot))
        g_slots[slot].Free();
}

void SFreeFileBundles()
{
    for (int i = 0; i < kBundleSlotCount; ++i) {
        // Slot 8 survives; SFreeAllFileBundles or SFreeFileBundle on kBundleScui drops it.
        if (i != kBundleScui)
            g_slots[i].Free();
    }
}

void SFreeAllFileBundles()
{
    for (auto& s : g_slots)
        s.Free();
}

size_t SGetBundledFileCount(int slot)
{
    return ValidSlot(slot) ? g_slots[slot].entries.size() : 0;
}

bool SIsBundleLoaded(int slot)
{
    return ValidSlot(slot) && g_slots[slot].loaded;
}

void SForEachBundledFile(int slot, const std::function<void(uint32_t, const SBundleEntry&)>& fn)
{
    if (!ValidSlot(slot) || !fn)
        return;
    for (const auto& [key, entry] : g_slots[slot].entries)
        fn(key, entry);
}

const char* SGetBundleBuffer(int slot, size_t* size)
{
    const char* p = ValidSlot(slot) ? g_slots[slot].buffer.get() : nullptr;
    // A loaded slot always has a non-null buffer, so a null answer means an empty or bad slot.
    if (size)
        *size = p ? g_slots[slot].size : 0;
    return p;
}
