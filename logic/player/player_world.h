#pragma once
#include <cstdint>

// What the local player's own actions and queries ask of the modules around
// it (the avatar NPC, the current map, ground objects, the bag, the movie
// scene manager, player control and the graphics library). The world
// objects' seams answer them in the running client (SInstallWorldSeams);
// with none installed (tests of the player alone) every answer is the one
// for a missing avatar, map, object or box, and every command does nothing.
//
// Used only on the thread that ticks the client core.

// The avatar's map as the player's actions need it.
struct SPlayerMapFacts {
    uint32_t mapId = 0;
    int32_t isInstance = 0;  // SMap::IsInstance
    int32_t type = 0;        // SMap::GetType
    int32_t flags = 0;       // bit 2: no revive in place
};

// A ground object: kind 1 an item, 2 and 3 other pickable kinds.
struct SGroundObjectFacts {
    int32_t kind = 0;
    uint32_t id = 0;
};

class IPlayerWorld {
public:
    virtual ~IPlayerWorld() = default;

    // The avatar NPC of the local player exists.
    virtual bool HasAvatar() = 0;
    // The avatar's map; false without an avatar or a map.
    virtual bool GetAvatarMap(SPlayerMapFacts* facts) = 0;
    // The avatar's three position values; false without an avatar.
    virtual bool GetAvatarPos(int32_t pos[3]) = 0;
    // The avatar's display flags; false without an avatar.
    virtual bool GetAvatarDisplayFlags(uint32_t* flags) = 0;
    // The avatar's transformation count and level; 0 without an avatar.
    virtual int32_t GetTransCnt() = 0;
    virtual int32_t GetTransLevel() = 0;
    // The avatar's team id; 0 without an avatar. Setting it lets the
    // avatar react to its synchronised team value with the old one.
    virtual int32_t GetAvatarTeamId() = 0;
    virtual void SetAvatarTeamId(int32_t id) = 0;
    // Any object in the map cells around the avatar (margin 1600).
    virtual bool ObjectsAroundAvatar() = 0;

    // The ground object of a pool index; false when there is none.
    virtual bool GetGroundObject(int32_t index, SGroundObjectFacts* facts) = 0;
    // The bag box: -1 when there is none, 1 full, 0 with room.
    virtual int32_t BagFullState() = 0;
    // The stack count of the bag's items of (general, detail, particular);
    // -1 when there is no bag box.
    virtual int32_t CountItemsInBag(int32_t general, int32_t detail, int32_t particular) = 0;
    // The bag holds an item of (general, detail, particular, level).
    virtual bool FindItemInBag(int32_t general, int32_t detail, int32_t particular, int32_t level) = 0;

    // The server id of the NPC in a pool slot; false when the slot is empty.
    virtual bool GetNpcId(int32_t npcIndex, uint32_t* id) = 0;
    // The level and profession of the NPC in a pool slot; false when the
    // slot is empty.
    virtual bool GetNpcLevelProf(int32_t npcIndex, int32_t* level, int32_t* prof) = 0;
    // The avatar is within that NPC's interaction range.
    virtual bool IsAvatarInNpcRange(int32_t npcIndex) = 0;
    // The handle (server id, slot) is still valid and in the avatar's map.
    virtual bool IsNpcHandleInAvatarMap(uint32_t id, int32_t npcIndex) = 0;
    // The pool slot of an NPC's server id; -1 when it is not known.
    virtual int32_t FindNpcIndex(uint32_t id) = 0;

    // God view: hides (or shows again) the avatar's model for the viewer;
    // clears the representation's effect flag (and its graphics call) when
    // set; points the camera at an NPC's model; moves the avatar to an NPC.
    virtual void SetAvatarHiddenForView(bool hidden) = 0;
    virtual void ClearAvatarEffectFlag() = 0;
    virtual void SetCameraTarget(int32_t npcIndex) = 0;
    virtual void MoveAvatarTo(int32_t npcIndex) = 0;

    // Movies: "movie_cfg_webnouse" of a movie is 1; prepares and starts a
    // movie and answers whether a scene is playing then; stops the scene.
    virtual bool MovieIsWebNoUse(int32_t movieId) = 0;
    virtual bool PlayMovieScene(int32_t movieId) = 0;
    virtual void StopMovieScene() = 0;

    // Graphics slot 180: the device description and the two values after
    // it; false without a graphics object.
    virtual bool GetGraphicsDevice(char* text, uint32_t capacity, uint32_t* first, uint32_t* second) = 0;
};

// The installed world, or null; the player's actions treat null like a
// world without avatar, map, objects, movies or graphics.
void SSetPlayerWorld(IPlayerWorld* world);
IPlayerWorld* SGetPlayerWorld();
