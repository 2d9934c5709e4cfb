#pragma once
#include <cstdint>
#include <string>

#include "movie/movie_role.h"

class SNpc;

// A character of a movie: an NPC of its own (reference -1, template
// `TemplateId`) or the local player (reference 0) or a team member (1 to
// 4) shown by the movie. The NPC is made lazily by Activate(1), kept
// hidden until a key frame shows it, and released (or given back to the
// world) when the role is destroyed.
class SMovieEntityRole : public SMovieRole {
public:
    // `reference` is MovieDefs::runtime_npc_normal (-1) for a role with an
    // NPC of its own, 0 to 4 otherwise. In the scene manager's background
    // mode the NPC is made at once.
    SMovieEntityRole(const std::string& name, int32_t templateId, int32_t reference);
    ~SMovieEntityRole() override;

    int32_t SetParam(const std::string& key, const std::string& value) override;
    void Preload() override;
    int32_t AddKeyFrame(uint32_t frame, const SMovieKeyFrame& key) override;
    int32_t RemoveKeyFrame(uint32_t frame) override;
    void Show(int32_t flag) override;
    void Activate(int32_t flag) override;
    void Step() override;
    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override;
    void Advance(int32_t frames) override;
    void RunScript(uint32_t frame) override;

    // Lua method: records `text` on `channel` at `RecordFrame` (channels 0
    // to 34; others ignored).
    void ExcScript(int32_t channel, const std::string& text);

    // The role's NPC while it exists (NpcIndex set and the slot alive), else null.
    SNpc* GetNpc() const;
    // The template the role's NPC is made of (see TemplateFor in the .cpp).
    int32_t TemplateFor() const;
    // Copies figure part `part` (all 24 for -1) from the referenced player's NPC.
    void CopyFigure(int32_t part);

    SMovieChannels Channels{MovieDefs::entity_script_typenum};
    int32_t RecordFrame = -1;
    int32_t NpcIndex = -1;
    int32_t Reference = MovieDefs::runtime_npc_normal;
    int32_t TemplateId = 0;
    // The NPC's action rate when the role took it over; restored on seeks
    // and on release.
    int32_t ActRate = 100;

private:
    // Makes (or takes over) an NPC for the role; its pool index or -1.
    int32_t CreateOwnNpc(int32_t templateId);
    int32_t CreateRefNpc(int32_t reference, int32_t templateId);
    // Releases an NPC made for the movie, or gives a lent one back.
    void ReleaseNpc(int32_t index);
};
