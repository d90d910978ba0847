#include "tools/kelvo_trace.h"

#include "TraceChild.h"
#include "tools/PrintBuffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kelvo;
using KelvoTest::ReadFile;
using KelvoTest::RunInChild;
using KelvoTest::SplitLines;
using KelvoTest::TempDirectory;

namespace
{
    // Every child starts from a process whose trace stream has never been opened.
    bool StreamUnopened()
    {
        return kelvo_trace_file.load() == nullptr;
    }

    const char s_clock[] = "[0-9]{2}:[0-9]{2}:[0-9]{2}";

    bool Matches(const std::string& in_text, const std::string& in_pattern)
    {
        return KelvoTest::MatchesWhole(in_text, in_pattern);
    }

    // The specification goes into the pattern unescaped, so it must not hold characters that are
    // special in an extended expression, such as '+' or '('. The thread id equals the process id
    // because the child announces from its main thread.
    std::string AnnouncementPattern(const std::string& in_specification, pid_t in_pid)
    {
        const std::string pid = std::to_string(in_pid);
        return "[A-Za-z_]+:[0-9]+\tStarting to trace with TR4CE=\"" + in_specification + "\" from PID=" + pid +
               " and Module=libkelvo_internal\\.so\t " + s_clock + " tid:" + pid;
    }

    // 40 bytes: 4 control bytes, then letters.
    std::vector<unsigned char> DumpData()
    {
        // Byte 4 is 'A' + 4 = 'E', byte 26 starts again at 'A' and byte 39 is 'A' + 13 = 'N'. The
        // control bytes show what the dump prints for values that are not printable.
        std::vector<unsigned char> data(40);
        for (unsigned i = 0; i < data.size(); ++i)
        {
            data[i] = static_cast<unsigned char>(i < 4 ? i : 'A' + (i % 26));
        }
        return data;
    }
}

// Runs in the test process itself, since a trace word of 0 stops the macros before anything could
// open the stream. The word is put back at the end for the tests that follow. In the dump call the
// comma expression would count up in the length argument.
TEST(TraceTest, DisabledCallSitesDoNotEvaluateArguments)
{
    const std::int32_t saved = kelvo_trace_word.load();
    kelvo_trace_word.store(0);
    int evaluated = 0;
    KELVO_TRACE(1, "%d", ++evaluated);
    KELVO_TDUMP(1, &evaluated, (++evaluated, sizeof(evaluated)), "x");
    KELVO_TRACE_THROW(++evaluated);
    kelvo_trace_word.store(saved);
    EXPECT_EQ(0, evaluated);
}

TEST(TraceTest, WithoutVariableTheFirstCallSwitchesTheTraceOff)
{
    TempDirectory dir;
    const std::string errors = dir / "stderr";
    const KelvoTest::ChildResult child = RunInChild(
        [] {
            ::unsetenv("TR4CE");
            // The child inherits the parent's word, which may already be settled; the unset value
            // makes the next call look at TR4CE again.
            kelvo_trace_word.store(KELVO_TRACE_UNSET);
            kelvo_trace(1, "F", "f", 1, "%s", "never written");
            return (StreamUnopened() && kelvo_trace_word.load() == 0) ? 0 : 1;
        },
        errors);
    EXPECT_EQ(0, child.code);
    EXPECT_EQ("", ReadFile(errors));
}

// All rows share one child, as a later specification may still change level and flags. The check
// for an unopened stream is made after the first row, because the row "4" opens stderr for the
// rest of the process.
TEST(TraceTest, SpecificationsSetLevelAndFlags)
{
    TempDirectory dir;
    const std::string neverCreated = dir / "never";
    const KelvoTest::ChildResult child = RunInChild(
        [&] {
            struct Case
            {
                std::string specification;
                std::int32_t word;
            };
            const std::int32_t everyLetter = KELVO_TRACE_FLAG_FLUSH | KELVO_TRACE_FLAG_UPTIME |
                                             KELVO_TRACE_FLAG_THREAD | KELVO_TRACE_FLAG_NOFILE | KELVO_TRACE_FLAG_PID |
                                             KELVO_TRACE_FLAG_TIME | KELVO_TRACE_FLAG_MODULE;
            const std::vector<Case> cases = {
                {"0tT:" + neverCreated, 0}, // level 0: letters and path ignored, nothing opened
                {"", 0},
                {"abc", 0},
                {"-5", 0},
                {"4", 4},
                {"3tT", 3 | KELVO_TRACE_FLAG_THREAD | KELVO_TRACE_FLAG_TIME},
                {"t2", 0}, // no leading digits
                {"2fsntplTm", 2 | everyLetter}, // 'l' is dropped while the trace goes to stderr
                {"1 n:tTm", 1 | KELVO_TRACE_FLAG_NOFILE}, // letters after the colon are the path
                {"999", 255}, // never spills into the flags
            };
            for (std::size_t i = 0; i < cases.size(); ++i)
            {
                _kelvo_trace_check(cases[i].specification.c_str());
                if (kelvo_trace_word.load() != cases[i].word)
                {
                    std::fprintf(stderr, "case %zu: word 0x%x\n", i, static_cast<unsigned>(kelvo_trace_word.load()));
                    return static_cast<int>(i + 1);
                }
                if (i == 0 && !StreamUnopened())
                {
                    return 50;
                }
            }
            // A null specification switches the trace off but leaves the stream on stderr.
            _kelvo_trace_check(nullptr);
            return (kelvo_trace_word.load() == 0 && kelvo_trace_file.load() == stderr) ? 0 : 60;
        },
        dir / "stderr");
    EXPECT_EQ(0, child.code) << ReadFile(dir / "stderr");
    EXPECT_FALSE(std::filesystem::exists(neverCreated + ".log"));
}

// At level 4 a message of level 2 is written and one of level 5 is not. Without letters the line
// holds the function, the line number, the message and the file name without its directories, so
// "some/dir/x" becomes "x".
TEST(TraceTest, PlainLevelWritesOnlyFunctionLineMessageAndFileToStderr)
{
    TempDirectory dir;
    const std::string errors = dir / "stderr";
    const KelvoTest::ChildResult child = RunInChild(
        [] {
            _kelvo_trace_check("4");
            kelvo_trace(2, "A::B", "some/dir/x", 7, "n=%d", 5);
            kelvo_trace(5, "A::B", "some/dir/x", 8, "%s", "above the level");
            return 0;
        },
        errors);
    ASSERT_EQ(0, child.code);
    const std::vector<std::string> lines = SplitLines(ReadFile(errors));
    ASSERT_EQ(2u, lines.size()) << ReadFile(errors);
    EXPECT_TRUE(Matches(lines[0], AnnouncementPattern("4", child.pid))) << lines[0];
    EXPECT_EQ("A::B:7\tn=5 x", lines[1]);
}

TEST(TraceTest, TraceFileIsPrivateAndStartsWithTheAnnouncement)
{
    TempDirectory dir;
    const std::string specification = "3tT:" + (dir / "trace");
    const KelvoTest::ChildResult child = RunInChild([&] {
        ::umask(0);  // the file's mode must not depend on the umask
        _kelvo_trace_check(specification.c_str());
        // A trace call must leave errno as it found it: the second message still needs this value
        // after the first has been written, and so may the caller.
        errno = EACCES;
        kelvo_trace(3, "F", "src/f.cpp", 10, "%s", "errno: ");
        // This format ends in ": ", so the name of the current errno is appended, giving "open
        // failed: EACCES".
        kelvo_trace(3, "F", "src/f.cpp", 11, "open failed: ");
        if (errno != EACCES)
        {
            return 1;
        }
        kelvo_trace(4, "F", "src/f.cpp", 12, "%s", "above the level");
        return 0;
    });
    ASSERT_EQ(0, child.code);
    const std::string path = dir / "trace.log";
    struct stat info{};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    const std::vector<std::string> lines = SplitLines(ReadFile(path));
    ASSERT_EQ(3u, lines.size()) << ReadFile(path);
    EXPECT_TRUE(Matches(lines[0], AnnouncementPattern(specification, child.pid))) << lines[0];
    const std::string fields = std::string("\t ") + s_clock + " tid:" + std::to_string(child.pid) + " f.cpp";
    // "%s" with "errno: " is a format ending in 's': nothing is appended.
    EXPECT_TRUE(Matches(lines[1], "F:10\terrno: " + fields)) << lines[1];
    EXPECT_TRUE(Matches(lines[2], "F:11\topen failed: EACCES" + fields)) << lines[2];
}

// The trace may hold setting values and socket dumps: a file planted where it goes is
// taken only as the user's own private file, never through a symbolic link.
TEST(TraceTest, PlantedTraceFilesAreMadePrivateOrRefused)
{
    struct Case
    {
        const char* name;
        bool symlink;       // trace.log is a link to target.log, else a world-readable file
        bool traced;        // the trace went to trace.log
    };
    // The user's own file that everyone can read is used after its mode is cut to 0600. A link is
    // refused and the trace goes to stderr, leaving the target empty and its mode at 0666.
    const Case cases[] = {{"world-readable file", false, true}, {"symbolic link", true, false}};
    for (const Case& c : cases)
    {
        TempDirectory dir;
        const std::string path = dir / "trace.log";
        const std::string target = dir / "target.log";
        // With the mask cleared, open gives the file exactly mode 0666, so the later checks can
        // tell whether the trace changed it.
        const mode_t old = ::umask(0);
        const int fd = ::open(c.symlink ? target.c_str() : path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ::umask(old);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(0, ::close(fd));
        if (c.symlink)
        {
            ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str())) << c.name;
        }
        const std::string specification = "1:" + (dir / "trace");
        const KelvoTest::ChildResult child = RunInChild(
            [&] {
                _kelvo_trace_check(specification.c_str());
                return ((kelvo_trace_file.load() != stderr) == c.traced) ? 0 : 1;
            },
            dir / "stderr");
        EXPECT_EQ(0, child.code) << c.name;
        struct stat info{};
        if (c.symlink)
        {
            EXPECT_EQ("", ReadFile(target)) << c.name << ": written through the link";
            ASSERT_EQ(0, ::stat(target.c_str(), &info));
            EXPECT_EQ(0666u, info.st_mode & 0777u) << c.name;
            continue;
        }
        ASSERT_EQ(0, ::stat(path.c_str(), &info));
        EXPECT_EQ(0600u, info.st_mode & 0777u) << c.name;
        EXPECT_NE("", ReadFile(path)) << c.name;
    }
}

// The ending is compared without regard to case, so UPPER.LOG stays as it is. "ab" is shorter than
// ".log" itself, and "trace.txt" keeps its own extension and gets the second one behind it.
TEST(TraceTest, LogExtensionIsAppendedUnlessPresent)
{
    struct Case
    {
        const char* given;
        const char* created;
    };
    const Case cases[] = {{"UPPER.LOG", "UPPER.LOG"}, {"ab", "ab.log"}, {"x.log", "x.log"},
                          {"trace.txt", "trace.txt.log"}, {"", ".log"}};
    for (const Case& c : cases)
    {
        TempDirectory dir;
        const std::string specification = std::string("1:") + c.given;
        const KelvoTest::ChildResult child = RunInChild([&] {
            // The names are relative, so the child moves into the empty directory first; the
            // parent's working directory is not affected.
            if (::chdir(dir.Path().c_str()) != 0)
            {
                return 1;
            }
            _kelvo_trace_check(specification.c_str());
            return (kelvo_trace_file.load() != stderr && std::string(kelvo_trace_path.load()) == c.created) ? 0 : 2;
        });
        EXPECT_EQ(0, child.code) << c.given;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(std::vector<std::string>{c.created}, names) << c.given;
    }
}

// The directory "missing" does not exist, so the open fails with ENOENT. Four lines are then
// expected on stderr: the failure, the announcement, a trace line about the switch, and the
// message that is still traced.
TEST(TraceTest, UnopenableFileRevertsToStderr)
{
    TempDirectory dir;
    const std::string errors = dir / "stderr";
    const std::string specification = "2l:" + (dir / "missing/t");
    const KelvoTest::ChildResult child = RunInChild(
        [&] {
            _kelvo_trace_check(specification.c_str());
            kelvo_trace(2, "F", "f", 3, "%s", "still traced");
            // 'l' is dropped with stderr.
            return (kelvo_trace_file.load() == stderr && kelvo_trace_word.load() == 2 &&
                    std::string(kelvo_trace_path.load()).empty())
                       ? 0
                       : 1;
        },
        errors);
    EXPECT_EQ(0, child.code);
    const std::vector<std::string> lines = SplitLines(ReadFile(errors));
    ASSERT_EQ(4u, lines.size()) << ReadFile(errors);
    EXPECT_EQ("Failed to open \"" + (dir / "missing/t.log") + "\" for TR4CE, reverting to stderr: ENOENT", lines[0]);
    EXPECT_TRUE(Matches(lines[1], AnnouncementPattern(specification, child.pid))) << lines[1];
    EXPECT_TRUE(Matches(lines[2], std::string("[A-Za-z_]+:[0-9]+\tFailed to open trace file, reverted to stderr\t ") +
                                      s_clock + " tid:[0-9]+"))
        << lines[2];
    EXPECT_EQ("F:3\tstill traced f", lines[3]);
}

// A format ending in a space gets the errno name, so "x " with EINTR is written as "x EINTR",
// while "a:" with errno 0 stays as it is. The empty format leaves its line open and the next call
// continues on it. The marker of an anonymous namespace is cut from the front of a function name,
// and a null name becomes "?".
TEST(TraceTest, LineComposition)
{
    TempDirectory dir;
    const std::string specification = "1n:" + (dir / "t");
    const KelvoTest::ChildResult child = RunInChild([&] {
        _kelvo_trace_check(specification.c_str());
        const char* empty = "";
        errno = 0;
        kelvo_trace(1, "F", "f", 1, "a:");
        kelvo_trace(1, "F", "f", 2, empty);
        errno = EINTR;
        kelvo_trace(1, "F", "f", 3, "x ");
        kelvo_trace(1, "`anonymous namespace'::Helper", "f", 4, "%s", "anonymous");
        kelvo_trace(1, nullptr, nullptr, 5, "%s", "no names");
        return 0;
    });
    ASSERT_EQ(0, child.code);
    const std::string text = ReadFile(dir / "t.log");
    const std::string::size_type body = text.find('\n') + 1;
    EXPECT_EQ("F:1\ta:\n"
              "F:2\t"  // an empty format ends without a line end
              "F:3\tx EINTR\n"
              "::Helper:4\tanonymous\n"
              "?:5\tno names\n",
              text.substr(body));
}

// The fields come in a fixed order whatever the order of the letters: "1sptmT" writes time,
// uptime, thread, process, module and file. The tab in front depends on the flags; 'l' brings the
// tab without a field of its own.
TEST(TraceTest, OptionalFields)
{
    struct Case
    {
        const char* letters;
        std::string fields;
    };
    const std::string pid = "PID";
    const Case cases[] = {
        {"1s", "\t @[0-9]+\\.[0-9]{5} f"},
        {"1t", "\t tid:PID f"},
        {"1p", " pid:PID f"},            // no tab: the process field is not in the tab mask
        {"1m", " module:libkelvo_internal\\.so f"},
        {"1T", std::string("\t ") + s_clock + " f"},
        {"1sptmT", std::string("\t ") + s_clock + " @[0-9]+\\.[0-9]{5} tid:PID pid:PID module:libkelvo_internal\\.so f"},
        {"1l", "\t f"},
    };
    for (const Case& c : cases)
    {
        TempDirectory dir;
        const std::string specification = std::string(c.letters) + ":" + (dir / "t");
        const KelvoTest::ChildResult child = RunInChild([&] {
            _kelvo_trace_check(specification.c_str());
            kelvo_trace(1, "F", "dir/f", 1, "%s", "msg");
            return 0;
        });
        ASSERT_EQ(0, child.code) << c.letters;
        const std::vector<std::string> lines = SplitLines(ReadFile(dir / "t.log"));
        ASSERT_EQ(2u, lines.size()) << c.letters;
        std::string pattern = "F:1\tmsg" + c.fields;
        // Replaces one "PID" after the other, two in the "1sptmT" row; the loop ends because the
        // digits put in never contain the word.
        for (std::string::size_type at; (at = pattern.find(pid)) != std::string::npos;)
        {
            pattern.replace(at, pid.size(), std::to_string(child.pid));
        }
        EXPECT_TRUE(Matches(lines[1], pattern)) << c.letters << ": " << lines[1];
    }
}

// An F_OFD lock belongs to the open file description, not to the process, so a second open in the
// same child would really collide with a lock left behind. F_OFD_SETLK does not wait and fails at
// once in that case.
TEST(TraceTest, LockModeReleasesTheWholeFileLockAfterEachLine)
{
    TempDirectory dir;
    const std::string path = dir / "t.log";
    const std::string specification = "1l:" + path;
    const KelvoTest::ChildResult child = RunInChild([&] {
        _kelvo_trace_check(specification.c_str());
        kelvo_trace(1, "F", "f", 1, "%s", "first");
        // Another open file description can take the lock at once.
        const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        // The zeros matter: a length of 0 reaches to the end of the file however far it grows, and
        // F_OFD locks require l_pid to be 0.
        struct flock range{};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        if (other < 0 || ::fcntl(other, F_OFD_SETLK, &range) != 0)
        {
            return 1;
        }
        // Given back before the next trace call, which needs the same lock.
        range.l_type = F_UNLCK;
        ::fcntl(other, F_OFD_SETLK, &range);
        ::close(other);
        kelvo_trace(1, "F", "f", 2, "%s", "second");
        return 0;
    });
    ASSERT_EQ(0, child.code);
    const std::vector<std::string> lines = SplitLines(ReadFile(path));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("F:1\tfirst\t f", lines[1]);
    EXPECT_EQ("F:2\tsecond\t f", lines[2]);
}

// The output is fixed by the specification that opens it. The second one raises the level to 3 and
// sets the process flag, but its path is ignored, its file is not made and no second announcement
// is written, so the first file has two lines.
TEST(TraceTest, LaterSpecificationChangesLevelAndFlagsOnly)
{
    TempDirectory dir;
    const std::string first = dir / "first";
    const std::string second = "3p:" + (dir / "second");
    const KelvoTest::ChildResult child = RunInChild([&] {
        _kelvo_trace_check(("2:" + first).c_str());
        _kelvo_trace_check(second.c_str());
        kelvo_trace(3, "F", "f", 1, "%s", "after");
        return (kelvo_trace_word.load() == (3 | KELVO_TRACE_FLAG_PID) &&
                std::string(kelvo_trace_path.load()) == first + ".log")
                   ? 0
                   : 1;
    });
    ASSERT_EQ(0, child.code);
    EXPECT_FALSE(std::filesystem::exists(dir / "second.log"));
    const std::vector<std::string> lines = SplitLines(ReadFile(first + ".log"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("F:1\tafter pid:" + std::to_string(child.pid) + " f", lines[1]);
}

TEST(TraceTest, EnvironmentVariableIsReadAtTheFirstCall)
{
    TempDirectory dir;
    const std::string specification = "2n:" + (dir / "env");
    const KelvoTest::ChildResult child = RunInChild([&] {
        ::setenv("TR4CE", specification.c_str(), 1);
        // Unset in case the parent had already settled the word; the macro then lets the call
        // through, and that call reads TR4CE, opens the file and is itself traced.
        kelvo_trace_word.store(KELVO_TRACE_UNSET);
        KELVO_TRACE(2, "%s", "first call");
        return kelvo_trace_level() == 2 ? 0 : 1;
    });
    ASSERT_EQ(0, child.code);
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "env.log"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(Matches(lines[0], AnnouncementPattern(specification, child.pid))) << lines[0];
    EXPECT_TRUE(Matches(lines[1], "[^\t]+:[0-9]+\tfirst call")) << lines[1];
}

// A row shows 32 bytes, first as text in two halves of 16 and then in hex; 40 bytes give one full
// row and one of 8, whose text is padded so that the bars line up. Control bytes print as dots.
// With 't' the heading has a tab before the thread id, but the rows have only a space.
TEST(TraceTest, DumpRows)
{
    struct Case
    {
        const char* letters;
        std::string suffix;
    };
    const Case cases[] = {{"4n", ""}, {"4nt", " tid:PID"}};
    for (const Case& c : cases)
    {
        TempDirectory dir;
        const std::string specification = std::string(c.letters) + ":" + (dir / "t");
        const KelvoTest::ChildResult child = RunInChild([&] {
            _kelvo_trace_check(specification.c_str());
            const std::vector<unsigned char> data = DumpData();
            errno = ENOSPC;
            kelvo_tdump(4, "D", "f", 1, data.data(), 0, "empty");
            kelvo_tdump(4, "D", "f", 2, data.data(), data.size(), "");
            kelvo_tdump(5, "D", "f", 3, data.data(), data.size(), "above the level");
            return errno == ENOSPC ? 0 : 1;
        });
        ASSERT_EQ(0, child.code) << c.letters;
        std::string suffix = c.suffix;
        if (!suffix.empty())
        {
            suffix.replace(suffix.find("PID"), 3, std::to_string(child.pid));
        }
        const std::string tab = suffix.empty() ? "" : "\t tid:" + std::to_string(child.pid);
        const std::vector<std::string> lines = SplitLines(ReadFile(dir / "t.log"));
        const std::vector<std::string> expected = {
            "D:1\t(empty) [0]" + tab,
            "D:2\t[40]" + tab,
            "  ....EFGHIJKLMNOP QRSTUVWXYZABCDEF| 00 01 02 03 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  51 52 53 54 55 56 "
            "57 58 59 5A 41 42 43 44 45 46" + suffix,
            "  GHIJKLMN                         | 47 48 49 4A 4B 4C 4D 4E" + suffix,
        };
        ASSERT_EQ(5u, lines.size()) << c.letters;
        EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + 1, lines.end())) << c.letters;
    }
}

// The call at level 2 is above the level 1 in force and writes nothing, so the first line after
// the announcement carries the line number 2 of the second call. The rows end with the thread id
// although no letter asks for it.
TEST(TraceTest, StackRows)
{
    TempDirectory dir;
    const std::string specification = "1n:" + (dir / "t");
    const KelvoTest::ChildResult child = RunInChild([&] {
        _kelvo_trace_check(specification.c_str());
        errno = EIO;
        kelvo_tstack(2, "S", "f", 1);
        kelvo_tstack(1, "S", "f", 2);
        return errno == EIO ? 0 : 1;
    });
    ASSERT_EQ(0, child.code);
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "t.log"));
    ASSERT_GT(lines.size(), 5u);
    const std::string tid = " tid:" + std::to_string(child.pid);
    EXPECT_EQ("S:2\tCurrent stack trace:", lines[1]);
    EXPECT_TRUE(Matches(lines[2], "\tat 0x[0-9a-f]{16}" + tid)) << lines[2];
    EXPECT_EQ("<END OF MODULE LIST>" + tid, lines.back());
    bool modules = false;
    for (const std::string& line : lines)
    {
        modules = modules || line == "Modules loaded in current process:" + tid;
    }
    EXPECT_TRUE(modules);
}

// KELVO_THROW writes the exception as spelled in the source, then a stack trace, and throws;
// KELVO_RETHROW adds a line and passes the same exception on. The exit code is 0 only if the outer
// handler gets "boom", and 2 if no exception reaches it.
TEST(TraceTest, ThrowAndRethrowSitesAreTraced)
{
    TempDirectory dir;
    const std::string specification = "1n:" + (dir / "t");
    const KelvoTest::ChildResult child = RunInChild([&] {
        _kelvo_trace_check(specification.c_str());
        try
        {
            try
            {
                KELVO_THROW(std::runtime_error("boom"));
            }
            catch (const std::runtime_error&)
            {
                KELVO_RETHROW();
            }
        }
        catch (const std::runtime_error& e)
        {
            return std::string(e.what()) == "boom" ? 0 : 1;
        }
        return 2;
    });
    ASSERT_EQ(0, child.code);
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "t.log"));
    ASSERT_GT(lines.size(), 4u);
    EXPECT_TRUE(Matches(lines[1], "[^:]+:[0-9]+\tThrowing: std::runtime_error\\(\"boom\"\\)")) << lines[1];
    EXPECT_TRUE(Matches(lines[2], "[^:]+:[0-9]+\tCurrent stack trace:")) << lines[2];
    EXPECT_TRUE(Matches(lines.back(), "[^:]+:[0-9]+\tRethrowing current exception")) << lines.back();
}
