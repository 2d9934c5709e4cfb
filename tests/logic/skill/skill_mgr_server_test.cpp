// The scripted game server (tools/game_server.py) answers the client's skill
// casts: the cast the skill module writes goes over a socket to the server,
// whose standing answer (message 87) comes back and reaches the scripts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/game_peer.h"
#include "tests/logic/skill/skill_list_fixture.h"

namespace {

// A plain loopback client that frames what it sends (a 32-bit length, then
// the body) and reads whole frames back.
class WireClient {
public:
    explicit WireClient(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_ok = m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~WireClient()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool ok() const { return m_ok; }
    bool Send(const std::string& body)
    {
        std::string frame(4, '\0');
        const auto n = static_cast<uint32_t>(body.size());
        for (int i = 0; i < 4; ++i)
            frame[i] = static_cast<char>(n >> (8 * i));
        frame += body;
        return send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    }
    // The next frame's body; empty when none comes within `ms`.
    std::string Receive(int ms = 5000)
    {
        for (;;) {
            if (m_buffer.size() >= 4) {
                uint32_t n = 0;
                for (int i = 0; i < 4; ++i)
                    n |= static_cast<uint32_t>(static_cast<uint8_t>(m_buffer[i])) << (8 * i);
                if (m_buffer.size() >= 4 + n) {
                    std::string body = m_buffer.substr(4, n);
                    m_buffer.erase(0, 4 + n);
                    return body;
                }
            }
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0)
                return {};
            char chunk[512];
            const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return {};
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

private:
    int m_fd = -1;
    bool m_ok = false;
    std::string m_buffer;
};

class SkillServerTest : public skilltest::SkillWorld {};

TEST_F(SkillServerTest, TheServerAnswersACastAndTheScriptsHearTheRefusal)
{
    zktest::GamePeer server(R"({"timeout": 10, "steps": [
        {"answer": {"to": {"skill_client": {"op": 1, "skill": 3}},
                    "send": [{"skill": {"msg": 87, "id": 77, "accepted": 0, "code": 10}}]}},
        {"expect": {"skill_client": {"op": 3}}}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    npcs->m_ids[skilltest::kMeId] = me->m_nIndex;  // the server names the avatar by its id

    ASSERT_EQ(SReqCastSkill(2, -2, 0, 0, 1, -1), 1);  // not the skill the answer waits for
    ASSERT_EQ(SReqCastSkill(3, -2, 0, 0, 1, -1), 1);
    ASSERT_EQ(SReqCancelSkill(), 1);
    ASSERT_EQ(connection.frames.size(), 3u);

    WireClient client(server.port());
    ASSERT_TRUE(client.ok());
    for (const std::string& frame : connection.frames)
        ASSERT_TRUE(client.Send(frame));
    const std::string answer = client.Receive();
    ASSERT_EQ(answer.size(), kSkillCastResultLen) << server.Record();
    EXPECT_TRUE(server.WaitRecord("c0 done")) << server.Record();
    // Only the one cast was answered.
    EXPECT_TRUE(client.Receive(200).empty());

    ClearEvents();
    EXPECT_EQ(Send(skilltest::Bytes(answer.begin(), answer.end())), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnSkillEvent.CastFailed 10"});
}

} // namespace
