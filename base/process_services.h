#pragma once

// Process-wide services switched on by the start state and off at exit.
//
// On: SIGPIPE is ignored (a write to a closed socket or pipe reports EPIPE
// instead of ending the process); the character classification and
// multibyte conversion follow the user's environment (LC_CTYPE) while every
// other locale category, numbers above all, stays "C", so numbers are parsed
// and printed the same everywhere; the machine-information caches are
// filled. Answers 1.
int InitProcessServices();

// Switches the services off. A second call changes nothing. SIGPIPE stays
// ignored: output after shutdown must not kill the process either.
void ShutdownProcessServices();

// True between InitProcessServices and ShutdownProcessServices.
bool ProcessServicesActive();
