#pragma once
// Reads the Arrow schema message the service attaches to a result's metadata.

#include <string>
#include <vector>

namespace Kelvo::Tolva
{
    /// Per field, the value of its "Spark:DataType:SqlName" metadata (empty when absent).
    /// Raises "TolvaArrowSchemaDeserializeError" with Arrow's message for bytes that are
    /// not a schema message. Reads with the system memory pool and starts no thread.
    std::vector<std::string> ReadArrowSchemaSqlNames(const std::string& in_schemaBytes);
}
