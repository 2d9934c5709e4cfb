#pragma once
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/ui_manager.h"

// The settings store kept as an INI file:
//
//   [GameConfigs]
//   FullWindow=1
//   WndWidth=1024
//
// One "key=value" per line below its "[section]" line; lines starting with
// ';' or '#' and empty lines are skipped; a CR before the line end is
// dropped. Nothing is trimmed: the key runs to the first '=', the value to
// the end of the line. So that every text comes back exactly as it was
// stored, "\xHH" (two hexadecimal digits) stands for a byte that could not
// appear raw: the backslash and control bytes everywhere, and '=', '[', ']',
// ';' and '#' in section and key names. Integers are stored as decimal
// text, truth values as 1 and 0 (a hand-written "true" or "false" reads too).
//
// The file is replaced whole on Save (a private temporary file in the same
// folder, renamed over it), created with mode 0600 in a folder made with
// mode 0700. Every operation takes the store's lock.
class SIniConfigStore final : public IGameConfigs {
public:
    SIniConfigStore() = default;
    ~SIniConfigStore() = default;
    SIniConfigStore(const SIniConfigStore&) = delete;
    SIniConfigStore& operator=(const SIniConfigStore&) = delete;

    // A name that is empty, starts with '.' or holds '/' opens nothing: the
    // store is empty and Save fails. So does a file that exists but cannot
    // be read: the player's settings are never replaced by defaults. Open
    // also makes the folder when it is missing and tries a file in it: a
    // folder that cannot be written, like a file that cannot be read, is
    // said once on standard error, so settings are never lost unsaid.
    void Open(const char* name, const char* path, int32_t flags) override;
    // A failed save is said on standard error too (once for the file).
    bool Save() override;

    int32_t GetInt(const char* section, const char* key, int32_t defaultValue) override;
    int32_t GetValue(const char* section, const char* key, int32_t defaultValue) override;
    std::string GetString(const char* section, const char* key, const char* defaultValue) override;
    bool GetBool(const char* section, const char* key, bool defaultValue) override;

    void SetInt(const char* section, const char* key, int32_t value) override;
    void SetValue(const char* section, const char* key, int32_t value) override;
    void SetString(const char* section, const char* key, const char* value) override;
    void SetBool(const char* section, const char* key, bool value) override;

    // The file of the open store; empty before a successful Open.
    std::string FilePath() const;

    // The file text of the current content, and the content of a file text
    // (replacing what is held). For tests of the format.
    std::string Serialize() const;
    void Parse(const std::string& text);

private:
    bool Find(const char* section, const char* key, std::string* value) const;
    void Store(const char* section, const char* key, std::string value);
    std::string SerializeLocked() const;
    void ParseLocked(const std::string& text);
    // Writes the line on standard error unless one was said for `path`.
    void SayOnceLocked(const std::string& path, const std::string& line);

    mutable std::mutex m_lock;
    std::string m_path;
    // The file is there but could not be read: Save never writes over it.
    bool m_keepFile = false;
    // The file for which a problem was last said on standard error.
    std::string m_saidFor;
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};
