#pragma once

// The grammar's test corpus: statements with the parse-tree log each parses to, and the
// log's lines of a tree.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SQLEngine/Parser/PSParseNode.h"

namespace KelvoTest
{
    struct GoldenCase
    {
        const char* m_name;
        const char* m_sql;
        const char* m_tree;
    };

#include "PSGrammarGoldenCases.inc"

    /// The parse-tree log's lines of a tree: one per node, four blanks deeper per level.
    inline void AppendDump(const Kelvo::SQLEngine::PSParseNode* in_node, int in_level, std::string& io_out)
    {
        io_out.append(static_cast<std::size_t>(in_level) * 4, ' ');
        io_out += in_node->GetLogString().GetAsUTF8();
        io_out += '\n';
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            AppendDump(in_node->GetChild(i), in_level + 1, io_out);
        }
    }

    /// The words of a statement, split at blanks.
    inline std::vector<std::string> Words(const std::string& in_text)
    {
        std::istringstream stream(in_text);
        std::vector<std::string> words;
        for (std::string word; stream >> word;)
        {
            words.push_back(word);
        }
        return words;
    }

    inline std::string Join(const std::vector<std::string>& in_words)
    {
        std::string text;
        for (const std::string& word : in_words)
        {
            text += text.empty() ? "" : " ";
            text += word;
        }
        return text;
    }

    /// The seed of the corpus's mutations that the grammar's and the common road's tests read.
    constexpr unsigned MUTATION_SEED = 86;

    /// A statement of the corpus cut short, or with one word dropped or doubled, drawn with
    /// in_random.
    inline std::string MutatedCorpusStatement(std::mt19937& io_random)
    {
        const GoldenCase& row = GOLDEN_CASES[io_random() % std::size(GOLDEN_CASES)];
        std::string text = row.m_sql;
        std::vector<std::string> words = Words(text);
        switch (io_random() % 3)
        {
            case 0:
                return text.substr(0, io_random() % (text.size() + 1));
            case 1:
                words.erase(words.begin() + static_cast<std::ptrdiff_t>(io_random() % words.size()));
                return Join(words);
            default:
            {
                const std::size_t at = io_random() % words.size();
                words.insert(words.begin() + static_cast<std::ptrdiff_t>(at), words[at]);
                return Join(words);
            }
        }
    }
}
