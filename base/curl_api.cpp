/*
 * Gives the program libcurl's calls through a table of function pointers that is filled on first
 * use. The first call to SCurl or SCurlLoaded builds the single Loaded object inside TheLibrary:
 * it opens libcurl.so.4 with dlopen and looks up every call by name. Only when all of them are
 * found does the table point into the library; otherwise it keeps kMissing, whose replacements
 * report failure the way libcurl does. Both public functions read that same object, so SCurlLoaded
 * tells a caller which of the two tables SCurl hands out.
 */
#include "base/curl_api.h"

#include <dlfcn.h>

namespace {

// Each replacement answers with the failure libcurl itself would give (a null handle,
// CURLE_FAILED_INIT, CURLM_BAD_HANDLE or CURLUE_BAD_HANDLE); the releasing calls do nothing
// because no handle was ever made.
CURLcode NoGlobalInit(long) { return CURLE_FAILED_INIT; }
CURL* NoEasyInit() { return nullptr; }
CURLcode NoEasySetopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode NoEasyPerform(CURL*) { return CURLE_FAILED_INIT; }
CURLcode NoEasyGetinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
CURLcode NoEasyPause(CURL*, int) { return CURLE_FAILED_INIT; }
void NoEasyCleanup(CURL*) {}
CURLM* NoMultiInit() { return nullptr; }
CURLMcode NoMultiHandle(CURLM*, CURL*) { return CURLM_BAD_HANDLE; }
// Zero running transfers lets a caller's loop over multi_perform end instead of waiting on
// transfers that never started.
CURLMcode NoMultiPerform(CURLM*, int* running)
{
    if (running)
        *running = 0;
    return CURLM_BAD_HANDLE;
}
// No ready descriptors are reported, so a poll loop sees no activity.
CURLMcode NoMultiPoll(CURLM*, curl_waitfd*, unsigned int, int, int* numfds)
{
    if (numfds)
        *numfds = 0;
    return CURLM_BAD_HANDLE;
}
CURLMsg* NoMultiInfoRead(CURLM*, int* left)
{
    if (left)
        *left = 0;
    return nullptr;
}
CURLMcode NoMultiCleanup(CURLM*) { return CURLM_BAD_HANDLE; }
curl_slist* NoSlistAppend(curl_slist*, const char*) { return nullptr; }
void NoSlistFreeAll(curl_slist*) {}
CURLU* NoUrl() { return nullptr; }
CURLUcode NoUrlSet(CURLU*, CURLUPart, const char*, unsigned int) { return CURLUE_BAD_HANDLE; }
// Clearing *part means a caller never goes on to use or free an unset pointer.
CURLUcode NoUrlGet(CURLU*, CURLUPart, char** part, unsigned int)
{
    if (part)
        *part = nullptr;
    return CURLUE_BAD_HANDLE;
}
void NoUrlCleanup(CURLU*) {}
void NoFree(void*) {}

// Positional initialisation: the entries must stay in the order of SCurlApi's fields.
// NoMultiHandle fills both multi_add_handle and multi_remove_handle, which share one signature.
constexpr SCurlApi kMissing = {
    NoGlobalInit, NoEasyInit,    NoEasySetopt,   NoEasyPerform, NoEasyGetinfo,  NoEasyPause,   NoEasyCleanup,
    NoMultiInit,  NoMultiHandle, NoMultiHandle,  NoMultiPerform, NoMultiPoll,   NoMultiInfoRead, NoMultiCleanup,
    NoSlistAppend, NoSlistFreeAll, NoUrl,        NoUrlSet,      NoUrlGet,       NoUrlCleanup,  NoFree,
};

// Casts the address from dlsym to the field's function-pointer type; the field becomes null when
// the name is absent, and the return says whether it was found.
template <class F>
bool Find(void* lib, const char* name, F& out)
{
    void* sym = ::dlsym(lib, name);
    out = reinterpret_cast<F>(sym);
    return sym != nullptr;
}

struct Loaded {
    SCurlApi api = kMissing;
    bool real = false;

    Loaded()
    {
        // Kept open for the rest of the program: handles made by it may
        // live until the end.
        void* lib = ::dlopen("libcurl.so.4", RTLD_LAZY | RTLD_LOCAL);
        if (lib == nullptr)
            return;
        // Lookups go into a separate table so that a partly found library never replaces kMissing;
        // the && chain stops at the first name that is not found.
        SCurlApi a{};
        const bool all = Find(lib, "curl_global_init", a.global_init) && Find(lib, "curl_easy_init", a.easy_init) &&
                         Find(lib, "curl_easy_setopt", a.easy_setopt) &&
                         Find(lib, "curl_easy_perform", a.easy_perform) &&
                         Find(lib, "curl_easy_getinfo", a.easy_getinfo) && Find(lib, "curl_easy_pause", a.easy_pause) &&
                         Find(lib, "curl_easy_cleanup", a.easy_cleanup) && Find(lib, "curl_multi_init", a.multi_init) &&
                         Find(lib, "curl_multi_add_handle", a.multi_add_handle) &&
                         Find(lib, "curl_multi_remove_handle", a.multi_remove_handle) &&
                         Find(lib, "curl_multi_perform", a.multi_perform) &&
                         Find(lib, "curl_multi_poll", a.multi_poll) &&
                         Find(lib, "curl_multi_info_read", a.multi_info_read) &&
                         Find(lib, "curl_multi_cleanup", a.multi_cleanup) &&
                         Find(lib, "curl_slist_append", a.slist_append) &&
                         Find(lib, "curl_slist_free_all", a.slist_free_all) && Find(lib, "curl_url", a.url) &&
                         Find(lib, "curl_url_set", a.url_set) && Find(lib, "curl_url_get", a.url_get) &&
                         Find(lib, "curl_url_cleanup", a.url_cleanup) && Find(lib, "curl_free", a.free);
        if (!all)
            return;   // a library without every call is as good as none
        api = a;
        real = true;
    }
};

const Loaded& TheLibrary()
{
    // A function-local static is built once even when threads make the first call together, so
    // dlopen runs at most once per process.
    static const Loaded loaded;
    return loaded;
}

} // namespace

const SCurlApi& SCurl() { return TheLibrary().api; }

bool SCurlLoaded() { return TheLibrary().real; }
