#include "script/script_file.h"


#include "pak/pack_archive.h"
#include "pak/pakfile.h"

namespace zk_script {

ScriptPathKey MakeScriptPathKey(const char* path)
{
    // The pack path hashes fold ASCII letters themselves; nothing else is
    // normalised, so "a/b.lua" and "A/B.LUA" are one script.
    SPathHashes h = SGetPathHashes(path ? path : "");
    return {h.index, h.nameA, h.nameB};
}

} // namespace zk_script
