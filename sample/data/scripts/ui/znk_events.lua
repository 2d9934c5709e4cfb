-- The events the client raises in the scripts by name, each with a handler
-- that logs it, for every event the UI's main script does not handle
-- itself. Runs at the end of znk_main.lua, so the handlers defined there
-- stay. An event is logged with its arguments the first three times it
-- comes, then only counted, so events of every frame do not fill the log.

local function show(v)
  if type(v) == "string" then
    if #v > 60 then
      return string.format("%q..(%d bytes)", string.sub(v, 1, 60), #v)
    end
    return string.format("%q", v)
  end
  return tostring(v)
end

local seen = {}
local function logger(name)
  return function(...)
    local n = (seen[name] or 0) + 1
    seen[name] = n
    if n > 3 then
      return
    end
    local parts = {}
    for i = 1, select("#", ...) do
      parts[#parts + 1] = show((select(i, ...)))
    end
    print("[sample ui] event " .. name .. (#parts > 0 and (" " .. table.concat(parts, " ")) or ""))
  end
end

-- Category tables and the events the client raises in each; method-style
-- events (called with the table as self) log the table too.
local EVENTS = {
  ChatWindow = {
    "Refresh",
  },
  Ctrl = {
    "CheckDownState", "CheckUpState",
  },
  DiagEnv = {
    "ShowFixDlg", "ShowSayDlg",
  },
  GMConroller = {
    "SetUIShowInterface",
  },
  GuidePrompt = {
    "CheckIfMainTaskGuide", "ExecuteMainTaskGuide",
  },
  HeadInfo = {
    "SetSceneObjsVisible",
  },
  IME = {
    "Hide", "UpdateInput", "UpdateResult",
  },
  Login = {
    "ProcessLogin", "SetAlwaysHide", "SetAutoLogin", "SetGameID", "SetInitIP", "SetIsAdult", "SetRegisterURL",
    "SetServerID", "SetSign", "SetTimeStamp", "SetUserID", "SetVerifyType",
  },
  MainUI = {
    "Hide", "OnClose",
  },
  NPCDialogue = {
    "IsVisible",
  },
  NpcAi = {
    "OnAtomOpEnd", "OnRevive", "OnTimeTrigger",
  },
  OnAppEvent = {
    "Add", "Guid", "Rmv",
  },
  OnAucEvent = {
    "OnSearchReqRet", "OnSearchRet",
  },
  OnBattleRaceEvent = {
    "OnCurStateChange", "OnDrawLotsResult", "OnSrhFinalsAgainstResult", "OnSrhFinalsRaceResult",
    "OnSrhOpRankResult", "OnSrhQualityRankResult",
  },
  OnChatEvent = {
    "AddChannel", "BigSpeakerMsg", "ChaterInfoChg", "HideNpcMsg", "OnRollMsg", "PrivateTypingChg",
    "RmvChannel", "ShowLocalMsg", "ShowMsgInChannel", "ShowMsgP2P", "ShowNpcMsg", "ShowSysMsg",
  },
  OnCombatEvent = {
    "BindIb", "Dot", "Energy", "Exp", "Item", "Kill",
  },
  OnCoreEvent = {
    "Disconnect", "EndGame", "OnQueueChge", "Ping", "StartGame",
  },
  OnCreatureEvent = {
    "OnRefCrtFightInfo",
  },
  OnDialogEvent = {
    "OnClose",
  },
  OnDlyAction = {
    "Cancel", "Dly", "New",
  },
  OnFriendEvent = {
    "OnFriendAdded", "OnFriendChgGroup", "OnFriendOnline", "OnFriendRmved", "OnFriendUpdate", "OnGroupAdded",
    "OnGroupDeled", "OnGroupRenamed", "OnRefSelfFeel", "OnReqAddFrd", "OnReqImtAction", "OnReqSummon",
    "OnSetPreventSuc",
  },
  OnGMEnv = {
    "OnRefQueList",
  },
  OnIBEvent = {
    "ChgModelReady", "OnExactSearchRet", "OnOpRet", "OnSearchRet", "OnlyClearTryedSucess", "OnlyTrySucess",
  },
  OnInstanceEvent = {
    "CancelRwd", "FirstComp", "InstanceChoiceClose", "InstanceChoiceOpen", "InstanceCondFailed",
    "InstanceLvSel", "InstanceModSel", "InstanceResult", "InstanceSel", "OnInstCleanFinish",
    "OnInstCleanStop", "OnInstCleanSucess", "OnSyncInstCleanAll",
  },
  OnItemEvent = {
    "BindMoneyChged", "CmpGetCostResult", "CompoundResult", "EquipReclaimAdded", "EquipReclaimRmved",
    "ItemBoxChged", "ItemCoolDown", "ItemFeedPresult", "MoneyChged", "OnBagSized", "OnBagStateChged",
    "OnClearWHData", "OnEquipMov", "OnIBTransGained", "OnInlayErrorCode", "OnItemGained", "OnItemPostRmv",
    "OnItemRmv", "OnMatchSrcItemId", "OnReceiveTreasureLinkInfo", "OnReceiveWHItem", "OnRecvTeamView",
    "OnReplaceAttrSucess", "OnResetAttrSucess", "OnSaveSuitSucess", "OnSetModelSuc", "OnSpecialItemGained",
    "OnSpecialItemLose", "OnStarSoulReslut", "OnUpgradableAdd", "OnUpgradableRmv", "OnUpgradableUpdate",
    "OnUpgradeProbChged", "OnUpgradeStoneAdd", "OnUpgradeStoneRmv", "OnUpgradeStoneUpdate",
    "OnWHSyncAttrChged", "RcvEquipView", "RcvItemView", "SaleChged", "SerectItemInfo", "SwitchLock",
    "SyncEnd", "UpgResult", "UpgradeCD",
  },
  OnLeagueEnv = {
    "OnChgHouseNameSuc", "OnExchgItemSucess", "OnRefHouseDesc", "RevInvite", "RevInviteRsp",
  },
  OnLoginEvent = {
    "CreateRoleRet", "DelRoleRet", "EnterExc", "ExitGame", "LoginAccountRet", "LoginDone", "LoginRoleList",
    "OnRenameDone", "OnRenameNeed", "OnShowAccount",
  },
  OnMailEvent = {
    "OnAutoFetchDone", "OnCurMailChged", "OnListMailChged", "OnMailList", "OnMailOpened", "OnNewMail",
    "OnNewMailCount",
  },
  OnMapEvent = {
    "ChgMapReady", "CloseVs", "MiniNeedRefresh", "NpcInfoDel", "NpcInfoUpdate", "OnBossDead", "OnMapReload",
    "OnNpcMiniPosChg", "OnNpcTabPosChg", "OnSpecialFlagsChg", "OnTimerUpdate", "RmvTabImage", "StopTimer",
    "UpdateTabImage",
  },
  OnPlayerEvent = {
    "ActivityChg", "ActivityMsg", "AntiAddictionMsg", "AttrChged", "BattleScoreChged", "BeginAutoRun",
    "BeginLvUpTrigger", "BeginSpecailInput", "ChgScorePercent", "ChgScoreRank", "Death", "DebuffAttrChged",
    "ElemAttrChged", "EnableShowVipChged", "EndAutoRun", "EndLvUpTrigger", "EndMovie", "EndSpecailInput",
    "EnergyPChged", "ErrorMessage", "ExpChged", "FatigueChged", "GainedAchievement", "HideActivityMsg",
    "HistroyChged", "JumpCast", "KeyMove", "KillExpContributed", "LAttack", "LevelUp", "LifeChged",
    "LvGiftGained", "ManaChged", "MessageToPlayer", "MinistunLChged", "Moved", "MovieEdgeVisible",
    "NewMovieEnd", "OnAchievementLoaded", "OnAchievementRwded", "OnAddFrdTBowlRecord", "OnBindIbChged",
    "OnCanPick", "OnChgFortune", "OnClearTBInfoByDay", "OnCloseAnswerWnd", "OnCtrlStyleChg",
    "OnFestivalTaskChged", "OnFetchScreenPos", "OnFightChged", "OnFirstKill", "OnFreeRTimesChged",
    "OnInstRwdEnd", "OnInstTime", "OnJump", "OnLandDmged", "OnLifePlantChged", "OnLifePlantOpen",
    "OnLifeProduceOpen", "OnLoadTBowlInfo", "OnMaxSmeltCntChged", "OnMovieProcess", "OnNewroleFlagChged",
    "OnNewroleFlagExChged", "OnNoLandDmged", "OnNotifyFirstKill", "OnNotifyInstTime", "OnNotifyMemGift",
    "OnOpenAnswerCofirm", "OnPickUp", "OnPointChged", "OnReceiveAnswerInfo", "OnRefCostRank", "OnRefFrdTBowl",
    "OnRefRechargeRank", "OnRefRechargeRankHistory", "OnRefSelfTBowlCDTime", "OnReqMarriage",
    "OnRobotStateChged", "OnSearchRank", "OnSearchSelfRank", "OnSelfTBowlSucess", "OnShowGuide",
    "OnSignupAve", "OnSignupMonthData", "OnSignupSuc", "OnSmeltGoldSuc", "OnSpeedFinishStampSuc",
    "OnSpeedMatch", "OnStampExFinish", "OnStampExSucess", "OnStampLevelChged", "OnStampStarChged",
    "OnStampUseCntChged", "OnSyncBirthday", "OnSyncStampData", "OnTBowlGainsSucess", "OnTBowlToFrdSucess",
    "OnTaskValChged", "OnTitleAdd", "OnTitleLoaded", "OnTitleRmv", "OnUpdateActRank", "OnWorldGiftLs",
    "OpenCompound", "OpenPraySetting", "OpenSale", "PlayUIEffect", "PrayExpChg", "PrepareActivity", "RAttack",
    "ReceiveVerifyResult", "ReceivedVerificationBuffer", "RecvShortcut", "RefSvrOpenTaskList",
    "RefreshAutoRun", "ResLoadEvent", "ResLoadRateNotify", "Revive", "RuntimeMessage", "SceneClear",
    "SceneSetText", "SceneStartFadeIn", "SceneStartFadeOut", "SelfAttrChged", "SetVisible", "ShowBanner",
    "ShowSOTAppIcon", "SkillOut", "StartLoad", "StartMovie", "Step", "StopLoad", "SwitchTitle",
    "TriggerAutoGuide", "Turn", "UpdateNpcByTabMap", "UpdateTBowlCnt", "VipNpcHeadChged", "WeapEnergyChged",
    "WeapEnergySpeedChged",
  },
  OnPowerEvent = {
    "OnAddToExStore", "OnNpcCanOffer", "OnPowerEquipView", "OnPowerRmvEx", "OnPowerRoomChange",
    "OnRoomSizeChange", "OnWingerAttrChange",
  },
  OnRepresentEvent = {
    "AngerStateChg", "CreateModel", "DestroyModel", "EndCameraAction", "EndLoadMap", "ObjAdd", "ObjRmv",
    "ObjTryMove", "OnCombatInfo", "OnHitCnt", "OnKillTrigger", "OnSpecialHit", "SelfRPChged", "SwitchBoss",
    "UpdateMinistunL",
  },
  OnRideEvent = {
    "OnRideSkillChged", "RcvRideView",
  },
  OnSkillEvent = {
    "AddCommonCD", "AddSkill", "AddSkillCD", "CastFailed", "EnhanceStateChged", "LvUpSkill", "MissleHeadShow",
    "OnExtraLevelChg", "OpenLearn", "ProfecyChged", "RmvCommonCD", "RmvSkill", "RmvSkillCD",
    "SkillPointChged",
  },
  OnTargetNpcEvent = {
    "LifeChged", "ManaChged", "MinistunLChged", "TargetChged",
  },
  OnTaskEvent = {
    "ActivityCodeResult", "ItemCondChg", "OnActivityOff", "OnActivityOn", "OnRecommanded",
    "OnSpcTeamSearchRet", "OnSwitchShortcut", "OnTaskValChg", "ScheduleUpdate", "UpdateNpcTaskState",
  },
  OnTeamEvent = {
    "CancelAssignItem", "CancelOnInvited", "CancelOnJoin", "OnAddMember", "OnBigTeamAddMember",
    "OnBigTeamDelMember", "OnBigTeamUpdateMember", "OnCreate", "OnDelMember", "OnDestroy", "OnInfoEdited",
    "OnInvited", "OnJoin", "OnMembChgGroup", "OnMembCome", "OnMembLeave", "OnMembMove", "OnModChg",
    "OnPickLineSwitch", "OnPickModeSwitch", "OnReqJoin", "OnSwitchCap", "OnUpdateMember",
  },
  OnTradeEvent = {
    "Canceled", "Done", "OnSelfRideChg", "OpsiteDecide", "OpsiteLock", "OpsiteUnlock", "Requested",
    "SelfDecide", "SelfLock", "SelfUnlock", "Started",
  },
  PlayerGuideEnv = {
    "OnTime",
  },
  TaskEnv = {
    "Clean", "GetMapRelatedTask", "IsItemMatch", "OnAdd", "OnBagChged", "OnPathChg", "OnRmv", "OnUpdate",
    "Refresh",
  },
  Tasks = {
    "AddMainTaskToTaskTracker", "CheckMainTaskIsFinish", "ExcuteTaskItem", "TaskItemIsVisible",
  },
  UIHelper = {
    "WhetherFirstPlays",
  },
}

-- Tables whose entries the game data's own scripts fill (per NPC, per task,
-- per movie) get the named handlers only; the other tables answer every
-- name they lack with a logging handler as well, so an event raised by a
-- name this list misses, or a server call the sample does not know, shows
-- in the log instead of passing unseen.
local DATA_TABLES = {DiagEnv = true, MovieEnv = true, NpcAi = true, TaskEnv = true}

for table_name, names in pairs(EVENTS) do
  local t = rawget(_G, table_name)
  if t == nil then
    t = {}
    rawset(_G, table_name, t)
  end
  if type(t) == "table" then
    for _, name in ipairs(names) do
      if rawget(t, name) == nil then
        t[name] = logger(table_name .. "." .. name)
      end
    end
    if not DATA_TABLES[table_name] and getmetatable(t) == nil then
      setmetatable(t, {__index = function(_, name)
        if type(name) ~= "string" then
          return nil
        end
        local handler = logger(table_name .. "." .. name)
        rawset(t, name, handler)
        return handler
      end})
    end
  end
end
