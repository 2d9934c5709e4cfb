#pragma once

// The main user interface of the game world, shown by the scripts' MainUI
// table once the player is in the game.

// Calls MainUI.Show() (MainUI as self) unless a cut-scene movie plays;
// nothing without a core or when the scripts have no such function.
void SShowMainUI();
