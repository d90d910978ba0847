#pragma once

// Runs one test of this program in a child process under the Turkish locale (LANG and LC_ALL
// tr_TR.UTF-8, the rest of the environment kept), for checks of locale independence: the
// locale's language is read once per process, so the parent cannot switch it for itself.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace KelvoTest
{
    /// in_childMarker: a NAME=1 entry the child test looks for; in_childTest: the gtest name
    /// (Suite.Test) that runs in the child. The child must end with exit status 0.
    inline void RunTestUnderTurkishLocale(const std::string& in_childMarker, const std::string& in_childTest)
    {
        char self[4096] = {};
        const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        ASSERT_GT(length, 0);
        std::vector<std::string> environment = {"LANG=tr_TR.UTF-8", "LC_ALL=tr_TR.UTF-8", in_childMarker + "=1"};
        for (char** variable = environ; nullptr != *variable; ++variable)
        {
            const std::string entry(*variable);
            if ((0 != entry.rfind("LANG=", 0)) && (0 != entry.rfind("LC_", 0)))
            {
                environment.push_back(entry);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : environment)
        {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=" + in_childTest;
        char* argv[] = {self, filter.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(0, posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()));
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}
