#pragma once

// What the files writing TolvaSQLizer's clauses share: the entrance logging, the short-text
// writers of names, the log of the text written, and the question the making and the literal
// select both ask. Helpers one file uses stay in that file.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "DataEngine/SQLizer/TolvaPlainName.h"
#include "DataEngine/SQLizer/TolvaSQLizer.h"
#include "DriverCommon/TolvaSettings.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "Support/KelvoLogging.h"

// A function's entrance, logged as the logging macros log it. The log is mostly off: its call
// is kept out of the function's common road (the generator's code is cold at every
// statement, and its cost is the code it runs through).
#define TOLVA_SQLIZER_ENTRANCE() TOLVA_SQLIZER_ENTRANCE_AS(__func__)

// The entrance of a function logged under another function's name: a kept generator's
// release and new binding are logged as the destructor and constructor they stand for.
#define TOLVA_SQLIZER_ENTRANCE_AS(in_function)                                                                      \
    do                                                                                                               \
    {                                                                                                                \
        if (__builtin_expect(::Kelvo::Support::Impl::ShouldLogOrTr4ce(m_logger, ::Kelvo::Support::Impl::ToLogLevel(  \
                                 ::Kelvo::Support::LOG_KIND_FUNCTION_ENTRANCE)),                                     \
                             0))                                                                                     \
        {                                                                                                            \
            ::Kelvo::Support::Impl::LogAndOrTr4ce(m_logger, ::Kelvo::Support::LOG_KIND_FUNCTION_ENTRANCE, true,      \
                                                  __FILE__, SQLIZER_NAMESPACE, SQLIZER_CLASS, (in_function),         \
                                                  __LINE__, "unused");                                               \
        }                                                                                                            \
    } while (0)

namespace Kelvo::Tolva::TolvaSQLizerDetail
{
    inline constexpr const char* SQLIZER_NAMESPACE = "Kelvo::QuarventisODBC";
    inline constexpr const char* SQLIZER_CLASS = "QOSQLizer";

    /// Copies a short text (a qualifier, a prefix) in a few moves of whole words, not a
    /// call: every byte of [io_at, io_at + in_length) is written, and no other.
    [[gnu::always_inline]] inline void CopyShort(const char* in_text, std::size_t in_length, char* io_at)
    {
        struct Block
        {
            std::uint64_t m_words[2];
        };
        if (in_length > 2 * sizeof(Block))
        {
            std::memcpy(io_at, in_text, in_length);
        }
        else if (in_length >= sizeof(Block))
        {
            PlainNameImpl::MoveOverlapping<Block>(in_text, in_length, io_at);
        }
        else if (in_length >= sizeof(std::uint64_t))
        {
            PlainNameImpl::MoveOverlapping<std::uint64_t>(in_text, in_length, io_at);
        }
        else if (in_length >= sizeof(std::uint32_t))
        {
            PlainNameImpl::MoveOverlapping<std::uint32_t>(in_text, in_length, io_at);
        }
        else if (0 != in_length)
        {
            io_at[0] = in_text[0];
            io_at[in_length / 2] = in_text[in_length / 2];
            io_at[in_length - 1] = in_text[in_length - 1];
        }
    }

    /// Writes the text at io_at when it fits before in_end; the end of it, or null.
    [[gnu::always_inline]] inline char* WriteIfFits(std::string_view in_text, char* io_at, const char* in_end)
    {
        if (in_text.size() > static_cast<std::size_t>(in_end - io_at))
        {
            return nullptr;
        }
        CopyShort(in_text.data(), in_text.size(), io_at);
        return io_at + in_text.size();
    }

    /// Appends in_prefix and the name between backquotes when the name is short and plain
    /// (WriteIfPlainName), in one append; false, with nothing appended, otherwise.
    template <typename TUnit>
    bool AppendIfPlainName(const TUnit* in_units, std::size_t in_length, std::string& io_text, std::string_view in_prefix = {})
    {
        char quoted[96];
        const char* const end = quoted + sizeof(quoted);
        char* at = WriteIfFits(in_prefix, quoted, end);
        at = (nullptr == at) ? nullptr : WriteIfPlainName(in_units, in_length, at, end);
        if (nullptr == at)
        {
            return false;
        }
        io_text.append(quoted, static_cast<std::size_t>(at - quoted));
        return true;
    }
}

namespace Kelvo::Tolva
{
    // In line where the making and the literal select ask it; defined here for both.
    inline bool TolvaSQLizer::IsSelectWithoutFrom(const SQLEngine::AEStatement* in_root)
    {
        // The tree reads one row of no columns only where the query had no FROM clause.
        if ((nullptr == in_root) || (SQLEngine::AE_NT_STMT_QUERY != in_root->GetNodeType()) || (0 == in_root->GetChildCount()))
        {
            return false;
        }
        const SQLEngine::AENode* project = in_root->GetChild(0);
        return (nullptr != project) && (SQLEngine::AE_NT_RX_PROJECT == project->GetNodeType()) && (0 != project->GetChildCount()) &&
               (nullptr != project->GetChild(0)) && (SQLEngine::AE_NT_RX_DUMMYTABLE == project->GetChild(0)->GetNodeType());
    }

    // Defined here for the writers of a statement with its values and of INSERT rows.
    template <typename TMarkerText>
    void TolvaSQLizer::LogTransformedText(const std::string& in_text, bool in_hasValues, const TMarkerText& in_markerText)
    {
        if (__builtin_expect(!Support::Impl::ShouldLogOrTr4ce(m_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_INFO)), 1))
        {
            return;
        }
        // Parameter values are the application's data: they reach the log only when asked for.
        if (in_hasValues && !m_tolvaSettings->m_enableLogParameters)
        {
            const std::string marker = in_markerText();
            KELVO_LOG_INFO(m_logger, TolvaSQLizerDetail::SQLIZER_NAMESPACE, TolvaSQLizerDetail::SQLIZER_CLASS, "Transformed HiveQL: %s", marker.c_str());
            return;
        }
        KELVO_LOG_INFO(m_logger, TolvaSQLizerDetail::SQLIZER_NAMESPACE, TolvaSQLizerDetail::SQLIZER_CLASS, "Transformed HiveQL: %s", in_text.c_str());
    }
}
