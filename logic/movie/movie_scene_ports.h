#pragma once

// Points the world objects' and the maps' movie questions at the movie
// module of the running client core; removing puts back "no movies".
void SInstallMoviePorts();
void SRemoveMoviePorts();
