// Arrow's headers come first: the ODBC headers define macros (BOOL and others) that clash
// with Arrow's names. This file is kept out of the folder's unity batches for the same reason.
#include <arrow/buffer.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/api.h>
#include <arrow/memory_pool.h>
#include <arrow/type.h>
#include <arrow/util/key_value_metadata.h>

#include "HiveClient/TolvaArrowSchemaReader.h"

#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    // The result has one entry per top-level field, in schema order, so a name's index is also its
    // column's index.
    std::vector<std::string> ReadArrowSchemaSqlNames(const std::string& in_schemaBytes)
    {
        // This buffer only refers to the caller's bytes and does not own them; the names returned
        // are copies.
        auto buffer = std::make_shared<arrow::Buffer>(reinterpret_cast<const std::uint8_t*>(in_schemaBytes.data()),
                                                      static_cast<std::int64_t>(in_schemaBytes.size()));
        arrow::io::BufferReader reader(buffer);
        // ReadSchema needs a memo to record dictionary-encoded fields. No batches are read here,
        // so it is dropped afterwards.
        arrow::ipc::DictionaryMemo memo;
        auto read = arrow::ipc::ReadSchema(&reader, &memo);
        if (!read.ok())
        {
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaArrowSchemaDeserializeError"),
                {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(read.status().message()))});
        }
        // Refers to the schema held inside read, which must stay alive as long as this is used.
        const std::shared_ptr<arrow::Schema>& schema = *read;
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(schema->num_fields()));
        for (int i = 0; i < schema->num_fields(); ++i)
        {
            std::string name;
            // The pointer is null for a field without any metadata.
            const auto& metadata = schema->field(i)->metadata();
            if (metadata)
            {
                const auto found = metadata->Get("Spark:DataType:SqlName");
                if (found.ok())
                {
                    name = *found;
                }
            }
            // Pushed even when empty, as skipping a field would shift all later names.
            names.push_back(std::move(name));
        }
        return names;
    }
}
