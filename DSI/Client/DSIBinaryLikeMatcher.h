#pragma once

#include <cstdint>
#include <utility>

#include "Support/EncodingType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// The character model of LIKE matching under the binary collation for one encoding:
    /// the encoding's "%", "_" and space, each one code unit, and where its characters begin
    /// and end. LIKE works on characters, so "_" stands for one whole character however many
    /// bytes it takes:
    /// - UTF-8 and CESU-8: by the lead byte (a malformed byte is a character of its own);
    /// - UTF-16: one code unit, or a surrogate pair;
    /// - UTF-32 and the single-byte encodings: one code unit;
    /// - every other multi-byte encoding (the double-byte and stateful ones, whose bytes
    ///   cannot be split without decoding): text is re-encoded into UTF-16 first, and
    ///   matched there.
    /// Holds a work buffer, so it serves one thread at a time.
    class DSIBinaryLikeMatcher
    {
    public:
        explicit DSIBinaryLikeMatcher(Support::EncodingType in_encoding);

        Support::EncodingType GetEncoding() const
        {
            return m_encoding;
        }

        /// True when text is re-encoded into UTF-16 before matching.
        bool IsTranscoding() const
        {
            return CharacterModel::TRANSCODED == m_model;
        }

        /// Bytes of one code unit of the matching encoding (1, 2 or 4).
        std::uint8_t GetCodeUnitSize() const
        {
            return m_codeUnitSize;
        }

        /// The matching encoding's "%", "_" and space: GetCodeUnitSize bytes each.
        const std::uint8_t* GetPercent() const
        {
            return m_percent;
        }

        const std::uint8_t* GetUnderscore() const
        {
            return m_underscore;
        }

        const std::uint8_t* GetSpace() const
        {
            return m_space;
        }

        /// Bytes of the character that starts at in_data, of which in_remaining bytes are
        /// left; 0 when fewer bytes than one code unit are left.
        std::uint32_t GetCharacterLength(const std::uint8_t* in_data, std::uint32_t in_remaining) const;

        /// True when every occurrence of the literal at a code-unit boundary also begins
        /// a character, so that a plain byte search can find it: its first unit cannot
        /// continue a character (a UTF-8 continuation byte, a low surrogate).
        bool BeginsOnlyAtCharacterBoundaries(const std::uint8_t* in_literal, std::uint32_t in_length) const;

        /// Text of the encoding in the matching encoding: the same bytes, or (when
        /// transcoding) UTF-16 in the work buffer, valid until the next call.
        std::pair<const std::uint8_t*, std::uint32_t> ToMatchingEncoding(const void* in_data, std::uint32_t in_length);

    private:
        enum class CharacterModel
        {
            SINGLE_UNIT,
            UTF8,
            CESU8,
            UTF16_LE,
            UTF16_BE,
            TRANSCODED
        };

        std::uint32_t GetUTF8CharacterLength(const std::uint8_t* in_data, std::uint32_t in_remaining) const;

        std::uint32_t GetUTF16CharacterLength(
            const std::uint8_t* in_data,
            std::uint32_t in_remaining,
            bool in_littleEndian) const;

        Support::EncodingType m_encoding;
        CharacterModel m_model;
        std::uint8_t m_codeUnitSize;
        std::uint8_t m_percent[4] = {};
        std::uint8_t m_underscore[4] = {};
        std::uint8_t m_space[4] = {};

        /// The re-encoded text of the last call when transcoding.
        Support::kelvo_wstring m_workBuffer;
    };
}
