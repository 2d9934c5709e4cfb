#pragma once
// What the activity tests share: the local player's requests decoded as
// "Name u5 sText", a world that answers the avatar's level and map type,
// and messages handed over in buffers of exactly their length.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "player/feature_world.h"
#include "player/player_world.h"
#include "tests/logic/player/avatar_only_world.h"
#include "tests/logic/player/feature_fixture.h"
#include "tests/logic/player/request_log.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/codec_peer.h"

namespace activitytest {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;

// The avatar's level and the type of its map (-1: no map).
struct LevelWorld final : SNoPlayerFeatureWorld {
    int32_t level = 0;
    int32_t AvatarLevel() override { return level; }
};
struct MapWorld final : AvatarOnlyWorld {
    int32_t mapType = -1;
    bool GetAvatarMap(SPlayerMapFacts* facts) override
    {
        if (mapType < 0)
            return false;
        facts->type = mapType;
        return true;
    }
};

class ActivityCore : public playertest::ZonedFeatureCore {
protected:
    void SetUp() override
    {
        ZonedFeatureCore::SetUp();
        SSetPlayerFeatureWorld(&levels);
        SSetPlayerWorld(&maps);
    }
    void TearDown() override
    {
        SSetPlayerWorld(nullptr);
        SSetPlayerFeatureWorld(nullptr);
        ZonedFeatureCore::TearDown();
    }
    // The requests sent since the last call, whole.
    std::vector<Bytes> SentRaw()
    {
        std::vector<Bytes> out;
        for (const auto& r : connection.sent) {
            Bytes m(33, 0);
            std::copy(r.name.begin(), r.name.end(), m.begin() + 1);
            m.insert(m.end(), r.args.begin(), r.args.end());
            out.push_back(m);
        }
        connection.sent.clear();
        return out;
    }
    // The same, decoded.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (const Bytes& m : SentRaw())
            out.push_back(playertest::DecodeRequest(m));
        return out;
    }
    // The module's answer to a message in a buffer of exactly its length,
    // so that a read past its end is caught by the address sanitizer.
    static int SendExact(IClientLogicModule& module, const Bytes& m)
    {
        auto exact = std::make_unique<uint8_t[]>(std::max<size_t>(m.size(), 1));
        if (!m.empty())
            std::memcpy(exact.get(), m.data(), m.size());
        return module.OnMessage(exact.get(), static_cast<uint32_t>(m.size()));
    }

    LevelWorld levels;
    MapWorld maps;
};

// Server messages built by the activity codec from their JSON form
// ({"msg": KIND, ...}).
inline std::vector<Bytes> PeerMessages(const std::vector<std::string>& json)
{
    return worldtest::EncodeWithPeer("activity_codec.py", "activity", json);
}

// Client messages as the activity codec reads them: one JSON line each, or
// "bad REASON".
inline std::vector<std::string> PeerDecode(const std::vector<Bytes>& messages)
{
    std::string input;
    for (const Bytes& m : messages)
        input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
    const zktest::CommandResult r = zktest::RunTool("activity_codec.py", {"decode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

} // namespace activitytest
