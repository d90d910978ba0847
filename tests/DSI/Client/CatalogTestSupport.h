#pragma once

// Value holders for the catalog tests: an SQL type description and its holder, made from
// the process-wide typed-data services (UTF-8 narrow and UTF-16LE wide database data).

#include <cstdint>
#include <memory>

#include "../../Support/TypedDataWrapper/ValueTestHelpers.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace KelvoTest
{
    /// A holder with its own type description.
    struct Holder
    {
        explicit Holder(std::int16_t in_sqlType)
        {
            using namespace Kelvo::Support;
            m_metadata = Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType);
            m_data = SingletonWrapperT<SqlDataFactory>::GetInstance()->CreateNewSqlData(m_metadata.get());
        }

        /// The holder's character value; NULL for a NULL value.
        std::string Text() const
        {
            return Kelvo::Support::kelvo_wstring(m_data.get()).GetAsUTF8();
        }

        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_metadata;
        std::unique_ptr<Kelvo::Support::SqlData> m_data;
    };
}
