#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Resource bundles: one file under "./misc/" that carries many small files
// (scripts, motion files, table texts), found by the CRC-32 of their
// normalised path. Bundles live in 16 numbered process-wide slots; code that
// may find a file in a bundle names the slot. All operations run on the
// thread that runs the logic.
//
// File layout (little-endian): a 4-byte header, bit 0 of its third byte set
// when the body is scrambled, then the body: records of the stored path and
// its NUL, a u32 size and that many bytes, filling the body.

constexpr int kBundleSlotCount = 16;

// Slots of the start-up bundles and of the UI scripts.
enum : int {
    kBundleMotion = 0,
    kBundleQuest = 1,
    kBundleNpcRes = 2,
    kBundleRevive = 3,
    kBundleSpawn = 4,
    kBundleTrap = 5,
    kBundleMovie = 6,
    kBundleDlg = 7,
    kBundleScui = 8,
    kBundleItem = 9,
};

// The byte every body byte of a scrambled bundle is combined with (exclusive
// or); tools/bundle_writer.py uses the same.
constexpr uint8_t kBundleScrambleKey = 0x6B;

// One stored file: its bytes inside the slot's buffer. The bytes belong to
// the slot and are never changed by a reader; they are not NUL-terminated.
struct SBundleEntry {
    const char* data = nullptr;
    uint32_t size = 0;
};

// Empties every slot, then, unless `bLocalFiles` (the pack list asks for loose
// files), loads motion, quest, npcres, revive, spawn, trap, movie, dlg into
// slots 0 to 7 and item into slot 9 from "./misc/<name>.cfg" with
// SLoadFileBundle. False at the first bundle that does not load.
bool SLoadFileBundles(bool bLocalFiles);
// The same with the pack manager's answer (no manager: not local).
bool SLoadFileBundles();

// Reads one bundle file through the pack file object (a loose file, a pack
// member or an update pack) into a slot (what the slot held before is freed)
// and maps its records. False for a null path or a slot number outside
// 0..15, and when the file is not there, cannot be read whole, or is shorter
// than its 4-byte header: the slot is then empty, and each of the last three
// is reported as a data fault naming the file and why. A record that would
// run past the end of the file ends the walk: the bundle loads with the
// records before it (true), and the byte where the walk ended is reported
// once, naming the file.
bool SLoadFileBundle(const char* path, int slot);

// The file a numbered slot's bundle is read from ("./misc/item.cfg" for
// slot 9), or "" for a slot without one.
const char* SBundleFileOfSlot(int slot);

// SLoadFileBundle over bundle bytes already in memory (a copy is kept), with
// the same answer for the same bytes; nothing is reported (there is no file
// to name).
bool SLoadBundleBytes(const void* bytes, size_t size, int slot);

// The entry of a file in a slot, or null: the path is normalised ("./",
// lower case, "/"; see SNormalizePath) and its CRC-32 looked up. Null also
// for a bad slot, a null path, or a normalised path above 255 characters.
const SBundleEntry* SFindBundledFile(int slot, const char* path);

// Copies an entry's bytes into `text` (replacing its contents) with a NUL
// after the last byte, for users that need a C text. The entry keeps all of
// its bytes and the slot is not touched. False for a null entry.
// A table text is not ended by writing a NUL over the entry's last byte in
// the slot: a file that does not end in a line break would lose its last
// character (the last cell cut short), an empty entry has no last byte to
// write, and the slot's bytes are shared by every reader of the bundle.
bool SCopyBundledText(const SBundleEntry* entry, std::string* text);
// The same as a new[] array (the form STabConfigHelper::SetText takes over
// with `owns`); null for a null entry or when memory ran out.
char* SDupBundledText(const SBundleEntry* entry);

// A script from the UI scripts' bundle (slot 8), in the form of the client
// core's script-loader hook: its bytes and length, false when the slot holds
// no such path.
bool SFindUiBundledScript(const char* path, const char** data, uint32_t* length);

// Frees slots 0 to 7 and 9 (slot 8, the UI scripts, stays).
void SFreeFileBundles();
// Frees every slot.
void SFreeAllFileBundles();
// Frees one slot; nothing for a bad number.
void SFreeFileBundle(int slot);

// Number of entries in a slot (0 for a bad or empty slot), whether the slot
// holds a bundle, and a walk over its entries in key order.
size_t SGetBundledFileCount(int slot);
bool SIsBundleLoaded(int slot);
void SForEachBundledFile(int slot, const std::function<void(uint32_t key, const SBundleEntry&)>& fn);
// The slot's buffer and its size (null and 0 when empty), so callers can
// check that entries lie inside it.
const char* SGetBundleBuffer(int slot, size_t* size);
