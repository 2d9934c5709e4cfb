#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One script channel of a role: frame -> command text. A key frame's script
// records commands into the channels while the key frame is added; applying
// the key frame runs them, and a seek replays the latest ones before it.
using SMovieChannel = std::map<uint32_t, std::string>;

// The fixed set of channels of a character, script or image role, with the
// frame that `ExcScript` records into while a key frame is being added.
class SMovieChannels {
public:
    explicit SMovieChannels(int32_t count);

    int32_t Count() const { return static_cast<int32_t>(m_channels.size()); }
    // The channel `channel`; null outside 0 .. Count() - 1.
    const SMovieChannel* Get(int32_t channel) const;

    // `ExcScript`(channel, text): appends a blank and `text` to the command
    // of `channel` at `recordFrame`. Ignored (false) for a channel outside
    // the set or while no frame is being recorded (recordFrame < 0).
    bool Record(int32_t recordFrame, int32_t channel, const std::string& text);
    // Drops the commands of `frame` in every channel (a key frame there was
    // added or removed).
    void EraseFrame(uint32_t frame);
    // The command recorded exactly at `frame`, or null when there is none
    // or it is empty.
    const std::string* At(int32_t channel, uint32_t frame) const;
    // The latest non-empty command strictly before `frame`, its frame in
    // *at; null when there is none.
    const std::string* LatestBefore(int32_t channel, uint32_t frame, uint32_t* at = nullptr) const;

private:
    std::vector<SMovieChannel> m_channels;
};

// Runs `text` as Lua with `object` (of tolua user type `typeName`) published
// as the global `global`, and clears the global afterwards. Nothing without
// a script environment or for an empty text; a failing script is reported
// by the environment and skipped.
void SMovieRunRoleScript(const char* global, void* object, const char* typeName, const std::string& text);
// `object` is going away: while one of its scripts still runs, the global
// that publishes it becomes nil, so the rest of the script cannot reach it.
void SMovieForgetRoleScriptObject(const void* object);
