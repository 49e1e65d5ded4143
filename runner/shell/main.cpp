// Runner entry point. The start-up sequence, the data file loader and the frame loop grow here;
// until the loader exists the runner only finds its game file and reports what it cannot do.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <climits>

#include "runner/shell/datafile/game_data.h"

static std::string ExecutableFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    std::string p(buf);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

int main(int argc, char** argv) {
    std::string game = ExecutableFolder() + "/data.win";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-game") == 0 && i + 1 < argc) game = argv[++i];
    }
    if (!RunnerLoadGame(game.c_str())) {
        std::fprintf(stderr, "%s\n", GameData_LastError().message.c_str());
        return 1;
    }
    std::fprintf(stderr, "Unable to run game!!: %s (this runner cannot start a game yet)\n", game.c_str());
    return 1;
}
