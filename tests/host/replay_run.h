#pragma once
// velmora-replay (VELMORA_REPLAY) run as a user would, in the data folder (VELMORA_DATA_DIR), for
// the tests that take the whole runner end to end.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kit {

struct ReplayOutcome {
    int status = -1;
    std::string output;   // standard output and error together
};

// Runs the runner with args (shell words) and standard input closed; its output is kept in
// dir/stdout.txt.
inline ReplayOutcome replay(const std::string& args, const std::filesystem::path& dir)
{
    const std::filesystem::path out = dir / "stdout.txt";
    const std::string command = "cd '" VELMORA_DATA_DIR "' && '" VELMORA_REPLAY "' " + args + " >'" +
                                out.string() + "' 2>&1 </dev/null";
    ReplayOutcome run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

}   // namespace kit
