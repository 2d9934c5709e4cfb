-- Loaded by the dialogue module when the logic starts (from the dialogue
-- bundle), before the numbered dialogue scripts. The dialogue environment
-- the server's dialogue messages are shown through.
DiagEnv = DiagEnv or { scripts = {} }

function DiagEnv:ShowFixDlg(npc, a, text, b, options)
  print("[sample dialogue] ShowFixDlg " .. tostring(a) .. " " .. tostring(text) .. " " .. #options .. " options")
end

function DiagEnv:ShowSayDlg(v, text)
  print("[sample dialogue] ShowSayDlg " .. tostring(v) .. " " .. tostring(text))
end
