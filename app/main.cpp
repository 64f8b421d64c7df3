#include <cstdio>

int main()
{
    std::printf("Kelbo for Windows95 %s\n", KELBO_VERSION);
    std::fprintf(stderr, "kelbo: the chat window is not built yet; nothing to show\n");
    return 1;
}
