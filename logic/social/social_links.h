#pragma once

// Connects the social modules to each other: the friend list answers the
// chat's and the society utility's questions about a name, and the friend
// module's notices reach the recent contacts and the marriage. Each module
// reaches its neighbours only through these hooks, so each can be tested
// alone.
void SInstallSocialLinks();
// Undoes it, last hook first (the client's shutdown).
void SRemoveSocialLinks();
