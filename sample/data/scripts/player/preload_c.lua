-- Loaded by the player set when the logic starts (and by PlayerSet:ReloadScripts()).
print("player scripts loaded")
