-- The UI's start script of the sample game: it logs what the client hands
-- it at start-up, so the main job shows the start-up from the scripts' side.
-- Lines go through print to the client's script log.

local function show(v)
  if type(v) == "string" then
    if #v > 60 then
      return string.format("%q..(%d bytes)", string.sub(v, 1, 60), #v)
    end
    return string.format("%q", v)
  end
  return tostring(v)
end

local function log(...)
  local parts = {}
  for i = 1, select("#", ...) do
    parts[#parts + 1] = show((select(i, ...)))
  end
  print("[sample ui] " .. table.concat(parts, " "))
end

print("[sample ui] znk_main.lua loaded")

-- The tables the client loaded at start-up, seen from the scripts.
if SIdToString then
  log("tables", SIdToString(109), SIdToMultiVal(1, 3), SIdToTipDesc(1), STransToolTxt(1, 1, 0))
end

-- The logic modules are ready before this script runs, but the server's
-- address and the account only arrive through Login.SetInitIP and
-- Login.SetAutoLogin, which the client calls right after it: the login
-- starts from the second of them, once.
Login = Login or {}
local login = {host = nil, port = nil, started = false}
-- The login tries to connect once a second until this many seconds have
-- passed; then the client gives up and says why in the game log.
local LOGIN_TIMEOUT_SECONDS = 30

local function has_login_module()
  return type(LoginMgr) == "userdata" and LoginMgr.StartLogin ~= nil
end

function Login.SetInitIP(host, port)
  log("Login.SetInitIP", host, port, type(port))
  login.host, login.port = host, tonumber(port)
end
function Login.SetAutoLogin(account, password)
  -- The password is never written out: only whether one was given.
  log("Login.SetAutoLogin", account, password ~= "" and "(password given)" or "(no password)")
  if login.started then
    return
  end
  -- A client started without them gives an empty host and port or an
  -- empty account: the login waits (this sample has no login screen to
  -- ask the player).
  if login.host == nil or login.host == "" or login.port == nil then
    log("no server address from the client: the login waits")
    return
  end
  if account == "" then
    log("no account from the client: the login waits")
    return
  end
  if not has_login_module() then
    log("no login module: not logging in")
    return
  end
  login.started = true
  log("logging in to", login.host, login.port, "as", account, "for at most", LOGIN_TIMEOUT_SECONDS, "seconds")
  -- A port or a text that cannot go into the login request is refused at
  -- once (0); the game log names what is wrong.
  if LoginMgr:StartLogin(login.host, login.port, account, password, LOGIN_TIMEOUT_SECONDS) == 0 then
    log("login refused before it started: see the game log")
    login.started = false
  end
end

-- What the login brings back, seen from the scripts.
OnLoginEvent = OnLoginEvent or {}
function OnLoginEvent.LoginAccountRet(code)
  -- A refusal is shown in the string table's words where it has them.
  local text = ""
  if code ~= 1 and SGetStringRes ~= nil then
    local res = SGetStringRes()
    if res ~= nil then text = res:LoginCode2Msg(code) or "" end
  end
  if text ~= "" then
    log("OnLoginEvent.LoginAccountRet", code, text)
  else
    log("OnLoginEvent.LoginAccountRet", code)
  end
end

-- The role list arrives before the role screen takes a choice, so the
-- first role is only noted here; the sample server then asks for the
-- choice a player would make with a click (S2CGate.AutoSelectRole).
local first_role = nil
function OnLoginEvent.LoginRoleList(roles, page)
  local names = {}
  for i = 1, #roles do
    names[#names + 1] = roles[i].RoleName
  end
  log("OnLoginEvent.LoginRoleList page", page, "roles", table.concat(names, ", "))
  first_role = roles[1] and roles[1].RoleName
end

S2CGate = S2CGate or {}
function S2CGate.AutoSelectRole()
  if first_role == nil or not has_login_module() then
    log("S2CGate.AutoSelectRole: no role to select")
    return
  end
  log("selecting role", first_role)
  LoginMgr:SelectRole(first_role)
end
function OnLoginEvent.ExitGame() log("OnLoginEvent.ExitGame") end

-- The server's order to play a cut-scene movie, and the movie's start and
-- end as the movie module tells them.
function S2CGate.PlayMovie(id)
  log("S2CGate.PlayMovie", id, Me ~= nil and Me:PlayMovie(id) or "(no Me)")
end
OnPlayerEvent = OnPlayerEvent or {}
function OnPlayerEvent.StartMovie(edge, process) log("OnPlayerEvent.StartMovie", edge, process) end
function OnPlayerEvent.EndMovie(zero, id) log("OnPlayerEvent.EndMovie", zero, id) end
-- A movie in a scene of its own hides the head plates of the world while
-- it plays.
HeadInfo = HeadInfo or {}
function HeadInfo.SetSceneObjsVisible(shown) log("HeadInfo.SetSceneObjsVisible", shown) end

OnCoreEvent = OnCoreEvent or {}
function OnCoreEvent.StartGame()
  log("OnCoreEvent.StartGame: in game as", Me ~= nil and Me:GetName() or "(no Me)")
end
function OnCoreEvent.Disconnect(code) log("OnCoreEvent.Disconnect", code) end
function Login.SetAlwaysHide(flag) log("Login.SetAlwaysHide", flag) end
function Login.SetIsAdult(v) log("Login.SetIsAdult", v) end
function Login.SetGameID(v) log("Login.SetGameID", v) end
function Login.SetVerifyType(v) log("Login.SetVerifyType", v) end
function Login.SetTimeStamp(v) log("Login.SetTimeStamp", v) end
function Login.SetSign(v) log("Login.SetSign", v) end
function Login.SetUserID(v) log("Login.SetUserID", v) end
function Login.SetServerID(v) log("Login.SetServerID", v) end
function Login.SetRegisterURL(v) log("Login.SetRegisterURL", v) end

-- The UI's rich-text windows: the UI lays out the markup a window is filled
-- with and answers its lines and size. The UI manager gives the scripts
-- UIRichText; without it (a script run on its own) nothing is shown.
local function fill_rich_text(window, markup)
  if UIRichText == nil then
    return
  end
  local ok, lines, width, height = pcall(UIRichText.SetText, window, markup)
  if ok then
    log("rich text", window, "laid out in", lines, "lines,", width, "by", height, "pixels")
  else
    log("rich text", window, "not laid out:", lines)
  end
end

-- The UI's own modules, registered before this script runs: a tooltip
-- description read into its elements and written back, a label parsed and a
-- chat piece translated to an element record and back.
local function show_ui_text()
  if SUITooltip == nil or GameUI == nil then
    log("UI text modules missing")
    return
  end
  local gen = SUITooltip.STooltipGenerator:Instance()
  gen:ParseTooltip("##Layout=2|FF102030##FixedAttr=0|350|0|12##RangeAttr=4|80|0|120|0|13##")
  log("tooltip parsed:", gen:GetElemCount(), "attribute elements")
  for i = 0, gen:GetElemCount() - 1 do
    local e = gen:GetElem(i)
    if e:GetElemType() == SUITooltip.ZNK_ElemType_FixedAttr then
      local f = tolua.cast(e, "SFixedAttrElem")
      log("  fixed attribute", f:GetAttrType(), "value", f:GetValue(), "description", f:GetDescID())
    elseif e:GetElemType() == SUITooltip.ZNK_ElemType_RangeAttr then
      local r = tolua.cast(e, "SRangeAttrElem")
      log("  ranged attribute", r:GetAttrType(), "from", r:GetLowValue(), "to", r:GetHighValue())
    end
  end
  local layout = tolua.cast(gen:GetLayoutElem(), "SLayoutElem")
  log("tooltip markup:", layout:GenerateLayoutBegin() .. "..." .. layout:GenerateLayoutEnd())
  -- The tooltip window shows the tooltip's frame around its text, 120
  -- pixels wide: the description wraps, the newline ends its first line.
  fill_rich_text("TooltipWnd", "<Tip w=120>" .. layout:GenerateLayoutBegin() ..
                 "Iron Skin\nHardens the body against blows for a while." .. layout:GenerateLayoutEnd() .. "</Tip>")
  log("tooltip written back:")
  for entry in string.gmatch(gen:GeneratorFormateStr(), "[^#]+") do
    log("  entry", entry)
  end

  local info = GameUI.SUILableParser:Instance():ParseText("<M=3|120|Town Gate>", "")
  log("label parsed: type", info.m_Type, "map", info:GetDataAsInt(0), "x", info:GetDataAsInt(1), "word", info.m_Content)

  local tr = GameUI.SUITranslator:Instance()
  local item = "<CI=1001|2|0|0|0|0|4294901760>"
  local elem = tr:TextToElemInfo(item)
  -- The written piece is framed by two 0xFF bytes; shown here as '|'.
  local piece = string.gsub(tr:ElemInfoToText(elem), "\255", "|")
  log("label translated:", item)
  log("  to an element and back:", piece)
  local word = tr:TextToElemInfo("Town Gate")
  log("  plain text:", tr:GetElemInfoUIntCount(word), "units,", tr:ElemInfoToText(word))
end
show_ui_text()

GlobalVars = GlobalVars or {}
function SetGlobalVars(key, value)
  GlobalVars[key] = value
  log("SetGlobalVars", key, value)
end

-- The login module publishes LoginMgr once it exists; until then the first
-- frame's start scene request is only logged.
if LoginMgr == nil then
  LoginMgr = {}
  function LoginMgr:ShowStartBackScence() log("LoginMgr:ShowStartBackScence") end
end

-- The loading screen around a map switch: the player control raises these
-- as the parts of the screen start and end.
OnPlayerEvent = OnPlayerEvent or {}
OnRepresentEvent = OnRepresentEvent or {}
function OnPlayerEvent.StartLoad() log("OnPlayerEvent.StartLoad") end
function OnPlayerEvent.StopLoad() log("OnPlayerEvent.StopLoad") end
function OnPlayerEvent.SceneStartFadeIn(ms) log("OnPlayerEvent.SceneStartFadeIn", ms) end
function OnPlayerEvent.SceneStartFadeOut(ms) log("OnPlayerEvent.SceneStartFadeOut", ms) end
function OnPlayerEvent.PlayUIEffect(name, x, y, flag) log("OnPlayerEvent.PlayUIEffect", name, x, y, flag) end
function OnRepresentEvent.EndLoadMap() log("OnRepresentEvent.EndLoadMap") end

-- The world objects: the own avatar's arrival, the objects that come into
-- view and go, and the changes the server sends about them. An object is
-- shown by its name, server id, template and level, as far as its class
-- answers.
local function method(obj, name)
  local ok, value = pcall(function() return obj[name](obj) end)
  if ok then
    return value
  end
  return nil
end

local function npc_text(npc)
  if npc == nil then
    return "(none)"
  end
  if type(npc) ~= "userdata" then
    return tostring(npc)
  end
  if method(npc, "GetID") == nil then
    -- A value without the world object's methods: only its kind shows.
    return "a world object"
  end
  return string.format("%s#%s(template %s, level %s)", tostring(method(npc, "GetName")),
                       tostring(method(npc, "GetID")), tostring(method(npc, "GetTemplateId")),
                       tostring(method(npc, "GetLevel")))
end

-- Events that come with every refresh of an object are shown only the
-- first times for each object.
local shown_counts = {}
local function log_npc_event(event, limit, npc, ...)
  local key = event .. " " .. tostring(npc ~= nil and type(npc) == "userdata" and method(npc, "GetID") or npc)
  local n = (shown_counts[key] or 0) + 1
  shown_counts[key] = n
  if n <= limit then
    log(event, npc_text(npc), ...)
  end
end

function OnLoginEvent.LoginDone() log("OnLoginEvent.LoginDone") end

for _, event in ipairs({"OnNpcRPCreate", "OnNpcRPDestroy", "RmvHeadInfo", "ShowHeadInfo", "HideHeadInfo",
                        "UpdateNameInfo", "HideNameInfo", "UpdateBloodInfo", "HeadUnSensitive",
                        "UpdateMinistunL", "MinistunLStateChged", "AngerStateChg", "CreateModel",
                        "DestroyModel", "SwitchBoss"}) do
  OnRepresentEvent[event] = function(npc, ...) log_npc_event("OnRepresentEvent." .. event, 5, npc, ...) end
end
-- Head information: every object whose head comes up is counted, and the
-- count is shown with each new one.
local heads_shown = 0
local show_head = OnRepresentEvent.ShowHeadInfo
-- The first other character whose head comes up is read back through the
-- NPC set by its id, the way a target panel reads what it shows.
local npc_in_view_logged = false
local function log_npc_in_view(npc)
  if npc_in_view_logged or type(NpcSet) ~= "userdata" or method(npc, "IsClientPlayer") ~= 0 then
    return
  end
  local found = NpcSet:FindNpcByID(npc:GetID())
  if found ~= nil then
    npc_in_view_logged = true
    log("npc in view", found:GetName(), "level", found:GetLevel(), "life", found:GetLifePercent())
  end
end
function OnRepresentEvent.ShowHeadInfo(npc)
  heads_shown = heads_shown + 1
  log("heads shown", heads_shown)
  log_npc_in_view(npc)
  show_head(npc)
end
-- Ground objects as they are dropped and taken away (shown by id while
-- their class has no script methods).
function OnRepresentEvent.ObjAdd(obj) log("OnRepresentEvent.ObjAdd", method(obj, "GetID")) end
function OnRepresentEvent.ObjRmv(obj) log("OnRepresentEvent.ObjRmv", method(obj, "GetID")) end
-- Statuses on the avatar and its target as they come, change and go (shown
-- by id and template while their class has no script methods), and the
-- progress bar of a status with one.
OnStatusEvent = OnStatusEvent or {}
local function status_text(status)
  if method(status, "GetID") == nil then
    return "a status"
  end
  return string.format("%s#%s(template %s)", tostring(method(status, "GetName")), tostring(method(status, "GetID")),
                       tostring(method(status, "GetTempID")))
end
for _, event in ipairs({"SelfAdd", "TargetAdd", "SelfRmv", "TargetRmv", "SelfPersistChg", "SelfPileChg"}) do
  OnStatusEvent[event] = function(status) log("OnStatusEvent." .. event, status_text(status)) end
end
-- The role's pets as they arrive (by id) and as they gain levels.
OnCreatureEvent = OnCreatureEvent or {}
function OnCreatureEvent.OnAdd(pet) log("OnCreatureEvent.OnAdd", method(pet, "GetID") or "a pet") end
function OnCreatureEvent.OnNameChgd(id, name) log("OnCreatureEvent.OnNameChgd", id, name) end
function OnCreatureEvent.OnLevelUp(id, level)
  log("OnCreatureEvent.OnLevelUp", id, level)
  -- The pet list as the role holds it now: how many, and the first one.
  local pets = Me ~= nil and Me:GetCreatureList() or nil
  if pets ~= nil then
    local first = pets:GetCreatureByIdx(0)
    log("Me.GetCreatureList", pets:GetCreatureCnt(), first ~= nil and first:GetName() or "none",
        first ~= nil and first:GetLv() or 0)
  end
end
function OnCreatureEvent.OnCreatureMaximum() log("OnCreatureEvent.OnCreatureMaximum") end
-- The creature-fight board and fight results (the challenge entry and the
-- result are shown by their numbers while their types have no script fields).
function OnCreatureEvent.OnRefCFRank(second, n, first) log("OnCreatureEvent.OnRefCFRank", second, n, first) end
function OnCreatureEvent.SwtChallengeData(rank) log("OnCreatureEvent.SwtChallengeData", rank) end
function OnCreatureEvent.OnCrtFightResult() log("OnCreatureEvent.OnCrtFightResult") end
-- The avatar's mounts as they come, change and go (shown by id).
OnRideEvent = OnRideEvent or {}
for _, event in ipairs({"OnRideAdd", "OnRideRmv", "OnRideChged", "OnRideAcive"}) do
  OnRideEvent[event] = function(ride)
    log("OnRideEvent." .. event, ride == nil and "none" or method(ride, "GetID") or "a ride")
  end
end
-- Missiles whose head marker shows or goes (every missile's end hides it).
OnSkillEvent = OnSkillEvent or {}
function OnSkillEvent.MissleHeadShow(id, handle, desc, show) log("OnSkillEvent.MissleHeadShow", id, desc, show) end
-- Combat results: the texts of damage, heals and kills, and the numbers
-- shown over the objects that take them.
OnCombatEvent = OnCombatEvent or {}
function OnCombatEvent.Dot(text, value, mine) log("OnCombatEvent.Dot", text, value, mine) end
function OnCombatEvent.Kill(text, mine) log("OnCombatEvent.Kill", text, mine) end
function OnRepresentEvent.OnCombatInfo(npc, kind, flags, value)
  log_npc_event("OnRepresentEvent.OnCombatInfo", 5, npc, kind, flags, value)
end
OnDlyAction = OnDlyAction or {}
function OnDlyAction.New(total, kind, style) log("OnDlyAction.New", total, kind, style) end
function OnDlyAction.Cancel(kind) log("OnDlyAction.Cancel", kind) end
-- The avatar's skills as the server lists and changes them, and the casts
-- it refuses (a skill is shown by id while its class has no script methods).
OnSkillEvent = OnSkillEvent or {}
local function skill_text(skill)
  local id = method(skill, "GetSkillId")
  return id ~= nil and ("skill " .. tostring(id)) or "a skill"
end
function OnSkillEvent.AddSkill(skill, loading) log("OnSkillEvent.AddSkill", skill_text(skill), loading) end
function OnSkillEvent.RmvSkill(id) log("OnSkillEvent.RmvSkill", id) end
function OnSkillEvent.CastFailed(code) log("OnSkillEvent.CastFailed", code) end
function OnSkillEvent.OnExtraLevelChg(id) log("OnSkillEvent.OnExtraLevelChg", id) end
function OnSkillEvent.SkillPointChged(points) log("OnSkillEvent.SkillPointChged", points) end
-- The role's items and money as the server sends them.
OnItemEvent = OnItemEvent or {}
function OnItemEvent.ItemBoxChged(place, column, item)
  log("OnItemEvent.ItemBoxChged", place, column, item ~= nil and (method(item, "GetName") or "an item") or "empty")
end
function OnItemEvent.MoneyChged(place, money) log("OnItemEvent.MoneyChged", place, money) end
-- Compound: a shop opened and the local check of the items laid.
function OnPlayerEvent.OpenCompound(shop, kind) log("OnPlayerEvent.OpenCompound", shop, kind) end
function OnItemEvent.CmpGetCostResult(cost, payer) log("OnItemEvent.CmpGetCostResult", cost, payer) end
function OnItemEvent.CompoundResult(code) log("OnItemEvent.CompoundResult", code) end
-- The goods of a sale stall as they arrive.
OnSaleEvent = OnSaleEvent or {}
function OnSaleEvent.AddCreatureSale(pet, price) log("OnSaleEvent.AddCreatureSale", price) end
function OnSaleEvent.AddSale(item, price) log("OnSaleEvent.AddSale", price) end
-- The treasure links of the last draws and the welfare house board's
-- turned cards (positions) as the server sends them.
function OnItemEvent.OnReceiveTreasureLinkInfo(text, a, b, n) log("OnItemEvent.OnReceiveTreasureLinkInfo", text, a, b, n) end
function OnItemEvent.OnReceiveWHItem(positions) log("OnItemEvent.OnReceiveWHItem", #positions, positions[1]) end
-- The activities: the month's sign-ups and the quiz question with the
-- seconds left to answer it.
function OnPlayerEvent.OnSignupMonthData(month) log("OnPlayerEvent.OnSignupMonthData", month) end
function OnPlayerEvent.OnReceiveAnswerInfo(index, id, left)
  log("OnPlayerEvent.OnReceiveAnswerInfo", index, id, left, "quiz module", type(AnswerMgr))
end
-- A ranking page and the battle race's qualifying list as the server sends
-- them (the modules' classes and records have no script methods yet, so
-- only the numbers are shown).
function OnPlayerEvent.OnSearchRank(list, rows, label) log("OnPlayerEvent.OnSearchRank", list, rows, label) end
OnBattleRaceEvent = OnBattleRaceEvent or {}
function OnBattleRaceEvent.OnSrhQualityRankResult(_, second, first)
  log("OnBattleRaceEvent.OnSrhQualityRankResult", second, first)
end
-- A cash shop search result: the number of goods and the list type.
OnIBEvent = OnIBEvent or {}
function OnIBEvent.OnSearchRet(_, count, _, list_type)
  log("OnIBEvent.OnSearchRet", count, list_type, "cash shop", type(IBMgr))
end
-- The player's talent styles as the server sends them.
OnTalentEvent = OnTalentEvent or {}
function OnTalentEvent.AddMainTalent() log("OnTalentEvent.AddMainTalent") end
function OnTalentEvent.SwitchTalent(style) log("OnTalentEvent.SwitchTalent", style) end

-- The player's tasks: the full task list names the activities on offer,
-- and the apps the task system shows come and go.
OnTaskEvent = OnTaskEvent or {}
function OnTaskEvent.OnRecommanded(...) log("OnTaskEvent.OnRecommanded", select("#", ...), "activities") end
function OnTaskEvent.ScheduleUpdate(id) log("OnTaskEvent.ScheduleUpdate", id) end
OnAppEvent = OnAppEvent or {}
function OnAppEvent.Add(app, value) log("OnAppEvent.Add", app, value) end
function OnAppEvent.Rmv(app) log("OnAppEvent.Rmv", app) end
function OnRepresentEvent.NpcCommonUpdate(npc) log_npc_event("OnRepresentEvent.NpcCommonUpdate", 1, npc) end
function OnRepresentEvent.UserHairColorChged() log("OnRepresentEvent.UserHairColorChged") end
-- Every part of the own avatar's look that changes raises it: the first
-- few are shown.
local self_rp_changes = 0
function OnRepresentEvent.SelfRPChged()
  self_rp_changes = self_rp_changes + 1
  if self_rp_changes <= 3 then
    log("OnRepresentEvent.SelfRPChged", self_rp_changes)
  end
end

function OnPlayerEvent.SelfAttrChged() log("OnPlayerEvent.SelfAttrChged") end
function OnPlayerEvent.LifeChged() log("OnPlayerEvent.LifeChged") end
function OnPlayerEvent.ManaChged() log("OnPlayerEvent.ManaChged") end
function OnPlayerEvent.WeapEnergyChged(energy) log("OnPlayerEvent.WeapEnergyChged", energy) end

OnTargetNpcEvent = OnTargetNpcEvent or {}
function OnTargetNpcEvent.TargetChged(old, new)
  log("OnTargetNpcEvent.TargetChged from", npc_text(old), "to", npc_text(new))
end
for _, event in ipairs({"LifeChged", "ManaChged", "MinistunLChged"}) do
  OnTargetNpcEvent[event] = function(npc) log_npc_event("OnTargetNpcEvent." .. event, 5, npc) end
end

MainUI = MainUI or {}
function MainUI.Hide() log("MainUI.Hide") end
local scripted_load = false
-- The window's close (its close button, Alt+F4, a signal): the player
-- quits, as the quit dialog's answer would have it.
function MainUI.OnClose()
  log("MainUI.OnClose")
  UIApp.Quit()
end
-- Shown once when the game starts and again when the login module has
-- settled in the game, a little later.
function MainUI:Show()
  local playing = "(no login module)"
  if has_login_module() then
    playing = LoginMgr:IsPlaying()
  end
  log("MainUI.Show: playing", playing, "Me", Me ~= nil and Me:GetName() or "(no Me)")
  -- Once in the game, the sample runs one scripted load of the valley with
  -- the whole loading screen (panel, blur, fades and the map's end event:
  -- flags 0x8B), as a cut-scene's script would; it ends with the map's.
  if playing == 1 and not scripted_load and type(PlayerCtrl) == "userdata" then
    scripted_load = true
    log("scripted load of", "sample_vale")
    PlayerCtrl:BeginGLoad("sample_vale", "", 1, 139)
    PlayerCtrl:EndGLoad(1)
  end
end

if SExit == nil then
  function SExit() log("SExit") end
end

-- The role's powers: a template that reaches the ex-store.
OnPowerEvent = OnPowerEvent or {}
function OnPowerEvent.OnAddToExStore(template) log("OnPowerEvent.OnAddToExStore", template) end

-- The server's answer to "Rp": the facts of a recent contact, for the
-- society utility module the scripts hold as a global.
function S2CGate.RpAnswer(name, feel, level, prof, flags)
  log("S2CGate.RpAnswer", name, feel, level, prof, flags, type(SocietyUtility))
end

-- The verification picture: its size and value, and the module it came
-- from.
OnPlayerEvent = OnPlayerEvent or {}
function OnPlayerEvent.ReceivedVerificationBuffer(buffer, bytes, width, height, value)
  log("OnPlayerEvent.ReceivedVerificationBuffer", bytes, width, height, value, type(buffer), type(VerifyMgr))
end

-- A chat line in a channel, with the chat module the scripts hold.
OnChatEvent = OnChatEvent or {}
-- The chat window shows the last lines of the channels, one segment a line
-- (the sender in gold); markup has no escapes, so the brackets of a line's
-- text are dropped.
local chat_lines = {}
function OnChatEvent.ShowMsgInChannel(sender, _, text, channel)
  log("OnChatEvent.ShowMsgInChannel", sender, text, channel, type(ChatMgr))
  local function plain(s) return (string.gsub(tostring(s), "[<>]", "")) end
  chat_lines[#chat_lines + 1] = "<Seg f=wrap><Obj c=255,215,0,255>" .. plain(sender) .. ": </Obj><Obj>" ..
                                plain(text) .. "</Obj></Seg>"
  if #chat_lines > 5 then
    table.remove(chat_lines, 1)
  end
  fill_rich_text("ChatWnd", "<Chat w=100>" .. table.concat(chat_lines) .. "</Chat>")
end

-- A page of buy requests at the auction house and the player's questions to
-- the game masters: the counts, and the modules the scripts hold as globals.
OnAucEvent = OnAucEvent or {}
function OnAucEvent.OnSearchReqRet(_, count) log("OnAucEvent.OnSearchReqRet", count, "auction", type(AucMgr)) end
OnGMEnv = OnGMEnv or {}
function OnGMEnv.OnRefQueList(_, count) log("OnGMEnv.OnRefQueList", count, "questions", type(GMMgr)) end

-- The role's friend list: each friend the server names.
OnFriendEvent = OnFriendEvent or {}
function OnFriendEvent.OnFriendAdded(name, group, rec)
  log("OnFriendEvent.OnFriendAdded", name, group, rec ~= nil and rec.Level or -1, type(FrdMgr))
end

-- The mailbox: the number of new mails waiting.
OnMailEvent = OnMailEvent or {}
function OnMailEvent.OnNewMailCount(count) log("OnMailEvent.OnNewMailCount", count, "mailbox", type(MailMgr)) end

-- The ranking page and the cash shop's offers read back through their
-- bindings: whether the page's first row and the row after its last exist,
-- and the shop's counts; after the opening movie, whether a movie plays.
do
  local on_page = OnPlayerEvent.OnSearchRank
  function OnPlayerEvent.OnSearchRank(list, rows, label)
    on_page(list, rows, label)
    log("RankMgr.GetRkLsRecord", list, RankMgr:GetRkLsRecord(list, 0) ~= nil and "first" or "none",
        RankMgr:GetRkLsRecord(list, rows) == nil and "ends" or "goes on")
  end
  local on_goods = OnIBEvent.OnSearchRet
  function OnIBEvent.OnSearchRet(...)
    on_goods(...)
    log("IBMgr.GetSellItemsCnt", IBMgr:GetSellItemsCnt(), "amounts", IBMgr:GetAmountCount(), IBMgr:GetIBAmountCount())
  end
  local on_end = OnPlayerEvent.EndMovie
  function OnPlayerEvent.EndMovie(...)
    on_end(...)
    log("MovieMgr.IsPlaying", MovieMgr:IsPlaying())
  end
end
-- The league: the role's application to found a league went through.
OnLeagueEnv = OnLeagueEnv or {}
function OnLeagueEnv.OnApplyCrtLgSuc() log("OnLeagueEnv.OnApplyCrtLgSuc", "founding") end

-- The role's league: the free lands of an area, with the league module the
-- scripts hold as a global.
OnLeagueEnv = OnLeagueEnv or {}
function OnLeagueEnv.OnRefFreeLand(count) log("OnLeagueEnv.OnRefFreeLand", count, "lands", type(LeagueMgr)) end
-- The power module's answers about the template that reached the ex-store,
-- read through its bindings: its name and its first attribute at level 2.
local power_added_to_ex_store = OnPowerEvent.OnAddToExStore
function OnPowerEvent.OnAddToExStore(template)
  power_added_to_ex_store(template)
  if type(PowerMgr) == "userdata" then
    log("PowerMgr.GetPowerName", template, PowerMgr:GetPowerName(template), PowerMgr:GetPowerAttrValue(template, 0, 2))
  end
end

-- Who holds a hidden item: each record's holder, profession, count and the
-- item's template, read while the event runs.
OnItemEvent = OnItemEvent or {}
function OnItemEvent.SerectItemInfo(records)
  for _, rec in ipairs(records) do
    local id = rec.ItemID
    log("OnItemEvent.SerectItemInfo", rec.PlayerName, rec.Prof, rec.ItemCnt, id.General, id.Detail, id.Particular, id.Level)
  end
end

-- An item a box slot now holds, as the item bindings describe it: name,
-- sell price, stack limit, count and whether it is equipment.
local item_box_changed = OnItemEvent.ItemBoxChged
function OnItemEvent.ItemBoxChged(place, column, item)
  item_box_changed(place, column, item)
  if item ~= nil then
    log("item", item:GetName(), item:GetSellPrice(), item:GetMaxStackCount(), item:GetItemCount(), item:IsEquip())
  end
end

-- Once the mailbox has been heard of, the task window reads a kill
-- condition through the task module and the battle race's state.
do
  local heard_mail = OnMailEvent.OnNewMailCount
  function OnMailEvent.OnNewMailCount(count)
    heard_mail(count)
    local kill = TaskMgr:ObjDescToKillCount("3005/12/'Wolves'/1")
    log("TaskMgr.ObjDescToKillCount", kill.ulTemplateId, kill.Count, kill.Desc, kill.IsCounting,
        "race state", BRMgr:GetCurState())
  end
end

-- A team search result: the teams found, the first one's description and
-- members, and the team module the scripts hold as a global.
OnTeamEvent = OnTeamEvent or {}
function OnTeamEvent.OnSearchRet(a, b, teams)
  local first = teams[1]
  log("OnTeamEvent.OnSearchRet", a, b, #teams, first ~= nil and first.Desc or "", first ~= nil and first.MembCurrent or -1,
      type(TeamMgr))
end

-- The star sign window names the sign of a date and the quiz window its
-- length, through the activity modules the scripts hold as globals.
do
  local heard_mail = OnMailEvent.OnNewMailCount
  function OnMailEvent.OnNewMailCount(count)
    heard_mail(count)
    log("ConstellaMgr.GetConstellByDataTime", ConstellaMgr:GetConstellByDataTime(1, 20),
        ConstellaMgr:GetConstellByDataTime(13, 1), AnswerMgr:GetQuestionTotalNum())
  end
end

-- When the free lands change, the league window reads the league module's
-- answers: the land area of a league map and the leader's default title.
do
  local free_land = OnLeagueEnv.OnRefFreeLand
  function OnLeagueEnv.OnRefFreeLand(count)
    free_land(count)
    log("LeagueMgr.GetLandAreaByMapTmpId", LeagueMgr:GetLandAreaByMapTmpId(432), LeagueMgr:GetCrtLgMemLv(),
        LeagueMgr:GetDefPositionName(0))
  end
end

-- Once the map is loaded the scripts hold the local player as Me: its name
-- and level, the player set that finds it by id, and the role count the
-- login module kept.
do
  local map_loaded = OnRepresentEvent.EndLoadMap
  function OnRepresentEvent.EndLoadMap()
    map_loaded()
    if type(Me) == "userdata" then
      log("Me.GetName", Me:GetName(), Me:GetLevel(), "PlayerSet", PlayerSet:GetCount(),
          PlayerSet:FindPlayer(Me:GetID()) == Me, "roles", LoginMgr:GetTotalRoleCnt())
    else
      log("Me.GetName", "no player")
    end
  end
end

-- ---- The potion: the server asks the UI to use the item in a bag place,
-- as a click on that place would; the script log shows the item, whether
-- the request went out, and the stack and life that the server's answer
-- brings (through OnItemEvent.ItemBoxChged and OnPlayerEvent.LifeChged).
function S2CGate.UseBagItem(place, position)
  local items = Me ~= nil and Me:GetItemList() or nil
  local item = items ~= nil and items:GetItemByPlace(place, position) or nil
  if item == nil then
    log("S2CGate.UseBagItem", place, position, "nothing there")
    return
  end
  log("S2CGate.UseBagItem", place, position, item:GetName(), "count", item:GetItemCount(), "usable",
      item:ChkCanUseItem())
  items:ReqUseItem(item:GetID())
end
-- ---- end of the potion

-- ---- The player's own round, as the UI's clicks and keys make it: each
-- step is one of the server's calls (the sample server plays the part of the
-- player's intent), and the script goes through the same bound functions a
-- real UI calls. The script log shows what each call answered; the server's
-- record shows the request it sent.

-- Where the avatar stands, for the log.
local function avatar_at()
  local avatar = Me ~= nil and Me:GetNpc() or nil
  if avatar == nil then return "nowhere" end
  return avatar:GetPosX() .. "," .. avatar:GetPosY()
end

-- A left click on the open ground at a point of the map. The scene is seen
-- from above: the script finds where the map lies on the screen from the
-- ground under two pointer positions (the pointer's hover reports it
-- through OnPlayerEvent.OnPlayerHeadHover), clicks the screen point over
-- the ground asked for and logs the ground point the click lands on. The
-- hover takes the target away: the avatar's target is kept and put back.
local hover_ground = nil
OnPlayerEvent = OnPlayerEvent or {}
function OnPlayerEvent.OnPlayerHeadHover(npc, x, y) hover_ground = {x, y} end
local function ground_under(sx, sy)
  hover_ground = nil
  PlayerCtrl:HoverState(sx, sy)
  local g = hover_ground
  if g == nil or (g[1] == 0 and g[2] == 0) then return nil end
  return g
end
function S2CGate.ClickGround(x, y)
  local avatar = Me:GetNpc()
  local target = avatar:GetTargetNpc()
  local spread = 8
  local from, at, scale = nil, nil, nil
  -- The map's middle lies under the middle of the window: the middles of
  -- the usual window sizes are tried.
  for _, s in ipairs({{960, 540}, {800, 450}, {683, 384}, {640, 360}, {512, 384}, {400, 300}, {320, 240}}) do
    local a, b = ground_under(s[1], s[2]), ground_under(s[1] + spread, s[2] + spread)
    if a ~= nil and b ~= nil and b[1] > a[1] then
      from, at, scale = s, a, (b[1] - a[1]) / spread
      break
    end
  end
  avatar:SetTargetNpc(target)
  if from == nil then
    log("Ctrl.LDownScreen", "no ground under the pointer")
    return
  end
  local sx = from[1] + math.floor((x - at[1]) / scale + 0.5)
  local sy = from[2] - math.floor((y - at[2]) / scale + 0.5)
  log("Ctrl.LDownScreen on the ground", at[1] + (sx - from[1]) * scale, at[2] - (sy - from[2]) * scale, "from",
      avatar_at())
  PlayerCtrl:LClickScreen(sx, sy, 0)
  PlayerCtrl:LReleaseScreen(sx, sy)
end

-- The merchant (an NPC template): the click on its name in the NPC list
-- walks the avatar there on the automatic path and talks to it on arrival.
function S2CGate.GoToMerchant(template)
  log("PlayerCtrl.AutoFindNpc", template, "from", avatar_at(), PlayerCtrl:AutoFindNpc(template))
end
-- The talk opens the merchant's shop: the first of its goods is bought.
function OnPlayerEvent.OpenSale(shop)
  local sale = Me:GetBuySell()
  log("OnPlayerEvent.OpenSale", shop, sale:GetCurShopName(), "goods", sale:GetCurShopItemNum(), "money",
      sale:GetCurMoneyHave(), "avatar at", avatar_at())
  -- The shop window lists its goods; the player clicks the first.
  local goods = sale:GetSaleInfoByIdx(0)
  if goods == nil then
    log("OnPlayerEvent.OpenSale", "no goods to buy")
    return
  end
  log("goods", goods.SellId, goods.DescItem ~= nil and goods.DescItem:GetName() or "(no item)", "price", goods.Price,
      "can buy", goods.CanBuy)
  sale:ReqBuy(goods.SellId, 1)
end

-- The skill key, with the wolf as the avatar's target: the cast goes to the
-- server, whose result waits for the cast animation's hit. The numbers over
-- the wolf and a missile's head marker are shown with the milliseconds since
-- the key, so the log shows that they came at the hit and not at once.
local cast_key_at = nil
local function since_cast()
  return cast_key_at ~= nil and (SGetMilliSecondesTime() - cast_key_at) or -1
end
function S2CGate.CastAtTarget(skill)
  cast_key_at = SGetMilliSecondesTime()
  log("PlayerCtrl.ForceCastSkill", skill, PlayerCtrl:ForceCastSkill(skill))
end
do
  local combat_info = OnRepresentEvent.OnCombatInfo
  function OnRepresentEvent.OnCombatInfo(npc, kind, flags, value)
    combat_info(npc, kind, flags, value)
    if cast_key_at ~= nil then
      log("hit shown", npc_text(npc), value, "ms after the cast", since_cast() >= 200 and "200 or more" or "under 200")
    end
  end
  local head_show = OnSkillEvent.MissleHeadShow
  function OnSkillEvent.MissleHeadShow(id, handle, desc, show)
    head_show(id, handle, desc, show)
    if cast_key_at ~= nil and show == 1 then
      log("missile out", desc, "ms after the cast", since_cast() >= 200 and "200 or more" or "under 200")
    end
  end
end
-- The avatar's own cast of a skill that launches its missile at the hit of
-- its cast animation (the client's cast, whose hits the client foresees).
function S2CGate.ClientCastAt(id, skill, value)
  local avatar, target = Me:GetNpc(), NpcSet:FindNpcByID(id)
  if avatar == nil or target == nil then
    log("ClientCastSkillToNpc", id, "nobody to cast at")
    return
  end
  cast_key_at = SGetMilliSecondesTime()
  log("ClientCastSkillToNpc", target:GetName(), skill, value)
  avatar:ClientCastSkillToNpc(target, skill, value)
end

-- A click on what lies on the ground.
function S2CGate.PickUp(id)
  log("PlayerCtrl.PickupObject", id)
  PlayerCtrl:PickupObject(id)
end

-- A line typed into a chat channel.
function S2CGate.Say(channel, text)
  log("ChatMgr.ReqChatInRoom", channel, text, ChatMgr:ReqChatInRoom(channel, text))
end

-- The titles: the list arrives, the player wears one of its colour, and the
-- server's switch is shown.
function OnPlayerEvent.OnTitleLoaded() log("OnPlayerEvent.OnTitleLoaded", Me:GetTitle():GetTitleCnt()) end
function S2CGate.WearTitle(colour, id)
  local titles = Me:GetTitle()
  log("Title.ReqSwitchTitle", colour, id, "have", titles:HaveTitle(id))
  titles:ReqSwitchTitle(colour, id)
end
function S2CGate.SwitchTitle(colour, id) Me:GetTitle():SwitchTitle(colour, id) end
function OnPlayerEvent.SwitchTitle(colour, id)
  log("OnPlayerEvent.SwitchTitle", colour, id, "worn", Me:GetTitle():GetTitleByColor(colour))
end

-- The instance choice of a team's captain: the dialog opens on a group, the
-- first instance is chosen.
OnInstanceEvent = OnInstanceEvent or {}
function OnInstanceEvent.InstanceChoiceOpen(group, seconds) log("OnInstanceEvent.InstanceChoiceOpen", group, seconds) end
function S2CGate.ChooseInstance(group)
  local choicer = Me:GetInstanceChoicer()
  choicer:Open(group)
  log("InstanceChoicer.CanChoice", choicer:CanChoice(), "captain", TeamMgr:IsCaptain(), "select",
      choicer:SelInstance(0))
  choicer:ReqSelInstance(0)
end

-- The jump key.
function S2CGate.Jump()
  log("PlayerCtrl.Jump")
  PlayerCtrl:Jump()
end

-- A mail written in the mailbox window and sent: no money, no cash on
-- delivery, no items; the window shows the fixed postage first.
function S2CGate.WriteMail(receiver, title, text)
  log("MailMgr.GetFixTax", MailMgr:GetFixTax())
  log("MailMgr.SendMail", receiver, title, text, MailMgr:SendMail(receiver, title, text, 0, 0))
end

-- The mount button of the ride window: the ride skill calls the mount.
function S2CGate.SummonMount()
  local rides = Me:GetRideList()
  log("RideList.ReqSummon", "rides", rides:GetRideCnt())
  rides:ReqSummon()
end
-- ---- end of the player's round

-- ---- The game window's input. What the UI does not take of the mouse on
-- the scene arrives as the client's Ctrl texts (the pointer over the scene,
-- the buttons pressed on it); the keys arrive through UiEvent.OnInput.
-- The pointer over an object makes it the target; a left click walks to
-- the ground under it or goes to the object there (to a monster, talking to
-- a merchant); the skill key 1 casts Fire Bolt at the target.
Ctrl = Ctrl or {}
local function playing() return type(PlayerCtrl) == "userdata" end
function Ctrl.FreeNormalMove(x, y)
  if playing() then PlayerCtrl:HoverState(x, y) end
end
function Ctrl.LDownScreen(x, y, hold)
  if not playing() then return end
  -- Held down, the click repeats every tenth of a second: logged once.
  if hold == nil then log("Ctrl.LDownScreen", x, y) end
  PlayerCtrl:LClickScreen(x, y, hold or 0)
end
function Ctrl.LUpScreen(x, y)
  if playing() then PlayerCtrl:LReleaseScreen(x, y) end
end
function Ctrl.RDownScreen(x, y)
  if playing() then PlayerCtrl:RClickScreen(x, y, 0) end
end
function Ctrl.RUpScreen(x, y, flag)
  if playing() then PlayerCtrl:RReleaseScreen(x, y, flag or 0) end
end
function Ctrl.CheckDownState() end
function Ctrl.CheckUpState() end

-- Keys by their scan code (kind 0 down, 1 up, 2 a character).
local kSkillKeys = {[0x02] = 2}   -- key 1: Fire Bolt
UiEvent = UiEvent or {}
function UiEvent.OnInput(kind, code)
  local skill = kSkillKeys[code]
  if kind == 0 and skill ~= nil and playing() then
    log("skill key", code, "PlayerCtrl.ForceCastSkill", skill, PlayerCtrl:ForceCastSkill(skill))
  end
end

-- Every other event the client raises by name: a handler that logs it.
dofile("./scripts/ui/znk_events.lua")
