#pragma once
// Tests that check which script events the client raised: a script that
// makes each named event table log every call as "Table.Name arg arg ..."
// into the global list `events` (tables shown as {key=value,...}, keys
// sorted), and the reader of that list.

#include <initializer_list>
#include <string>
#include <vector>

#include <lua.hpp>

namespace zktest {

// The logger script; `extra` is appended (more globals the test wants).
// It also defines the empty gate table S2CGate and the global `probe`.
inline std::string LuaEventLoggerScript(std::initializer_list<const char*> categories, const char* extra = "")
{
    std::string s = R"(
S2CGate = {}
events = {}
probe = ""
local function show(v)
  if type(v) ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. tostring(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
local function logger(category)
  return setmetatable({}, { __index = function(_, name)
    return function(...)
      local parts = { category .. "." .. name }
      for i = 1, select("#", ...) do parts[#parts + 1] = show((select(i, ...))) end
      events[#events + 1] = table.concat(parts, " ")
    end
  end })
end
for _, c in ipairs({ )";
    bool first = true;
    for (const char* c : categories) {
        if (!first)
            s += ", ";
        s += '"';
        s += c;
        s += '"';
        first = false;
    }
    s += " }) do\n  _G[c] = logger(c)\nend\n";
    s += extra;
    return s;
}

// The entries of the global list `events`, oldest first.
inline std::vector<std::string> LuaEventsRaised(lua_State* L)
{
    std::vector<std::string> out;
    lua_getglobal(L, "events");
    if (lua_istable(L, -1)) {
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            const char* text = lua_tostring(L, -1);
            out.emplace_back(text != nullptr ? text : "");
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return out;
}

} // namespace zktest
