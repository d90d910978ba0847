#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IIndexMetadataList.h"

namespace Kelvo::SQLEngine
{
    /// The index descriptions of a table result set; owns them.
    class DSIExtIndexMetadataList : public DSI::IIndexMetadataList
    {
    public:
        /// Names compare as kelvo_wstring equality with the flag (false: ignoring case).
        explicit DSIExtIndexMetadataList(bool in_isCaseSensitive = false);

        ~DSIExtIndexMetadataList() override;

        /// Appends a description, taking ownership.
        void AddIndexMetadata(std::unique_ptr<DSI::IIndexMetadata> in_index);

        /// The first description of that name, or null; a null entry is an assertion
        /// failure ("curr").
        DSI::IIndexMetadata* FindIndex(const Support::kelvo_wstring& in_name) override;

        /// A position at or past the count raises SEInvalidArgumentException.
        DSI::IIndexMetadata* GetIndexMetadata(std::uint32_t in_position) override;

        std::uint32_t GetCount() const override;

    private:
        std::vector<std::unique_ptr<DSI::IIndexMetadata>> m_indexes;
        bool m_isCaseSensitive;
    };
}
