/*
 * Implements the movie role of kind kMovieRoleEntity, built from a name, a template id and a
 * reference. Parameter, key-frame, show and step calls go straight to SMovieRole. Activation,
 * per-frame application, advancing, running scripts, copying figure parts and releasing NPCs do
 * nothing here. ExcScript only records the text, and the NPC creators report -1.
 */
#include "movie/movie_entity_role.h"

// The role is registered under the entity kind; the template id kept here is what TemplateFor
// returns.
SMovieEntityRole::SMovieEntityRole(const std::string& name, int32_t templateId, int32_t reference)
    : SMovieRole(name, kMovieRoleEntity), Reference(reference), TemplateId(templateId)
{
}

SMovieEntityRole::~SMovieEntityRole() = default;

int32_t SMovieEntityRole::SetParam(const std::string& key, const std::string& value) { return SMovieRole::SetParam(key, value); }
void SMovieEntityRole::Preload() {}
int32_t SMovieEntityRole::AddKeyFrame(uint32_t frame, const SMovieKeyFrame& key) { return SMovieRole::AddKeyFrame(frame, key); }
int32_t SMovieEntityRole::RemoveKeyFrame(uint32_t frame) { return SMovieRole::RemoveKeyFrame(frame); }
void SMovieEntityRole::Show(int32_t flag) { SMovieRole::Show(flag); }
void SMovieEntityRole::Activate(int32_t flag) { (void)flag; }
void SMovieEntityRole::Step() { SMovieRole::Step(); }
void SMovieEntityRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
                             int32_t prevKind)
{
    (void)frame, (void)key, (void)next, (void)distance, (void)prevKind;
}
void SMovieEntityRole::Advance(int32_t frames) { (void)frames; }
void SMovieEntityRole::RunScript(uint32_t frame) { (void)frame; }
// The text is recorded in Channels under the current RecordFrame.
void SMovieEntityRole::ExcScript(int32_t channel, const std::string& text) { Channels.Record(RecordFrame, channel, text); }
// This role never hands out an NPC.
SNpc* SMovieEntityRole::GetNpc() const { return nullptr; }
int32_t SMovieEntityRole::TemplateFor() const { return TemplateId; }
void SMovieEntityRole::CopyFigure(int32_t part) { (void)part; }
// Every template fails here with -1.
int32_t SMovieEntityRole::CreateOwnNpc(int32_t templateId) { (void)templateId; return -1; }
int32_t SMovieEntityRole::CreateRefNpc(int32_t reference, int32_t templateId) { (void)reference, (void)templateId; return -1; }
void SMovieEntityRole::ReleaseNpc(int32_t index) { (void)index; }
