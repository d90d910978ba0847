#pragma once

// Reading what the code under test wrote to the low-level trace. The trace stream of a
// process is opened once and never replaced: the first capture opens it on a temporary
// file, later ones read whatever file the trace already writes to. When the trace goes to
// standard error there is nothing to read and Available() answers false.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "tools/kelvo_trace.h"

namespace KelvoTest
{
    class TraceCapture
    {
    public:
        // Sets the trace level (no flags) for the life of the object.
        explicit TraceCapture(int in_level) : m_savedWord(Kelvo::kelvo_trace_word.load())
        {
            m_path = TracePath();
            Kelvo::kelvo_trace_word.store(in_level);
            m_start = CurrentSize();
        }

        ~TraceCapture()
        {
            Kelvo::kelvo_trace_word.store(m_savedWord);
        }

        TraceCapture(const TraceCapture&) = delete;
        TraceCapture& operator=(const TraceCapture&) = delete;

        bool Available() const
        {
            return !m_path.empty();
        }

        // What was traced since the capture began.
        std::string Text() const
        {
            if (m_path.empty())
            {
                return std::string();
            }
            Kelvo::kelvo_trace_flush(false);
            std::ifstream stream(m_path, std::ios::binary);
            stream.seekg(static_cast<std::streamoff>(m_start));
            return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }

    private:
        static std::string TracePath()
        {
            if (Kelvo::kelvo_trace_file.load() == nullptr)
            {
                const std::string path = (std::filesystem::temp_directory_path() /
                                          ("kelvo-test-trace-" + std::to_string(::getpid()) + ".log"))
                                             .string();
                const std::string specification = "1:" + path;
                Kelvo::_kelvo_trace_check(specification.c_str());
                // The file goes when the process ends; the open stream does not mind.
                static const struct Remover
                {
                    std::string m_path;
                    ~Remover()
                    {
                        std::error_code ignored;
                        std::filesystem::remove(m_path, ignored);
                    }
                } s_remover{path};
            }
            const char* path = Kelvo::kelvo_trace_path.load();
            return (path != nullptr && *path != '\0') ? std::string(path) : std::string();
        }

        std::uintmax_t CurrentSize() const
        {
            if (m_path.empty())
            {
                return 0;
            }
            Kelvo::kelvo_trace_flush(false);
            std::error_code ignored;
            const std::uintmax_t size = std::filesystem::file_size(m_path, ignored);
            return (size == static_cast<std::uintmax_t>(-1)) ? 0 : size;
        }

        std::int32_t m_savedWord;
        std::string m_path;
        std::uintmax_t m_start = 0;
    };
}
