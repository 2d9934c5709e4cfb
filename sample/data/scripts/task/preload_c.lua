-- Loaded by the task module when the logic starts (from the quest bundle).
-- The task environment the module and the player's tasks call into; the
-- sample only reports what it is told.
TaskEnv = TaskEnv or {}

local function note(...)
  local parts = { "[sample task]" }
  for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  print(table.concat(parts, " "))
end

function TaskEnv:Refresh() note("TaskEnv:Refresh") end
function TaskEnv:OnAdd(id, flag) note("TaskEnv:OnAdd", id, flag) end
function TaskEnv:OnRmv(id, reason) note("TaskEnv:OnRmv", id, reason) end
function TaskEnv:OnUpdate(id, k) note("TaskEnv:OnUpdate", id, k) end
function TaskEnv:Clean() note("TaskEnv:Clean") end

note("task scripts loaded")
