#pragma once
// What the movement and action messages ask of an object's action, as
// lines "npc<id> <what> <values...>", collected while a recorder lives.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "world/npc/npc.h"

namespace worldtest {

class ActionTapRecorder {
public:
    ActionTapRecorder()
    {
        Current() = this;
        SSetNpcActionTap(&Record);
    }
    ~ActionTapRecorder()
    {
        SSetNpcActionTap(nullptr);
        Current() = nullptr;
    }
    ActionTapRecorder(const ActionTapRecorder&) = delete;
    ActionTapRecorder& operator=(const ActionTapRecorder&) = delete;

    std::vector<std::string> lines;

private:
    static ActionTapRecorder*& Current()
    {
        static ActionTapRecorder* current = nullptr;
        return current;
    }
    static void Record(const SNpc& npc, const char* what, const int64_t* values, int32_t count)
    {
        if (Current() == nullptr)
            return;
        std::ostringstream line;
        line << "npc" << npc.m_nId << " " << what;
        for (int32_t i = 0; i < count; ++i)
            line << " " << values[i];
        Current()->lines.push_back(line.str());
    }
};

} // namespace worldtest
