#pragma once

// The edge of the game screen (the frame around the world view) follows the
// login state: the scripts are told to show it, and whether the player is
// already in the game.

// OnPlayerEvent.SetVisible(0, 1, 1 when the login state is 9 else 0).
void SFireUIEdgeVisible();
