/*
 * Lets the user change a script in an external editor. editScript() writes the text to a
 * TempScript, runs the editor on it through a child shell, waits for that shell and reads the file
 * back by name. Trouble with the temporary file throws, while an editor that cannot start or exits
 * with a failure gives nullopt, so a caller can tell the two apart.
 */
#include "cli/ScriptEditor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli/Interruption.h"
#include "common/Exception.h"

namespace velunder::cli {

namespace {

// The temporary file, removed however the edit ends.
class TempScript {
  public:
    TempScript() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velunder-script-XXXXXX.sql").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        // mkstemps replaces the X's in place, so it needs a writable, null-terminated buffer; 4 is
        // the length of the ".sql" suffix it must leave alone.
        int fd = ::mkstemps(buf.data(), 4);
        if (fd < 0) {
            throw Exception("Cannot make a temporary file for the script in " +
                            std::filesystem::temp_directory_path().string());
        }
        ::close(fd);
        path_ = buf.data();
    }
    ~TempScript() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempScript(const TempScript&) = delete;
    TempScript& operator=(const TempScript&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace

std::optional<std::string> editScript(const std::string& script) {
    TempScript file;
    {
        std::ofstream out(file.path(), std::ios::binary);
        out << script;
        if (!out.flush()) {
            throw Exception("Cannot write the script to " + file.path());
        }
    }
    std::string editor;
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const char* v = std::getenv(name);
        // A variable set to nothing counts as unset: an empty VISUAL with EDITOR=nano picks nano.
        if (v && *v) {
            editor = v;
            break;
        }
    }
    if (editor.empty()) {
        editor = "vi";
    }
    // The editor setting may carry its own arguments ("code --wait"), so a shell reads it; the
    // file name goes in as a positional argument and is never parsed.
    pid_t pid = ::fork();
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        restoreSignalsForChild();
        // For "code --wait" the shell runs code --wait "$1"; the "sh" after the command fills $0,
        // which makes the path $1.
        std::string command = editor + " \"$1\"";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", file.path().c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait while the editor is still running, so EINTR means waiting
    // again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    // The child's 127 after a failed exec ends up here, as does an editor killed by a signal. The
    // child leaves through _exit, so it does not run ~TempScript and delete the parent's file.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    std::ifstream in(file.path(), std::ios::binary);
    if (!in) {
        throw Exception("Cannot read the edited script back from " + file.path());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace velunder::cli
