#pragma once
#include <cstdint>

// Messages to the player that the user interface shows: runtime (system)
// messages and error messages, raised as OnPlayerEvent events.

// The kind the chat module and the game's own notices pass.
inline constexpr int32_t kSysMessageKind = 2000;

// OnPlayerEvent.RuntimeMessage(text, kind, value) when the text is not
// empty; 1 when it was raised, 0 for an empty or missing text.
int32_t SSysMessage(const char* text, int32_t kind, int32_t value);

// OnPlayerEvent.ErrorMessage(text); a missing text is raised as "".
void SFireErrorMessage(const char* text);

// The sound of a system message, through the audio device given to
// InitLogic: placed at the avatar's model when there is one, everywhere
// otherwise. Nothing without a device, for an empty name, when the logic
// runs with a non-zero flag, or while a cut-scene plays that does not keep
// the game's sounds.
void SPlaySysMessageSound(const char* name);

// The string table's text of `id` as a system message (kind 2000 and the
// value); when that string names a sound ("AudioId", a row of "AudioCfg"),
// the sound is played as well.
void SSysMessageId(int32_t id, int32_t value);
