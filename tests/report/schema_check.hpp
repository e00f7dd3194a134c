// A check of a JSON document against a JSON Schema (draft 2020-12) for the keywords the month's
// schema uses: type, required, properties, additionalProperties (false), items, enum, const,
// minItems, maxItems, oneOf and $ref to "#/$defs/...". A keyword it does not know is an error
// itself, so that the schema never leans on one this check would pass by. The members of an
// object must also stand in the order of its schema's properties (the writer's fixed order).
#pragma once

#include <string>
#include <vector>

#include "report/json_reader.hpp"

namespace test {

// Every way the document falls short of the schema, each with its place ("characters[0].name").
std::vector<std::string> schema_faults(const json_node& schema, const json_node& document);

} // namespace test
