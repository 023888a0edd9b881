// A program under measurement, run as a child process (POSIX only): started
// with its arguments and a home folder of its own, ended with SIGTERM, and
// its CPU time and peak memory read from the system when it has ended.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace corvane::bench {

class PeerProcess {
public:
    // Starts `args` (args[0] is the program's path) with HOME set to `home`;
    // its standard output and error go to /dev/null unless `keepOutput`.
    PeerProcess(const std::vector<std::string>& args, const std::string& home,
                bool keepOutput = false) {
        pid_ = fork();
        if (pid_ != 0) return;
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        if (!keepOutput) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ~PeerProcess() { End(); }

    pid_t Pid() const { return pid_; }
    // CPU seconds (user + system) used so far, from /proc.
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::vector<std::string> fields;
        std::string field;
        for (std::size_t i = close + 2; i < text.size(); ++i) {
            if (text[i] == ' ') {
                fields.push_back(field);
                field.clear();
            } else {
                field += text[i];
            }
        }
        // utime and stime are fields 14 and 15 of the whole line.
        if (fields.size() < 13) return 0;
        return (std::stod(fields[11]) + std::stod(fields[12])) /
               static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Resident memory now, in megabytes.
    double RssMb() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
        return 0;
    }
    int Threads() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
        return 0;
    }
    // Ends the process (SIGTERM, then SIGKILL after 10 s) and reads its usage.
    void End() {
        if (pid_ <= 0 || ended_) return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            if (wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
                ended_ = true;
                return;
            }
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        wait4(pid_, &status, 0, &usage_);
        ended_ = true;
    }
    // After End: CPU seconds and peak resident megabytes of the whole run.
    double TotalCpuSeconds() const {
        return static_cast<double>(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) +
               static_cast<double>(usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec) / 1e6;
    }
    double PeakRssMb() const { return static_cast<double>(usage_.ru_maxrss) / 1024.0; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    rusage usage_{};
};

}  // namespace corvane::bench
