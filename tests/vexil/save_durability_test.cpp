// The scenario's save killed at each of its steps and cut by a power failure
// at each of them: a real process saves (the fault library preloaded kills
// it or records its calls), and the name it saves to always holds one whole
// version, the new one once the save has returned.
#include "support.h"

#include <glib/gstdio.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How the save ended: its exit status, or -signal when it was killed.
int save_once(const std::string& file, const std::string& mark,
              const std::vector<std::string>& faults, const std::string& errors = "/dev/null") {
    std::vector<std::string> words{SAVE_ONCE_PATH, file, mark};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back("LD_PRELOAD=" FAULT_SHIM_PATH);
    env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    env.insert(env.end(), faults.begin(), faults.end());
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, SAVE_ONCE_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1000;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The names in a folder with their contents.
std::map<std::string, std::string> folder(const std::string& dir) {
    std::map<std::string, std::string> files;
    GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
    while (const char* name = g_dir_read_name(d)) files[name] = read_file(dir + "/" + name);
    g_dir_close(d);
    return files;
}

struct Versions {
    std::string older, previous, next;  // the backup's, the scenario's, the save's
};

// The three versions, from saves without faults.
const Versions& versions() {
    static const Versions v = [] {
        ScratchDir tmp;
        const std::string f = tmp.path("s.zef");
        Versions out;
        for (auto [mark, text] :
             {std::pair{"older", &out.older}, {"previous", &out.previous}, {"next", &out.next}}) {
            g_unlink(f.c_str());
            EXPECT_EQ(save_once(f, mark, {}), 0);
            *text = read_file(f);
        }
        return out;
    }();
    return v;
}

TEST(SaveDurability, a_kill_at_each_step_of_a_save_leaves_the_scenario_whole) {
    const Versions& v = versions();
    ASSERT_NE(v.previous, v.next);
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "with hard links" : "without hard links");
        int steps = 0;
        for (int k = 1;; ++k) {
            ScratchDir tmp;
            const std::string f = tmp.path("s.zef");
            write_file(f, v.previous);
            write_file(f + "~", v.older);
            std::vector<std::string> faults{"FAULT_KILL_AT=" + std::to_string(k)};
            if (!links) faults.push_back("FAULT_NO_LINK=1");
            const int ended = save_once(f, "next", faults);
            const auto files = folder(tmp.dir);
            ASSERT_EQ(files.count("s.zef"), 1u) << "killed at step " << k;
            const std::string& now = files.at("s.zef");
            EXPECT_TRUE(now == v.previous || now == v.next) << "killed at step " << k;
            // A backup is the older or the previous version, never a part.
            if (files.count("s.zef~")) {
                EXPECT_TRUE(files.at("s.zef~") == v.older || files.at("s.zef~") == v.previous)
                    << "killed at step " << k;
            }
            if (now == v.next) {
                ASSERT_EQ(files.count("s.zef~"), 1u) << "killed at step " << k;
                EXPECT_EQ(files.at("s.zef~"), v.previous) << "killed at step " << k;
            }
            if (ended != -SIGKILL) {
                // Past the last step: saved, and nothing left beside it.
                EXPECT_EQ(ended, 0);
                EXPECT_EQ(now, v.next);
                EXPECT_EQ(files.size(), 2u);
                steps = k - 1;
                break;
            }
        }
        // The steps traced: the flush of the new file, the old backup
        // removed, the link (or the copy's flush and rename), the rename and
        // the folder's flush.
        EXPECT_GE(steps, links ? 5 : 6);
    }
}

// A folder whose flush fails: the save fails and says that the new version
// is in place but may not survive a power cut.
TEST(SaveDurability, a_failed_flush_of_the_folder_is_a_failed_save) {
    const Versions& v = versions();
    ScratchDir tmp, elsewhere;
    const std::string f = tmp.path("s.zef");
    write_file(f, v.previous);
    const std::string errors = elsewhere.path("errors.txt");
    EXPECT_EQ(save_once(f, "next", {"FAULT_SYNC_FAIL=" + tmp.dir}, errors), 1);
    EXPECT_EQ(read_file(errors), "Couldn't flush: '" + tmp.dir + "/' (the folder of '" + f +
                                     "'): " + g_strerror(EIO) +
                                     ".\nThe new version is in place but may not survive a "
                                     "power cut.\n");
    EXPECT_EQ(read_file(f), v.next);
}

// A power cut after any call of the save, under two models of what the disk
// then holds: the names changed since the folder was last flushed lost (only
// what was flushed), or any first part of them kept in order (a journal
// that keeps the order of its changes). A file's content holds only after
// its own flush. The save's calls come from its trace; the files it creates
// (not traced) are made at their first mention.
TEST(SaveDurability, a_power_cut_at_any_call_of_a_save_leaves_the_scenario_whole) {
    const Versions& v = versions();
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "with hard links" : "without hard links");
        ScratchDir tmp;
        const std::string f = tmp.path("s.zef");
        write_file(f, v.previous);
        write_file(f + "~", v.older);
        ScratchDir elsewhere;
        const std::string trace = elsewhere.path("calls.txt");
        std::vector<std::string> faults{"FAULT_TRACE=" + trace};
        if (!links) faults.push_back("FAULT_NO_LINK=1");
        ASSERT_EQ(save_once(f, "next", faults), 0);
        std::vector<std::vector<std::string>> calls;
        {
            std::istringstream lines(read_file(trace));
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::vector<std::string> call;
                for (std::string w; words >> w;) call.push_back(w);
                calls.push_back(call);
            }
        }

        // Files: what each holds and whether it is on the disk.
        struct File {
            std::string content;
            bool flushed;
        };
        std::vector<File> files{{v.previous, true}, {v.older, true}};
        using Names = std::map<std::string, int>;  // name -> file
        struct Change {
            enum { Name, Unname } kind;
            std::string name;
            int file;
        };
        Names disk{{f, 0}, {f + "~", 1}}, live = disk;
        std::vector<Change> pending;  // name changes since the folder's last flush
        int created = 0;
        const auto change = [&](Change c) {
            pending.push_back(c);
            if (c.kind == Change::Name)
                live[c.name] = c.file;
            else
                live.erase(c.name);
        };
        const auto known = [&](const std::string& name) {
            if (live.count(name)) return;
            // A staged file: the first holds the new version, a later one a
            // copy of the previous.
            files.push_back({created++ == 0 ? v.next : v.previous, false});
            change({Change::Name, name, int(files.size()) - 1});
        };
        int states = 0, whole = 0;
        // Every state the disk may hold after the calls so far.
        const auto check = [&](bool returned) {
            for (size_t kept = 0; kept <= pending.size(); ++kept) {
                Names names = disk;
                for (size_t i = 0; i < kept; ++i)
                    if (pending[i].kind == Change::Name)
                        names[pending[i].name] = pending[i].file;
                    else
                        names.erase(pending[i].name);
                ++states;
                const auto it = names.find(f);
                const bool ok = it != names.end() && files[it->second].flushed &&
                                (returned ? files[it->second].content == v.next
                                          : files[it->second].content == v.previous ||
                                                files[it->second].content == v.next);
                whole += ok;
                EXPECT_TRUE(ok) << "cut after " << states << " states, " << kept << " of "
                                << pending.size() << " changes kept";
            }
        };
        check(false);
        for (const auto& call : calls) {
            ASSERT_GE(call.size(), 2u);
            const std::string& what = call[0];
            if (what == "fsync" || what == "fdatasync") {
                if (call[1] == tmp.dir) {
                    for (const Change& c : pending)
                        if (c.kind == Change::Name)
                            disk[c.name] = c.file;
                        else
                            disk.erase(c.name);
                    pending.clear();
                } else {
                    known(call[1]);
                    files[live.at(call[1])].flushed = true;
                }
            } else if (what == "unlink") {
                if (live.count(call[1])) change({Change::Unname, call[1], 0});
            } else if (what == "link") {
                ASSERT_EQ(call.size(), 3u);
                if (links) change({Change::Name, call[2], live.at(call[1])});
            } else if (what == "rename") {
                ASSERT_EQ(call.size(), 3u);
                known(call[1]);
                const int file = live.at(call[1]);
                change({Change::Unname, call[1], 0});
                change({Change::Name, call[2], file});
            }
            check(false);
        }
        // After the save has returned, every state holds the new version.
        const int before = states;
        check(true);
        EXPECT_GT(states, before);
        EXPECT_EQ(whole, states);
        std::printf("%s: %d states after a power cut, %d whole\n", links ? "links" : "copies",
                    states, whole);
    }
}

}  // namespace
