#include <cstdio>

// The application shell is not built yet: say so and fail, so that nobody
// mistakes this executable for a working client.
int main(int argc, char** argv)
{
    std::fprintf(stderr, "zkclient: cannot start a game yet (the application shell is not built)\n");
    return 1;
}
